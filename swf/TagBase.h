// The tag tree: every tag of a movie is a TagBase under the TagHeader root, in file order;
// sprites hold the tags of their own timeline as children.
#pragma once

#include <cstdint>

#include "swf/Data.h"
#include "swf/MemoryManager.h"
#include "swf/TagCode.h"

namespace swf {

class TagHeader;

// Language codes stored with fonts; any other value is kept as -1.
enum LanguageCode : int {
  LANGUAGE_NONE = -1,
  LOCALE = 0,
  LATIN = 1,
  JAPANESE = 2,
  KOREAN = 3,
  SIMPLIFIED_CHINESE = 4,
  TRADITIONAL_CHINESE = 5,
};

// Writes a tag record header: the short form for bodies below 63 bytes, else (or when
// `forceLong`) the long form with a 32-bit length.
void WriteTagHeader(Data& data, int code, uint32_t length, bool forceLong = false);

class TagBase : public MemoryManager {
 public:
  // Appends the new tag to the end of `parent`'s children (when given).
  TagBase(const char* name, TagBase* parent);
  // Deletes every child, then unlinks itself from its parent.
  ~TagBase() override;

  // Appends this tag's complete record(s); 0 on success, non-zero when it cannot be written.
  virtual int Save(Data& data) = 0;
  virtual void RaiseVersion(uint8_t version);
  virtual uint8_t Version();
  // True when this tag defines character `id` (with tag `code` where that matters).
  virtual bool Identifies(int code, uint16_t id);
  // First preparation pass: tags raise the version they need. Stops at the first non-zero.
  virtual int PrepareSave();
  // Second pass, for data that depends on the final version.
  virtual int PrepareSaveFinal();

  const char* Name() const { return name_; }
  bool IsA(const char* name) const;
  const char* Label() const { return label_; }
  void SetLabel(const char* label);

  TagBase* Parent() const { return parent_; }
  TagBase* Children() const { return children_; }
  TagBase* LastChild() const { return lastChild_; }
  TagBase* Next() const { return next_; }
  TagBase* Previous() const { return previous_; }
  // The nearest ancestor named "header", searched from the parent up.
  TagHeader* Header() const;

  // Takes the tag out of its parent's list; returns the former next sibling. The tag's own
  // links are left as they were.
  TagBase* Detach();
  // Puts `other` (detached from wherever it is) in this tag's place. This tag's own links
  // are left as they were; the caller deletes it.
  void ReplaceWith(TagBase* other);
  // Forgets the place a detached or replaced tag had, so it can outlive its old neighbours
  // (deleting it then touches no other tag).
  void ClearLinks() { parent_ = next_ = previous_ = nullptr; }
  // Links `other` in before this tag and returns it; `other` must be in no list.
  TagBase* InsertBefore(TagBase* other);
  // 0-based frame of the tag within the header's or a sprite's timeline.
  uint16_t FrameNumber() const;
  // Depth-first search, from the first sibling of `start`, for a tag with this label.
  static TagBase* FindLabelled(TagBase* start, const char* label);

  uint16_t FrameCount() const { return frameCount_; }
  void SetFrameCount(uint16_t count) { frameCount_ = count; }
  void AddFrame() { ++frameCount_; }

  // A timeline (the movie's or a sprite's) read without its End tag is written back without
  // the ShowFrame and End a built one is closed with: players stop at the last frame of
  // such a timeline, and would loop over a closed one.
  void SetReadWithoutEnd(bool open) { readWithoutEnd_ = open; }
  bool ReadWithoutEnd() const { return readWithoutEnd_; }
  // Whatever appends tags to a timeline says so here, so that it is closed properly again.
  void MarkAppended() { readWithoutEnd_ = false; }
  // A timeline read from a movie keeps the frame count it declared (players take it as
  // the timeline's length) while it is saved with as many ShowFrames as were read.
  void KeepFrameCount(uint16_t declared, uint16_t showFramesRead) {
    declaredFrames_ = declared, showFramesRead_ = showFramesRead, keepFrames_ = true;
  }

 protected:
  // Saves each child in order; stops at the first non-zero result.
  int SaveChildren(Data& data);
  // After SaveChildren: writes the ShowFrame and End the timeline lacks (only the End when
  // it has no children), unless it was read without an End and nothing was appended.
  void CloseTimeline(Data& data);
  // The frame count to write once the timeline is saved: the declared one while the
  // ShowFrames saved match those read, else the ShowFrames saved.
  uint16_t SavedFrameCount() const;

 private:
  void UnlinkFromParent();

  const char* name_;
  char* label_ = nullptr;
  TagBase* parent_ = nullptr;
  TagBase* next_ = nullptr;
  TagBase* previous_ = nullptr;
  TagBase* children_ = nullptr;
  TagBase* lastChild_ = nullptr;
  uint16_t frameCount_ = 0;
  bool readWithoutEnd_ = false;
  bool keepFrames_ = false;
  uint16_t declaredFrames_ = 0;
  uint16_t showFramesRead_ = 0;
};

// A tag that defines a character. Construction draws a fresh id from the header's counter;
// tags rebuilt from a movie are given the movie's id afterwards.
class TagBaseID : public TagBase {
 public:
  TagBaseID(const char* name, TagBase* parent);

  uint16_t Id() const { return id_; }
  void SetId(uint16_t id) { id_ = id, idSet_ = 1; }
  bool IdSet() const { return idSet_ != 0; }

 private:
  uint16_t id_ = 0;
  uint8_t idSet_ = 0;
};

}  // namespace swf
