/*
 * Keeps tag bodies that are not parsed and writes them back as they were read. TagUnknown is one
 * tag with its code and header form. TagSpliced is such a tag with one NUL-terminated string at a
 * byte offset replaced. TagChunk holds already encoded records that are written without a header
 * of their own. Each setter copies its bytes into a block one byte longer than the data, so empty
 * input still leaves a non-null block.
 */
#include "swf/TagUnknown.h"

#include <algorithm>
#include <cstring>

#include "swf/Errors.h"

namespace swf {

void TagUnknown::SetTag(int code, std::span<const uint8_t> body, bool longHeader) {
  if (body.size() > INT32_MAX) Raise(kErrOutOfMemory);
  // One spare byte keeps the block non-null for empty bodies.
  auto* copy = static_cast<uint8_t*>(AllocateBlock(body.size() + 1, "unk"));
  if (!body.empty()) std::memcpy(copy, body.data(), body.size());
  FreeBlock(body_);
  body_ = copy;
  code_ = code;
  size_ = static_cast<int32_t>(body.size());
  longHeader_ = longHeader;
}

int TagUnknown::Save(Data& data) {
  // Fails with 1, writing nothing, until SetTag has given a body and a code.
  if (!body_ || code_ < 0 || size_ < 0) return 1;
  WriteTagHeader(data, code_, static_cast<uint32_t>(size_), longHeader_);
  data.AppendBytes(body_, static_cast<size_t>(size_));
  return 0;
}

bool TagUnknown::Identifies(int code, uint16_t id) {
  // Compares the body's first two bytes, read little-endian, with `id`; bodies shorter than 2
  // never match.
  return body_ && size_ >= 2 && code == code_ && (body_[0] | body_[1] << 8) == id;
}

void TagSpliced::SetSplice(size_t at, const char* text) {
  at_ = at;
  ReplaceString(text_, text);
}

int TagSpliced::Save(Data& data) {
  const uint8_t* body = Body();
  if (!body || Code() < 0 || BodySize() < 0 || at_ >= static_cast<size_t>(BodySize())) return 1;
  const auto size = static_cast<size_t>(BodySize());
  // The string to replace runs from at_ to the first zero byte after it; without one, nothing is
  // written.
  const void* zero = std::memchr(body + at_, 0, size - at_);
  if (!zero) return 1;
  // after is the first byte past that zero: at_ 2 with a zero at 5 gives 6, so bytes 2 to 5 give
  // way to text_.
  const size_t after = static_cast<size_t>(static_cast<const uint8_t*>(zero) - body) + 1;
  Data spliced;
  spliced.AppendBytes(body, at_);
  spliced.AppendCString(text_);
  spliced.AppendBytes(body + after, size - after);
  WriteTagHeader(data, Code(), spliced.ByteSize(), LongHeader());
  data.AppendData(spliced);
  return 0;
}

void TagChunk::SetData(std::span<const uint8_t> records) {
  if (records.size() > INT32_MAX) Raise(kErrOutOfMemory);
  auto* copy = static_cast<uint8_t*>(AllocateBlock(records.size() + 1, "unk"));
  if (!records.empty()) std::memcpy(copy, records.data(), records.size());
  FreeBlock(data_);
  data_ = copy;
  size_ = static_cast<int32_t>(records.size());
  capacity_ = records.size() + 1;
}

void TagChunk::Append(std::span<const uint8_t> records) {
  const uint64_t size = uint64_t{static_cast<uint32_t>(size_)} + records.size();
  if (size > INT32_MAX) Raise(kErrOutOfMemory);
  if (size + 1 > capacity_) {
    // Grows by at least half plus 64: capacity 100 with 120 bytes needed becomes 214.
    const uint64_t grown = std::max<uint64_t>(size + 1, capacity_ + capacity_ / 2 + 64);
    data_ = static_cast<uint8_t*>(ResizeBlock(data_, static_cast<size_t>(grown), "unk"));
    capacity_ = static_cast<size_t>(grown);
  }
  if (!records.empty()) std::memcpy(data_ + size_, records.data(), records.size());
  size_ = static_cast<int32_t>(size);
}

void TagChunk::Shrink() {
  // Trims spare capacity back to the size plus the spare byte; there is nothing to do when it is
  // already exact.
  if (!data_ || capacity_ == static_cast<size_t>(size_) + 1) return;
  data_ = static_cast<uint8_t*>(ResizeBlock(data_, static_cast<size_t>(size_) + 1, "unk"));
  capacity_ = static_cast<size_t>(size_) + 1;
}

int TagChunk::Save(Data& data) {
  // An empty chunk fails rather than writing nothing.
  if (size_ <= 0 || !data_) return 1;
  data.AppendBytes(data_, static_cast<size_t>(size_));
  if (Parent()) {
    // The bytes are opaque to the parent, so their frames_ frames are added to its count here.
    for (uint32_t i = 0; i < frames_; ++i) Parent()->AddFrame();
  }
  return 0;
}

}  // namespace swf
