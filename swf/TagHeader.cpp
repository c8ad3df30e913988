#include "swf/TagHeader.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "swf/Compression.h"
#include "swf/StringForm.h"

namespace swf {

TagHeader::TagHeader() : TagBase("header", nullptr) {}

void TagHeader::RaiseVersion(uint8_t version) {
  if (version > minimumVersion_) minimumVersion_ = version;
}

uint8_t TagHeader::Version() {
  return forcedVersion_ && !keptVersion_ ? forcedVersion_ : minimumVersion_;
}

void TagHeader::SetFrameSize(const Rectangle& rect) {
  const auto width = std::llabs(int64_t{rect.xmax} - rect.xmin);
  const auto height = std::llabs(int64_t{rect.ymax} - rect.ymin);
  frameRect_.Set(0, static_cast<int32_t>(std::min<int64_t>(width, INT32_MAX)), 0,
                 static_cast<int32_t>(std::min<int64_t>(height, INT32_MAX)));
}

int TagHeader::Save(Data& data) {
  if (keptVersion_ != 0) return SaveAtKeptVersion(data);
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

  Data body;
  if (int result = SaveBody(body)) return result;
  if ((forcedVersion_ && minimumVersion_ > forcedVersion_)) return 1;
  return WriteFile(body, data);
}

int TagHeader::SaveAtKeptVersion(Data& data) {
  neededVersion_ = 0;
  unencodable_.clear();
  // Below 6 the version stays the movie's own: it played that way with every tag it had,
  // and the strings' form is the same. Only a tag that needs 6 or later moves it.
  minimumVersion_ = keptVersion_;
  if (int result = PrepareSave()) return result;
  if (minimumVersion_ <= 5) {
    minimumVersion_ = keptVersion_;
    if (int result = PrepareSaveFinal()) return result;
  }
  if (minimumVersion_ > 5) {
    neededVersion_ = minimumVersion_;
    return kNeedsNewerVersion;
  }
  minimumVersion_ = keptVersion_;
  Data body;
  {
    StringFormScope scope(StringForm::kWindows1252);
    if (int result = SaveBody(body)) return result;
    if (scope.Lossy()) {
      neededVersion_ = 6;
      unencodable_ = scope.FirstLossy();
      return kNeedsNewerVersion;
    }
  }
  return WriteFile(body, data);
}

int TagHeader::SaveBody(Data& body) {
  // The frame count, known only once the tags are written, is patched in at the end of the
  // header.
  frameRect_.Save(body);
  body.AlignToByte();
  // 8.8 fixed point; a rate outside what the field holds is clamped, not wrapped.
  const double rate = std::clamp(std::floor(double{frameRate_} * 256.0), 0.0, 65535.0);
  body.AppendU16(static_cast<uint16_t>(rate));
  const uint32_t frameCountAt = body.ByteSize();
  body.AppendU16(0);

  SetFrameCount(0);
  if (int result = SaveChildren(body)) return result;
  if (!Children()) return 1;

  CloseTimeline(body);
  body.AlignToByte();
  body.PatchU16(frameCountAt, SavedFrameCount());
  return 0;
}

int TagHeader::WriteFile(Data& body, Data& data) {
  const uint64_t total = uint64_t{body.ByteSize()} + 8;
  if (total > UINT32_MAX) return 1;
  const auto length = static_cast<uint32_t>(total);
  const Compression compression = GetCompression();
  const char signature = compression == Compression::kLzma ? 'Z'
                         : compression == Compression::kZlib ? 'C'
                                                              : 'F';
  const uint8_t fileHeader[8] = {static_cast<uint8_t>(signature), 'W', 'S',
                                 Version(),
                                 static_cast<uint8_t>(length),
                                 static_cast<uint8_t>(length >> 8),
                                 static_cast<uint8_t>(length >> 16),
                                 static_cast<uint8_t>(length >> 24)};
  if (compression == Compression::kLzma) {
    if (!CompressLzma(body.Bytes(), data, fileHeader)) return 1;
  } else if (compress_) {
    if (!CompressZlib(body.Bytes(), data, fileHeader)) return 1;
  } else {
    data.AppendBytes(fileHeader, sizeof fileHeader);
    data.AppendData(body);
  }
  return 0;
}

}  // namespace swf
