/*
 * A little-endian reader over a byte span with a read limit. A read that falls short sets the
 * overrun flag and returns zeros or a clamped span, and no method here clears the flag, so callers
 * can read several fields and check Overrun() once. Bit reads keep one pending byte in bitByte_
 * and bitCount_. Every byte-level call resets bitCount_, so the next bit field starts on a byte
 * boundary. NextTagRecord splits off one tag record and returns a sub-reader whose base is its
 * offset in the parent.
 */
#include "movie/ByteReader.h"

#include "swf/TagCode.h"

#include <algorithm>
#include <cstring>

namespace movie {

ByteReader ByteReader::Sub(size_t count) {
  bitCount_ = 0;
  const size_t room = Remaining();
  if (count > room) {
    overrun_ = true;
    // A short sub-reader still gets the bytes that remain.
    count = room;
  }
  // `pos_` never passes the end of the buffer, and `count` fits what follows it.
  ByteReader sub(bytes_.subspan(pos_, count), base_ + pos_);
  pos_ += count;
  return sub;
}

void ByteReader::Seek(size_t position) {
  // The position is clamped to the buffer and not to the limit, so it may end up beyond the limit.
  pos_ = std::min(position, bytes_.size());
  bitCount_ = 0;
}

size_t ByteReader::SetLimit(size_t limit) {
  // The old limit is returned so the caller can restore it.
  const size_t old = limit_;
  limit_ = std::min(limit, bytes_.size());
  return old;
}

std::span<const uint8_t> ByteReader::Slice(size_t from, size_t to) const {
  from = std::min(from, bytes_.size());
  // A `to` below `from` gives an empty span.
  to = std::clamp(to, from, bytes_.size());
  return bytes_.subspan(from, to - from);
}

uint8_t ByteReader::ReadU8() {
  bitCount_ = 0;
  if (pos_ >= limit_) {
    overrun_ = true;
    return 0;
  }
  return bytes_[pos_++];
}

uint16_t ByteReader::ReadU16() {
  bitCount_ = 0;
  if (Remaining() < 2) {
    overrun_ = true;
    // The position moves up to the limit so later reads fail too. std::max keeps a position that
    // Seek already put beyond the limit.
    pos_ = std::max(pos_, limit_);
    return 0;
  }
  // The bytes 0x34 0x12 read as 0x1234.
  const uint16_t v = static_cast<uint16_t>(bytes_[pos_] | bytes_[pos_ + 1] << 8);
  pos_ += 2;
  return v;
}

uint32_t ByteReader::ReadU32() {
  bitCount_ = 0;
  if (Remaining() < 4) {
    overrun_ = true;
    pos_ = std::max(pos_, limit_);
    return 0;
  }
  const uint32_t v = uint32_t{bytes_[pos_]} | uint32_t{bytes_[pos_ + 1]} << 8 |
                     uint32_t{bytes_[pos_ + 2]} << 16 | uint32_t{bytes_[pos_ + 3]} << 24;
  pos_ += 4;
  return v;
}

void ByteReader::Skip(size_t count) {
  bitCount_ = 0;
  if (count > Remaining()) {
    overrun_ = true;
    pos_ = std::max(pos_, limit_);
    return;
  }
  pos_ += count;
}

std::span<const uint8_t> ByteReader::ReadBytes(size_t count) {
  bitCount_ = 0;
  const size_t room = Remaining();
  if (count > room) {
    overrun_ = true;
    count = room;
  }
  const auto bytes = bytes_.subspan(pos_, count);
  pos_ += count;
  return bytes;
}

std::string_view ByteReader::ReadCString() {
  bitCount_ = 0;
  if (pos_ >= limit_) {
    overrun_ = true;
    return {};
  }
  const auto* start = bytes_.data() + pos_;
  const size_t room = limit_ - pos_;
  const auto* zero = static_cast<const uint8_t*>(std::memchr(start, 0, room));
  // Without a terminator, the rest of the bytes up to the limit is returned and the read counts as
  // an overrun.
  if (!zero) {
    overrun_ = true;
    pos_ = limit_;
    return {reinterpret_cast<const char*>(start), room};
  }
  const auto length = static_cast<size_t>(zero - start);
  // The position also steps over the terminating zero.
  pos_ += length + 1;
  return {reinterpret_cast<const char*>(start), length};
}

uint32_t ByteReader::ReadColor(bool withAlpha) {
  const uint32_t r = ReadU8();
  const uint32_t g = ReadU8();
  const uint32_t b = ReadU8();
  const uint32_t a = withAlpha ? ReadU8() : 255;
  // The value is packed as ARGB. The bytes 0x10 0x20 0x30 without alpha give 0xFF102030.
  return a << 24 | r << 16 | g << 8 | b;
}

uint32_t ByteReader::ReadBits(unsigned n) {
  uint32_t value = 0;
  for (; n > 0; --n) {
    if (bitCount_ == 0) {
      if (pos_ >= limit_) {
        overrun_ = true;
        // The missing bits read as zero.
        return n >= 32 ? 0 : value << n;
      }
      bitByte_ = bytes_[pos_++];
      bitCount_ = 8;
    }
    --bitCount_;
    // Bits are taken from the most significant bit down.
    value = value << 1 | ((bitByte_ >> bitCount_) & 1);
  }
  return value;
}

int32_t ByteReader::ReadSignedBits(unsigned n) {
  const uint32_t v = ReadBits(n);
  if (n == 0 || n >= 32) return static_cast<int32_t>(v);
  // The value is sign-extended from bit n-1. For n = 5, 0b11110 gives -2.
  if (v & (1u << (n - 1))) return static_cast<int32_t>(v | ~((1u << n) - 1));
  return static_cast<int32_t>(v);
}

RawRect ByteReader::ReadRect() {
  bitCount_ = 0;
  // A 5-bit count gives the width of all four fields.
  const unsigned n = ReadBits(5);
  RawRect r;
  r.xmin = ReadSignedBits(n);
  r.xmax = ReadSignedBits(n);
  r.ymin = ReadSignedBits(n);
  r.ymax = ReadSignedBits(n);
  return r;
}

RawMatrix ByteReader::ReadMatrix() {
  bitCount_ = 0;
  RawMatrix m;
  if ((m.hasScale = ReadBits(1) != 0)) {
    const unsigned n = ReadBits(5);
    m.scaleX = ReadSignedBits(n);
    m.scaleY = ReadSignedBits(n);
  }
  if ((m.hasRotate = ReadBits(1) != 0)) {
    const unsigned n = ReadBits(5);
    m.rotateSkew0 = ReadSignedBits(n);
    m.rotateSkew1 = ReadSignedBits(n);
  }
  const unsigned n = ReadBits(5);
  m.translateX = ReadSignedBits(n);
  m.translateY = ReadSignedBits(n);
  return m;
}

RawColorTransform ByteReader::ReadColorTransform(bool withAlpha) {
  bitCount_ = 0;
  RawColorTransform c;
  c.hasAdd = ReadBits(1) != 0;
  c.hasMultiply = ReadBits(1) != 0;
  // The add flag comes before the multiply flag, but the multiply terms are read before the add
  // terms.
  const unsigned n = ReadBits(4);
  const int terms = withAlpha ? 4 : 3;
  if (c.hasMultiply) {
    for (int i = 0; i < terms; ++i) c.multiply[i] = ReadSignedBits(n);
  }
  if (c.hasAdd) {
    for (int i = 0; i < terms; ++i) c.add[i] = ReadSignedBits(n);
  }
  return c;
}

std::optional<TagRecordView> NextTagRecord(ByteReader& tags) {
  // At least the 2-byte header must be present. After that check, a failure leaves the reader past
  // the bytes already read.
  if (tags.Remaining() < 2) return std::nullopt;
  const size_t start = tags.Position();
  const uint16_t word = tags.ReadU16();
  uint32_t length = word & swf::kTagShortLengthMask;
  // A short length equal to kTagLongLength means a 32-bit length follows.
  if (length == swf::kTagLongLength) {
    if (tags.Remaining() < 4) return std::nullopt;
    length = tags.ReadU32();
  }
  if (length > tags.Remaining()) return std::nullopt;
  // The upper bits of the header word are the tag code. Sub advances `tags` past the body.
  return TagRecordView{word >> swf::kTagCodeShift, start, tags.Sub(length)};
}

}  // namespace movie

