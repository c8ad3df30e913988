/*
 * Writes an action list as a DoAction record, or as a DoInitAction record led by the sprite id,
 * and raises the movie version only for lists built rather than read.
 */
#include "swf/TagDoAction.h"

namespace swf {

int TagDoAction::Save(Data& data) {
  // The body is built first because its size goes into the header; a DoInitAction's length adds 2
  // bytes for the sprite id.
  Data body;
  SaveActionList(actions_, body);
  const uint32_t size = body.ByteSize();
  if (!init_) {
    WriteTagHeader(data, kTagDoAction, size, longHeader_);
  } else {
    WriteTagHeader(data, kTagDoInitAction, size + 2, longHeader_);
    data.AppendU16(spriteId_);
  }
  data.AppendData(body);
  return 0;
}

int TagDoAction::PrepareSave() {
  if (readFromMovie_) return 0;
  if (init_) RaiseVersion(6);
  RaiseVersion(ActionListVersion(actions_));
  return 0;
}

Action* TagDoAction::AddAction(const Action& action) {
  return AddAction(action.Clone());
}

Action* TagDoAction::AddAction(std::unique_ptr<Action> action) {
  // The released action is handed to the tag's memory manager, so the caller's unique_ptr no
  // longer owns it.
  Action* stored = AttachObject(action.release(), sizeof(Action),
                                "action duplicate in DoAction tag");
  actions_.Set(-1, stored);
  return stored;
}

}  // namespace swf
