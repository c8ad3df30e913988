// Tags kept verbatim: what the walk does not rebuild is written back byte for byte.
#pragma once

#include <cstdint>
#include <span>

#include "swf/TagBase.h"

namespace swf {

// One tag record kept as code and body.
class TagUnknown : public TagBase {
 public:
  explicit TagUnknown(TagBase* parent) : TagBase("unknown", parent) {}

  // Copies the body into a block of the tag ("unk"). `longHeader` remembers a record header
  // written in the long form although the body was short, which players need for some tags.
  void SetTag(int code, std::span<const uint8_t> body, bool longHeader = false);

  // Fails (1, nothing written) without a code, size or body.
  int Save(Data& data) override;
  // True when the body starts with `id` and the code matches.
  bool Identifies(int code, uint16_t id) override;

  int Code() const { return code_; }
  int32_t BodySize() const { return size_; }
  const uint8_t* Body() const { return body_; }
  bool LongHeader() const { return longHeader_; }

 private:
  int32_t code_ = -1;
  int32_t size_ = -1;
  uint8_t* body_ = nullptr;
  bool longHeader_ = false;
};

// A tag kept as it was but for one string of its body, replaced at save by a model string,
// which is written in the form the saved movie's version reads (a clip's new name).
class TagSpliced : public TagUnknown {
 public:
  explicit TagSpliced(TagBase* parent) : TagUnknown(parent) {}

  // The zero-terminated string at `at` of the body gives way to `text`.
  void SetSplice(size_t at, const char* text);
  // Fails (1, nothing written) when the body holds no terminated string at the offset.
  int Save(Data& data) override;

  size_t SpliceOffset() const { return at_; }
  const char* SplicedText() const { return text_; }

 private:
  size_t at_ = 0;
  char* text_ = nullptr;
};

// One or more complete tag records, headers included, exactly as they stood in the file.
// The walk keeps runs of records that nothing rebuilds or looks up in one chunk, so that a
// movie of many tiny records costs about its own size.
class TagChunk : public TagBase {
 public:
  explicit TagChunk(TagBase* parent) : TagBase("chunk", parent) {}
  void SetData(std::span<const uint8_t> records);
  // Adds records after those held. The block grows by half its size at a time, so a long
  // run costs constant time per record; Shrink gives the spare room back.
  void Append(std::span<const uint8_t> records);
  void Shrink();
  // The records held include `count` ShowFrames more, which the save counts as frames of
  // the parent's timeline.
  void AddFrames(uint32_t count) { frames_ += count; }
  uint32_t Frames() const { return frames_; }
  int Save(Data& data) override;

  int32_t Size() const { return size_; }
  const uint8_t* Bytes() const { return data_; }

 private:
  uint32_t frames_ = 0;
  int32_t size_ = 0;
  size_t capacity_ = 0;
  uint8_t* data_ = nullptr;
};

}  // namespace swf
