// Append-only bit and byte writer that every save of the model writes into.
#pragma once

#include <cstdint>
#include <span>

#include "swf/MemoryManager.h"

namespace swf {

class Data : public MemoryManager {
 public:
  Data() = default;

  // Low `count` bits of `value` (0..32), most significant first, without aligning.
  void AppendBits(uint32_t value, unsigned count);
  void AppendByte(uint8_t value);
  void AppendU16(uint16_t value);  // little-endian
  void AppendU32(uint32_t value);  // little-endian
  void AppendBytes(const void* source, size_t length);
  // A model string (system code page) written in the current StringForm with a terminating
  // zero; null writes a single zero byte.
  void AppendCString(const char* text);
  void AppendData(const Data& other);
  void AlignToByte();
  // Takes off a trailing zero byte that was just written.
  void DropLastByte();
  // Overwrites two bytes at an absolute offset inside what was written.
  void PatchU16(uint32_t byteOffset, uint16_t value);

  // Room for up to `maxBytes` at the aligned write position, for writers that produce
  // bytes in place (the compressor); EndWrite then keeps the first `used` of them.
  uint8_t* BeginWrite(size_t maxBytes);
  void EndWrite(size_t used);

  // Aligns, then hands out the bytes written so far; valid until the next write.
  void Contents(const uint8_t*& bytes, uint32_t& size);
  std::span<const uint8_t> Bytes();

  // Size in bytes without aligning: (write position + 7) / 8.
  uint32_t ByteSize() const { return static_cast<uint32_t>((uint64_t{bitPos_} + 7) / 8); }
  uint32_t BitPosition() const { return bitPos_; }
  uint32_t CapacityBits() const { return capacity_; }

 private:
  // Makes room for `bits` more bits. New storage is not cleared: the bit writer clears each
  // byte as it enters it, which keeps every bit past the write position zero as seen
  // through this interface.
  void Reserve(uint64_t bits);

  uint32_t bitPos_ = 0;
  uint32_t capacity_ = 0;  // in bits, a multiple of 2048
  uint8_t* buffer_ = nullptr;
};

}  // namespace swf
