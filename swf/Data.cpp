/*
 * Packs saved data into one growing buffer with a single bit position: bit fields go in most
 * significant bit first, byte-level appends pad to a whole byte first, and BeginWrite with
 * EndWrite let outside writers fill reserved room in place.
 */
#include "swf/Data.h"

#include <cstring>
#include <string_view>

#include "swf/Errors.h"
#include "swf/StringForm.h"

namespace swf {

void Data::Reserve(uint64_t bits) {
  const uint64_t total = uint64_t{bitPos_} + bits;
  if (total <= capacity_) return;
  // Growth adds the current position once more, so the buffer roughly doubles.
  const uint64_t wanted = (uint64_t{bitPos_} + total + 2047) / 2048 * 2048;
  // Keeps the capacity, and so every bit position, within 32 bits.
  if (wanted > UINT32_MAX - 2047) Raise(kErrOutOfMemory);
  buffer_ = static_cast<uint8_t*>(ResizeBlock(buffer_, wanted / 8, "Data buffer"));
  capacity_ = static_cast<uint32_t>(wanted);
}

void Data::AppendBits(uint32_t value, unsigned count) {
  if (count == 0) return;
  if (count > 32) count = 32;
  Reserve(count);
  // Moves the low `count` bits to the top so the loop reads them from bit 31. The shift is skipped
  // at 32, where it would be undefined. E.g. 5 in 3 bits fills a fresh byte with 10100000.
  if (count < 32) value <<= 32 - count;
  uint32_t p = bitPos_;
  for (unsigned i = 0; i < count; ++i, ++p, value <<= 1) {
    // Only a byte entered at its first bit is cleared, so earlier bits of a partly filled byte
    // stay.
    if (p % 8 == 0) buffer_[p / 8] = 0;
    if (value & 0x80000000u) buffer_[p / 8] |= static_cast<uint8_t>(1u << (7 - p % 8));
  }
  bitPos_ = p;
}

void Data::AlignToByte() {
  const uint32_t aligned = (bitPos_ + 7) & ~7u;
  if (aligned != bitPos_) {
    Reserve(aligned - bitPos_);
    bitPos_ = aligned;
  }
}

void Data::AppendByte(uint8_t value) {
  AlignToByte();
  Reserve(8);
  buffer_[bitPos_ / 8] = value;
  bitPos_ += 8;
}

void Data::AppendU16(uint16_t value) {
  const uint8_t bytes[2] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8)};
  AppendBytes(bytes, 2);
}

void Data::AppendU32(uint32_t value) {
  const uint8_t bytes[4] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                            static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
  AppendBytes(bytes, 4);
}

void Data::AppendBytes(const void* source, size_t length) {
  AlignToByte();
  if (length == 0) return;
  if (length > UINT32_MAX / 8) Raise(kErrOutOfMemory);
  Reserve(uint64_t{length} * 8);
  std::memcpy(buffer_ + bitPos_ / 8, source, length);
  bitPos_ += static_cast<uint32_t>(length * 8);
}

void Data::AppendCString(const char* text) {
  if (!text) {
    AppendByte(0);
    return;
  }
  // Model strings are in the system code page, which is UTF-8 here; they are written in
  // the form the movie's version reads.
  const std::string bytes = EncodeModelString(text);
  AppendBytes(bytes.data(), bytes.size());
  AppendByte(0);
}

void Data::AppendData(const Data& other) {
  const uint32_t n = other.ByteSize();
  // ByteSize counts a partly written last byte whole; both branches leave this writer aligned.
  if (n) AppendBytes(other.buffer_, n);
  else AlignToByte();
}

void Data::DropLastByte() {
  if (bitPos_ >= 8) bitPos_ -= 8;
}

void Data::PatchU16(uint32_t byteOffset, uint16_t value) {
  // Checked against the allocated size rather than the write position; an offset past it is
  // silently ignored.
  if (uint64_t{byteOffset} + 2 > capacity_ / 8) return;
  buffer_[byteOffset] = static_cast<uint8_t>(value);
  buffer_[byteOffset + 1] = static_cast<uint8_t>(value >> 8);
}

uint8_t* Data::BeginWrite(size_t maxBytes) {
  AlignToByte();
  if (maxBytes > UINT32_MAX / 8) Raise(kErrOutOfMemory);
  Reserve(uint64_t{maxBytes} * 8);
  return buffer_ + bitPos_ / 8;
}

void Data::EndWrite(size_t used) {
  // Ignored when `used` exceeds the reserved room; EndWrite(0) leaves the position where
  // BeginWrite found it.
  if (uint64_t{bitPos_} + uint64_t{used} * 8 > capacity_) return;
  bitPos_ += static_cast<uint32_t>(used * 8);
}

void Data::Contents(const uint8_t*& bytes, uint32_t& size) {
  AlignToByte();
  bytes = buffer_;
  size = bitPos_ / 8;
}

std::span<const uint8_t> Data::Bytes() {
  const uint8_t* bytes;
  uint32_t size;
  Contents(bytes, size);
  return {bytes, size};
}

}  // namespace swf
