/*
 * Holds an MP3 event sound's format byte, sample count and frame bytes, and writes them as one
 * DefineSound record after raising the movie to version 4.
 */
#include "swf/TagDefineSound.h"

#include "swf/TagFlags.h"

namespace swf {

uint8_t* TagDefineSound::AllocateFrames(size_t size) {
  auto* frames = static_cast<uint8_t*>(AllocateBlock(size + 1, "frame data"));
  FreeBlock(frames_);
  frames_ = frames;
  frameSize_ = size;
  return frames_;
}

bool TagDefineSound::Identifies(int code, uint16_t id) {
  // A code of 0 matches whatever the code, so only the id is compared.
  return (code == 0 || code == kTagDefineSound) && id == Id();
}

int TagDefineSound::PrepareSave() {
  RaiseVersion(4);
  return 0;
}

int TagDefineSound::Save(Data& data) {
  // Id, format byte, sample count, then the MP3 data: seek samples and the frames.
  constexpr size_t kFieldsSize = 2 + 1 + 4 + 2;
  // Keeps the body length, 9 bytes of fields plus the frames, within the header's 32-bit field.
  if (frameSize_ > UINT32_MAX - kFieldsSize) return 1;
  WriteTagHeader(data, kTagDefineSound, static_cast<uint32_t>(kFieldsSize + frameSize_));
  data.AppendU16(Id());
  data.AppendByte(format_);
  data.AppendU32(sampleCount_);
  // The seek sample count is always written as 0.
  data.AppendU16(0);
  if (frameSize_) data.AppendBytes(frames_, frameSize_);
  return 0;
}

}  // namespace swf
