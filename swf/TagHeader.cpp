#include "swf/TagHeader.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "swf/Compression.h"

namespace swf {

TagHeader::TagHeader() : TagBase("header", nullptr) {}

void TagHeader::RaiseVersion(uint8_t version) {
  if (version > minimumVersion_) minimumVersion_ = version;
}

uint8_t TagHeader::Version() { return forcedVersion_ ? forcedVersion_ : minimumVersion_; }

void TagHeader::SetFrameSize(const Rectangle& rect) {
  const auto width = std::llabs(int64_t{rect.xmax} - rect.xmin);
  const auto height = std::llabs(int64_t{rect.ymax} - rect.ymin);
  frameRect_.Set(0, static_cast<int32_t>(std::min<int64_t>(width, INT32_MAX)), 0,
                 static_cast<int32_t>(std::min<int64_t>(height, INT32_MAX)));
}

int TagHeader::Save(Data& data) {
  Data head;
  Data tags;

  if (forcedVersion_ == 0) {
    minimumVersion_ = compress_ ? 6 : 1;
  } else {
    if (compress_ && forcedVersion_ < 6) return 1;
    minimumVersion_ = forcedVersion_;
  }

  const uint8_t before = minimumVersion_;
  if (int result = PrepareSave()) return result;
  if (int result = PrepareSaveFinal()) return result;
  // Tags that choose their layout by version must see the final one.
  if (before <= 5 && minimumVersion_ >= 6) {
    if (int result = PrepareSave()) return result;
    if (int result = PrepareSaveFinal()) return result;
  }

  SetFrameCount(0);
  if (int result = SaveChildren(tags)) return result;

  if ((forcedVersion_ && minimumVersion_ > forcedVersion_) || !Children()) return 1;

  TagBase* last = Children();
  while (last->Next()) last = last->Next();
  if (!last->IsA("end") && !last->IsA("showframe")) {
    tags.AppendU16(0x0040);
    AddFrame();
  }
  if (!last->IsA("end")) tags.AppendU16(0x0000);

  tags.AlignToByte();
  frameRect_.Save(head);
  head.AlignToByte();
  // 8.8 fixed point; a rate outside what the field holds is clamped, not wrapped.
  const double rate = std::clamp(std::floor(double{frameRate_} * 256.0), 0.0, 65535.0);
  head.AppendU16(static_cast<uint16_t>(rate));
  head.AppendU16(FrameCount());

  const uint64_t total = uint64_t{head.ByteSize()} + tags.ByteSize() + 8;
  if (total > UINT32_MAX) return 1;

  if (compress_) {
    head.AppendData(tags);
    Data compressed;
    if (!CompressZlib(head.Bytes(), compressed)) return 1;
    data.AppendByte('C');
    data.AppendByte('W');
    data.AppendByte('S');
    data.AppendByte(Version());
    data.AppendU32(static_cast<uint32_t>(total));
    data.AppendData(compressed);
  } else {
    data.AppendByte('F');
    data.AppendByte('W');
    data.AppendByte('S');
    data.AppendByte(Version());
    data.AppendU32(static_cast<uint32_t>(total));
    data.AppendData(head);
    data.AppendData(tags);
  }
  return 0;
}

}  // namespace swf
