// DoAction (code 12) and DoInitAction (code 59) tags: byte code held as action records.
#pragma once

#include "swf/Action.h"
#include "swf/TagBase.h"
#include "swf/Vectors.h"

namespace swf {

// A sprite id of 0 makes a DoAction; any other makes a DoInitAction for that sprite.
class TagDoAction : public TagBase {
 public:
  explicit TagDoAction(TagBase* parent) : TagBase("doaction", parent) {}

  // Writes the list with recomputed lengths and branch distances. Returns 0; throws
  // error 6 when a record cannot be written (see Action::Save), leaving `data` as it was.
  int Save(Data& data) override;
  // Raises the version to what the records need, and to 6 for a DoInitAction, unless the
  // records were read from a movie, which ran them at its own version.
  int PrepareSave() override;

  // Stores a deep copy of `action` (the tag owns it) and returns the copy.
  Action* AddAction(const Action& action);
  // Takes `action` over without copying it and returns it.
  Action* AddAction(std::unique_ptr<Action> action);
  Vectors& Actions() { return actions_; }

  // A DoInitAction for sprite `id` (which may be 0 in a movie).
  void SetSpriteId(uint16_t id) { spriteId_ = id, init_ = true; }
  uint16_t SpriteId() const { return spriteId_; }
  bool IsInitAction() const { return init_; }
  // The records came from a movie (whose version the saved movie keeps).
  void SetReadFromMovie() { readFromMovie_ = true; }
  // Keeps a long record header for a short body, as the movie had it.
  void SetLongHeader(bool longHeader) { longHeader_ = longHeader; }

 private:
  uint16_t spriteId_ = 0;
  bool init_ = false;
  bool longHeader_ = false;
  bool readFromMovie_ = false;
  Vectors actions_;
};

}  // namespace swf
