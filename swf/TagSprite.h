// A DefineSprite: a character with its own timeline, whose tags are its children.
#pragma once

#include "swf/TagBase.h"

namespace swf {

class TagSprite : public TagBaseID {
 public:
  explicit TagSprite(TagBase* parent) : TagBaseID("sprite", parent) {}

  // Writes the children and closes the timeline with a ShowFrame and an End when they are
  // missing (a sprite without children gets only the End); the frame count written is the
  // ShowFrames saved unless a declared count is kept. Fails with the first failing child's
  // result; nothing is written then.
  int Save(Data& data) override;
  // Sprites need version 3; then the children's needs.
  int PrepareSave() override;

  // Keeps a long record header for a short body, as the movie had it.
  void SetLongHeader(bool longHeader) { longHeader_ = longHeader; }
  // A sprite read from a movie keeps the frame count its record declares: players take
  // that count as the timeline's length (a last frame need not end in a ShowFrame), and
  // nothing rewrites a sprite's frames.
  void KeepFrameCount(uint16_t count) { declaredFrames_ = count, keepFrames_ = true; }

 private:
  bool longHeader_ = false;
  bool keepFrames_ = false;
  uint16_t declaredFrames_ = 0;
};

}  // namespace swf
