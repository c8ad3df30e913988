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

  // The movie header and the tags go into one buffer; the frame count, known only once the
  // tags are written, is patched in at the end of the header.
  Data body;
  frameRect_.Save(body);
  body.AlignToByte();
  // 8.8 fixed point; a rate outside what the field holds is clamped, not wrapped.
  const double rate = std::clamp(std::floor(double{frameRate_} * 256.0), 0.0, 65535.0);
  body.AppendU16(static_cast<uint16_t>(rate));
  const uint32_t frameCountAt = body.ByteSize();
  body.AppendU16(0);

  SetFrameCount(0);
  if (int result = SaveChildren(body)) return result;

  if ((forcedVersion_ && minimumVersion_ > forcedVersion_) || !Children()) return 1;

  CloseTimeline(body);
  body.AlignToByte();
  body.PatchU16(frameCountAt, SavedFrameCount());

  const uint64_t total = uint64_t{body.ByteSize()} + 8;
  if (total > UINT32_MAX) return 1;
  const auto length = static_cast<uint32_t>(total);
  const uint8_t fileHeader[8] = {static_cast<uint8_t>(compress_ ? 'C' : 'F'), 'W', 'S',
                                 Version(),
                                 static_cast<uint8_t>(length),
                                 static_cast<uint8_t>(length >> 8),
                                 static_cast<uint8_t>(length >> 16),
                                 static_cast<uint8_t>(length >> 24)};
  if (compress_) {
    if (!CompressZlib(body.Bytes(), data, fileHeader)) return 1;
  } else {
    data.AppendBytes(fileHeader, sizeof fileHeader);
    data.AppendData(body);
  }
  return 0;
}

}  // namespace swf
