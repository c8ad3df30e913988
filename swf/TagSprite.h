// A DefineSprite: a character with its own timeline, whose tags are its children.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "swf/TagBase.h"

namespace swf {

class TagSprite : public TagBaseID {
 public:
  explicit TagSprite(TagBase* parent) : TagBaseID("sprite", parent) {}

  // Writes the children and closes the timeline with a ShowFrame and an End when they are
  // missing (a sprite without children gets only the End) unless it was read without an
  // End; the frame count written is the ShowFrames saved unless a declared count is kept.
  // Fails with the first failing child's result; nothing is written then.
  int Save(Data& data) override;
  // Sprites need version 3; then the children's needs.
  int PrepareSave() override;

  // Keeps a long record header for a short body, as the movie had it.
  void SetLongHeader(bool longHeader) { longHeader_ = longHeader; }
  // Bytes the sprite's body held after its End record, written back after it.
  void SetTrailingBytes(std::span<const uint8_t> bytes) { trailing_.assign(bytes.begin(), bytes.end()); }

 private:
  bool longHeader_ = false;
  std::vector<uint8_t> trailing_;
};

}  // namespace swf
