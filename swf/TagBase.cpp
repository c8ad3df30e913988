/*
 * Keeps the tag tree as doubly linked sibling lists, where each parent holds its first and last
 * child, and provides the generic walks over it. The two preparation passes and SaveChildren go
 * through the children in order and stop at the first non-zero result. Header, FrameNumber and
 * FindLabelled search up, back or down the links. Construction links a tag in as its parent's last
 * child, and destruction deletes the subtree before unlinking, so a tag's place in the list lasts
 * exactly as long as the tag. WriteTagHeader and CloseTimeline write the record headers that
 * timelines emit around their children.
 */
#include "swf/TagBase.h"

#include <cstring>

#include "swf/SimpleTags.h"
#include "swf/TagCode.h"
#include "swf/TagHeader.h"

namespace swf {

// Example: code 12 with a 10-byte body gives 12 << 6 = 768, written as the single word 778. A
// 63-byte body already takes the long form, because a length field of all ones announces the
// 32-bit length.
void WriteTagHeader(Data& data, int code, uint32_t length, bool forceLong) {
  const auto word = static_cast<uint16_t>(code << kTagCodeShift);
  if (length < kTagLongLength && !forceLong) {
    data.AppendU16(static_cast<uint16_t>(word | length));
  } else {
    data.AppendU16(static_cast<uint16_t>(word | kTagLongLength));
    data.AppendU32(length);
  }
}

TagBase::TagBase(const char* name, TagBase* parent) : name_(name), parent_(parent) {
  if (!parent) return;
  // Appending through the last child keeps a walk that creates many tags linear.
  if (!parent->children_) {
    // The first child is both the head and the tail of the list.
    parent->children_ = parent->lastChild_ = this;
    return;
  }
  TagBase* last = parent->lastChild_;
  last->next_ = this;
  previous_ = last;
  parent->lastChild_ = this;
}

TagBase::~TagBase() {
  while (children_) delete children_;  // each child unlinks itself
  UnlinkFromParent();
}

void TagBase::UnlinkFromParent() {
  // A detached or replaced tag keeps its old links for the caller's iteration; they must
  // not be applied a second time when it is deleted, so only links that still point here
  // are changed.
  if (previous_) {
    // A tag with no previous sibling is its parent's head, so the head moves on to the next
    // sibling instead.
    if (previous_->next_ == this) previous_->next_ = next_;
  } else if (parent_ && parent_->children_ == this) {
    parent_->children_ = next_;
  }
  if (next_ && next_->previous_ == this) next_->previous_ = previous_;
  // Removing the tail hands that role to the previous sibling, or to null when this was the only
  // child.
  if (parent_ && parent_->lastChild_ == this) parent_->lastChild_ = previous_;
}

bool TagBase::IsA(const char* name) const { return std::strcmp(name_, name) == 0; }

void TagBase::SetLabel(const char* label) {
  ReplaceString(label_, label);
}

void TagBase::RaiseVersion(uint8_t version) {
  // A tag outside any header tree has no version: raising does nothing, and Version gives 0.
  if (TagHeader* header = Header()) header->RaiseVersion(version);
}

uint8_t TagBase::Version() {
  TagHeader* header = Header();
  return header ? header->Version() : 0;
}

bool TagBase::Identifies(int, uint16_t) { return false; }

int TagBase::PrepareSave() {
  for (TagBase* child = children_; child; child = child->next_) {
    // Children run in tree order, so each one's pass sees the versions raised by the siblings
    // before it.
    if (int result = child->PrepareSave()) return result;
  }
  return 0;
}

int TagBase::PrepareSaveFinal() {
  for (TagBase* child = children_; child; child = child->next_) {
    if (int result = child->PrepareSaveFinal()) return result;
  }
  return 0;
}

int TagBase::SaveChildren(Data& data) {
  for (TagBase* child = children_; child; child = child->next_) {
    if (int result = child->Save(data)) return result;
  }
  return 0;
}

void TagBase::CloseTimeline(Data& data) {
  // Example: a timeline ending with any tag other than showframe gets a ShowFrame, counted by
  // AddFrame so SavedFrameCount includes it, and then an End. One ending with a showframe gets
  // only the End, and one already ending with an end gets nothing.
  if (readWithoutEnd_) return;
  if (lastChild_ && lastChild_->IsA("end")) return;
  if (lastChild_ && !lastChild_->IsA("showframe")) {
    WriteTagHeader(data, kTagShowFrame, 0);
    AddFrame();
  }
  WriteTagHeader(data, kTagEnd, 0);
}

uint16_t TagBase::SavedFrameCount() const {
  // Example: a sprite declaring 10 frames, with 8 ShowFrames read and none added, saves 10. Once
  // CloseTimeline adds a frame, the count is 9 and 9 is saved.
  return keepFrames_ && frameCount_ == showFramesRead_ ? declaredFrames_ : frameCount_;
}

TagHeader* TagBase::Header() const {
  // The search starts at the parent, so a header asking for its Header gets an ancestor, never
  // itself.
  for (TagBase* tag = parent_; tag; tag = tag->parent_) {
    if (tag->IsA("header")) return static_cast<TagHeader*>(tag);
  }
  return nullptr;
}

TagBase* TagBase::Detach() {
  // The next sibling is read before unlinking, so a caller walking the list can continue from the
  // returned tag.
  TagBase* next = next_;
  UnlinkFromParent();
  return next;
}

void TagBase::ReplaceWith(TagBase* other) {
  if (!other || other == this) return;
  // other first leaves its own list; its now stale links are then overwritten with this tag's
  // place.
  other->Detach();
  other->parent_ = parent_;
  other->next_ = next_;
  other->previous_ = previous_;
  // The parent's head and tail move to other wherever this tag held them.
  if (previous_) {
    previous_->next_ = other;
  } else if (parent_) {
    parent_->children_ = other;
  }
  if (next_) {
    next_->previous_ = other;
  } else if (parent_) {
    parent_->lastChild_ = other;
  }
}

TagBase* TagBase::InsertBefore(TagBase* other) {
  // other's old links are overwritten without unlinking it, which is why it must be in no list.
  // The parent's lastChild_ needs no change, since this tag still follows other.
  other->parent_ = parent_;
  other->next_ = this;
  other->previous_ = previous_;
  if (previous_) {
    previous_->next_ = other;
  } else if (parent_) {
    parent_->children_ = other;
  }
  previous_ = other;
  return other;
}

uint16_t TagBase::FrameNumber() const {
  if (IsA("header") || !parent_) return 0;
  if (!parent_->IsA("header") && !parent_->IsA("sprite")) return 0;
  uint16_t frame = 0;
  // Each earlier showframe adds its Count(), so one tag can stand for several frames. For example,
  // earlier siblings showframe(2), another tag and showframe(1) give frame 3.
  for (const TagBase* tag = previous_; tag; tag = tag->previous_) {
    if (tag->IsA("showframe")) frame += static_cast<const TagShowFrame*>(tag)->Count();
  }
  return frame;
}

TagBase* TagBase::FindLabelled(TagBase* start, const char* label) {
  if (!start || !label) return nullptr;
  TagBase* tag = start;
  while (tag->previous_) tag = tag->previous_;
  for (; tag; tag = tag->next_) {
    if (tag->label_ && std::strcmp(tag->label_, label) == 0) return tag;
    if (tag->children_) {
      // The search descends before moving on, so a match inside an earlier sibling's subtree wins
      // over a later sibling.
      if (TagBase* hit = FindLabelled(tag->children_, label)) return hit;
    }
  }
  return nullptr;
}

TagBaseID::TagBaseID(const char* name, TagBase* parent) : TagBase(name, parent) {
  // Header() works here because the base constructor has already set parent_. Without a header,
  // the id stays 0 but counts as set.
  if (TagHeader* header = Header()) SetId(header->NextId());
  else idSet_ = 1;
}

}  // namespace swf
