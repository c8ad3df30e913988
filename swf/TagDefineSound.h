// An event sound character built from an MP3 file: its frames copied as they stood.
#pragma once

#include <cstdint>
#include <span>

#include "swf/TagBase.h"

namespace swf {

class TagDefineSound : public TagBaseID {
 public:
  explicit TagDefineSound(TagBase* parent) : TagBaseID("DefineSound", parent) {}

  // The format byte (SoundFormat bits): MP3, 16-bit, stereo unless told otherwise.
  void SetFormat(uint8_t format) { format_ = format; }
  uint8_t Format() const { return format_; }
  // Samples per channel the frames decode to.
  void SetSampleCount(uint32_t samples) { sampleCount_ = samples; }
  uint32_t SampleCount() const { return sampleCount_; }

  // Room for `size` bytes of frames ("frame data"), as TagSoundStreamBlock's.
  uint8_t* AllocateFrames(size_t size);
  void SetFrameSize(size_t size) { frameSize_ = size; }
  std::span<const uint8_t> Frames() const { return {frames_, frameSize_}; }

  bool Identifies(int code, uint16_t id) override;
  // MP3 sound came with version 4.
  int PrepareSave() override;
  // Writes a DefineSound record; 1 when the frames cannot be held by one.
  int Save(Data& data) override;

 private:
  uint8_t format_ = 0;
  uint32_t sampleCount_ = 0;
  uint8_t* frames_ = nullptr;
  size_t frameSize_ = 0;
};

}  // namespace swf
