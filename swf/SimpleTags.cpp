/*
 * Writes the small tags. Each is a tag header giving its body length, followed by that body; a
 * body whose length is not fixed is first built in a separate Data so its length is known.
 */
#include "swf/SimpleTags.h"

#include "swf/TagFlags.h"

namespace swf {

int TagEnd::Save(Data& data) {
  WriteTagHeader(data, kTagEnd, 0);
  return 0;
}

int TagShowFrame::Save(Data& data) {
  // Each frame of a run is written as an empty ShowFrame tag, and the parent counts one frame for
  // each.
  for (uint32_t i = 0; i < count_; ++i) {
    WriteTagHeader(data, kTagShowFrame, 0);
    if (Parent()) Parent()->AddFrame();
  }
  return 0;
}

TagShowFrame* TagShowFrame::SplitRun(uint32_t frames) {
  // Example: splitting a run of 5 at 2 inserts a new run of 2 before this one, which keeps 3;
  // splitting at 0 or at 5 would leave a run empty.
  if (frames == 0 || frames >= count_ || !Parent()) return nullptr;
  auto* first = new TagShowFrame(nullptr);
  first->count_ = frames;
  InsertBefore(first);
  count_ -= frames;
  return first;
}

TagFrameLabel::TagFrameLabel(TagBase* parent, const char* label) : TagBase("framelabel", parent) {
  if (label) SetFrameLabel(label);
}

void TagFrameLabel::SetFrameLabel(const char* label) {
  ReplaceString(label_, label);
}

int TagFrameLabel::PrepareSave() {
  // A named anchor needs version 6; a plain label needs version 3.
  if (label_) RaiseVersion(label_[0] == '#' ? 6 : 3);
  return 0;
}

int TagFrameLabel::Save(Data& data) {
  // A tag with no label writes nothing at all, not even a header.
  if (!label_) return 0;
  const bool anchor = label_[0] == '#';
  Data body;
  body.AppendCString(anchor ? label_ + 1 : label_);
  if (anchor) body.AppendByte(FrameLabelFlag::kNamedAnchor);
  WriteTagHeader(data, kTagFrameLabel, body.ByteSize());
  data.AppendData(body);
  return 0;
}

int TagSetBackgroundColor::Save(Data& data) {
  WriteTagHeader(data, kTagSetBackgroundColor, 3);
  data.AppendByte(red);
  data.AppendByte(green);
  data.AppendByte(blue);
  return 0;
}

int TagCSMTextSettings::Save(Data& data) {
  Data body;
  body.AppendU16(textId);
  body.AppendByte(flags);
  body.AppendU32(thickness);
  body.AppendU32(sharpness);
  body.AppendByte(0);
  WriteTagHeader(data, kTagCSMTextSettings, body.ByteSize());
  data.AppendData(body);
  return 0;
}

}  // namespace swf
