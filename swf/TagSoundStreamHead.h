// The head of a movie's streaming sound: how the blocks that follow, one per frame, are
// coded and how many samples each frame plays.
#pragma once

#include <cstdint>

#include "swf/TagBase.h"

namespace swf {

class TagSoundStreamHead : public TagBase {
 public:
  // The samples an MP3 decoder holds back before its first output, which the blocks' seek
  // values count from.
  static constexpr int16_t kMp3LatencySeek = 1663;

  explicit TagSoundStreamHead(TagBase* parent) : TagBase("SoundStreamHead", parent) {}

  // The stream format byte (SoundFormat bits); samples per movie frame; latency in samples.
  void SetFormat(uint8_t format) { format_ = format; }
  uint8_t Format() const { return format_; }
  void SetSamplesPerFrame(uint16_t samples) { samplesPerFrame_ = samples; }
  uint16_t SamplesPerFrame() const { return samplesPerFrame_; }
  void SetLatencySeek(int16_t samples) { latencySeek_ = samples; }
  int16_t LatencySeek() const { return latencySeek_; }

  // MP3 sound came with version 4.
  int PrepareSave() override;
  // Writes a SoundStreamHead2 record; always 0.
  int Save(Data& data) override;

 private:
  uint8_t format_ = 0;
  uint16_t samplesPerFrame_ = 0;
  int16_t latencySeek_ = kMp3LatencySeek;
};

}  // namespace swf
