// Tags whose whole content is a few fields.
#pragma once

#include <cstdint>

#include "swf/TagBase.h"

namespace swf {

class TagEnd : public TagBase {
 public:
  explicit TagEnd(TagBase* parent) : TagBase("end", parent) {}
  int Save(Data& data) override;
};

// One ShowFrame, or a run of them read one after another: a movie of nothing but frames
// would otherwise cost a tag object for every two bytes. Saving writes `Count` records and
// counts as many frames in the parent. Whatever inserts tags between frames splits a run
// first (SplitRun).
class TagShowFrame : public TagBase {
 public:
  explicit TagShowFrame(TagBase* parent) : TagBase("showframe", parent) {}
  int Save(Data& data) override;
  uint32_t Count() const { return count_; }
  void AddFrameToRun() { ++count_; }
  // Moves the first `frames` (1 .. Count - 1) of this linked run into a new run put just
  // before it, and returns that run; null, nothing changed, for any other count.
  TagShowFrame* SplitRun(uint32_t frames);

 private:
  uint32_t count_ = 1;
};

// A label beginning with "#" is saved as a named anchor (the "#" dropped, flag byte 1).
class TagFrameLabel : public TagBase {
 public:
  explicit TagFrameLabel(TagBase* parent, const char* label = nullptr);
  int Save(Data& data) override;
  int PrepareSave() override;
  void SetFrameLabel(const char* label);
  const char* FrameLabel() const { return label_; }

 private:
  char* label_ = nullptr;
};

// Alpha is kept but not written: the tag carries RGB only.
class TagSetBackgroundColor : public TagBase {
 public:
  explicit TagSetBackgroundColor(TagBase* parent) : TagBase("setbackgroundcolor", parent) {}
  int Save(Data& data) override;
  void SetColor(uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255) {
    red = r, green = g, blue = b, alpha = a;
  }

  uint8_t red = 255;
  uint8_t green = 255;
  uint8_t blue = 255;
  uint8_t alpha = 255;
};

// Thickness and sharpness are the raw bit patterns of the file's floats.
class TagCSMTextSettings : public TagBase {
 public:
  TagCSMTextSettings(TagBase* parent, uint16_t textId, uint8_t flags, uint32_t thickness,
                     uint32_t sharpness)
      : TagBase("CSMTextSettings", parent),
        textId(textId),
        flags(flags),
        thickness(thickness),
        sharpness(sharpness) {}
  int Save(Data& data) override;

  uint16_t textId;
  uint8_t flags;
  uint32_t thickness;
  uint32_t sharpness;
};

}  // namespace swf
