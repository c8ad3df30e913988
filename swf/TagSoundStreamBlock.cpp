#include "swf/TagSoundStreamBlock.h"

#include <cstdint>

namespace swf {

uint8_t* TagSoundStreamBlock::AllocateFrames(size_t size) {
  // One spare byte keeps the block non-null for a block without frames.
  auto* frames = static_cast<uint8_t*>(AllocateBlock(size + 1, "frame data"));
  FreeBlock(frames_);
  frames_ = frames;
  frameSize_ = size;
  return frames_;
}

int TagSoundStreamBlock::Save(Data& data) {
  constexpr size_t kFieldsSize = 4;
  if (frameSize_ > UINT32_MAX - kFieldsSize) return 1;
  WriteTagHeader(data, kTagSoundStreamBlock, static_cast<uint32_t>(kFieldsSize + frameSize_));
  data.AppendU16(sampleCount_);
  data.AppendU16(seekSamples_);
  if (frameSize_) data.AppendBytes(frames_, frameSize_);
  return 0;
}

}  // namespace swf
