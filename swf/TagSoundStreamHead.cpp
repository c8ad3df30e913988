#include "swf/TagSoundStreamHead.h"

#include "swf/TagFlags.h"

namespace swf {

int TagSoundStreamHead::PrepareSave() {
  RaiseVersion(4);
  return 0;
}

int TagSoundStreamHead::Save(Data& data) {
  constexpr uint32_t kBodySize = 6;
  WriteTagHeader(data, kTagSoundStreamHead2, kBodySize);
  // Players are asked to play what the stream holds.
  data.AppendByte(format_ & SoundFormat::kPlayback);
  data.AppendByte(format_);
  data.AppendU16(samplesPerFrame_);
  data.AppendU16(static_cast<uint16_t>(latencySeek_));
  return 0;
}

}  // namespace swf
