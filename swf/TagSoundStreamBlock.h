// One frame's share of a streaming sound: whole MP3 frames, copied as they stood in the file.
#pragma once

#include <cstdint>
#include <span>

#include "swf/TagBase.h"

namespace swf {

class TagSoundStreamBlock : public TagBase {
 public:
  explicit TagSoundStreamBlock(TagBase* parent) : TagBase("SoundStreamBlock", parent) {}

  // Samples the block's frames decode to; samples of them to skip before this frame's share.
  void SetSampleCount(uint16_t samples) { sampleCount_ = samples; }
  uint16_t SampleCount() const { return sampleCount_; }
  void SetSeekSamples(uint16_t samples) { seekSamples_ = samples; }
  uint16_t SeekSamples() const { return seekSamples_; }

  // Room for `size` bytes of frames ("frame data"), replacing what the block held; the
  // caller fills it and may then shorten it with SetFrameSize.
  uint8_t* AllocateFrames(size_t size);
  void SetFrameSize(size_t size) { frameSize_ = size; }
  std::span<const uint8_t> Frames() const { return {frames_, frameSize_}; }

  // Writes a SoundStreamBlock record; 1 when the frames cannot be held by one.
  int Save(Data& data) override;

 private:
  uint16_t sampleCount_ = 0;
  uint16_t seekSamples_ = 0;
  uint8_t* frames_ = nullptr;
  size_t frameSize_ = 0;
};

}  // namespace swf
