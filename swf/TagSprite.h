// A DefineSprite: a character with its own timeline, whose tags are its children.
#pragma once

#include "swf/TagBase.h"

namespace swf {

class TagSprite : public TagBaseID {
 public:
  explicit TagSprite(TagBase* parent) : TagBaseID("sprite", parent) {}

  // Writes the children and closes the timeline with a ShowFrame and an End when they are
  // missing; the frame count written is the ShowFrames saved. Fails with 1 for a sprite
  // without children, or with the first failing child's result; nothing is written then.
  int Save(Data& data) override;
  // Sprites need version 3; then the children's needs.
  int PrepareSave() override;
};

}  // namespace swf
