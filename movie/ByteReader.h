// Bounded byte and bit reader over the loaded movie. Reads never leave the buffer: past
// the limit they return zero (or an empty string) and set a sticky overrun flag, which the
// caller checks once when it matters. A tag or a record gets a reader of its own over
// exactly its bytes (Sub), so nothing it reads can reach into the next one.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace movie {

// MATRIX fields as stored: scale and skew are the raw 16.16 integers, scale defaults to 1.
struct RawMatrix {
  bool hasScale = false;
  int32_t scaleX = 1;
  int32_t scaleY = 1;
  bool hasRotate = false;
  int32_t rotateSkew0 = 0;
  int32_t rotateSkew1 = 0;
  int32_t translateX = 0;
  int32_t translateY = 0;
};

// CXFORM fields; absent multiply terms are 256, absent add terms 0.
struct RawColorTransform {
  bool hasMultiply = false;
  bool hasAdd = false;
  int32_t multiply[4] = {256, 256, 256, 256};  // r, g, b, a
  int32_t add[4] = {0, 0, 0, 0};
};

struct RawRect {
  int32_t xmin = 0;
  int32_t xmax = 0;
  int32_t ymin = 0;
  int32_t ymax = 0;
};

class ByteReader {
 public:
  ByteReader() = default;
  explicit ByteReader(std::span<const uint8_t> bytes) : bytes_(bytes), limit_(bytes.size()) {}

  // A reader over the next `count` bytes, which this reader moves past. Its positions
  // count from its first byte and it has an overrun flag of its own. When fewer than
  // `count` bytes remain it gets those, and this reader's overrun flag is set.
  ByteReader Sub(size_t count);
  // Offset of the first byte in the outermost reader's buffer (the movie), for messages
  // and for finding a piece again in the whole movie.
  size_t Base() const { return base_; }

  size_t Position() const { return pos_; }
  // Moves to an absolute offset (clamped to the buffer) and discards the bit state.
  void Seek(size_t position);
  // Reads stop at `limit` (clamped to the buffer); returns the previous limit.
  size_t SetLimit(size_t limit);
  size_t Limit() const { return limit_; }
  size_t Size() const { return bytes_.size(); }
  size_t Remaining() const { return pos_ < limit_ ? limit_ - pos_ : 0; }
  bool AtEnd() const { return pos_ >= limit_; }
  bool Overrun() const { return overrun_; }
  void ClearOverrun() { overrun_ = false; }
  std::span<const uint8_t> Bytes() const { return bytes_; }
  // The bytes [from, to) clamped to the buffer.
  std::span<const uint8_t> Slice(size_t from, size_t to) const;

  void DiscardBits() { bitCount_ = 0; }
  uint8_t ReadU8();
  uint16_t ReadU16();
  uint32_t ReadU32();
  void Skip(size_t count);
  // The next `count` bytes (fewer, and the overrun flag set, when the limit comes first).
  std::span<const uint8_t> ReadBytes(size_t count);
  // The NUL-terminated string at the position, without its terminator; moves past the zero.
  // A string cut off by the limit is returned up to the limit (and sets the overrun flag).
  std::string_view ReadCString();
  // alpha << 24 | red << 16 | green << 8 | blue; alpha is 255 when not read.
  uint32_t ReadColor(bool withAlpha);
  // Next n bits (0..32), most significant first, continuing inside the current byte.
  uint32_t ReadBits(unsigned n);
  int32_t ReadSignedBits(unsigned n);
  RawRect ReadRect();
  RawMatrix ReadMatrix();
  RawColorTransform ReadColorTransform(bool withAlpha);

 private:
  ByteReader(std::span<const uint8_t> bytes, size_t base)
      : bytes_(bytes), base_(base), limit_(bytes.size()) {}

  std::span<const uint8_t> bytes_;
  size_t base_ = 0;
  size_t pos_ = 0;
  size_t limit_ = 0;
  unsigned bitCount_ = 0;  // unread bits of `bitByte_`
  uint8_t bitByte_ = 0;
  bool overrun_ = false;
};

// One tag record of a stored run: its code, where its header starts, and a reader over its
// body.
struct TagRecordView {
  int code = 0;
  size_t start = 0;
  ByteReader body;
};

// The next complete record of `tags`, or nothing at the end or at a record cut off by the
// end (then `tags` is left somewhere inside it). Quiet: callers that must say so check
// `Remaining()`.
std::optional<TagRecordView> NextTagRecord(ByteReader& tags);

}  // namespace movie
