/*
 * GoToLabel's only operand is the frame label, written as a null-terminated string; Clone keeps
 * Code(), so a copy keeps whatever code it was made with.
 */
#include "swf/ActionGoto.h"

namespace swf {

ActionGoto::ActionGoto(TagBase* owner, int code) : Action(owner, code) {}

std::unique_ptr<Action> ActionGoto::Clone() const {
  auto copy = std::make_unique<ActionGoto>(Owner(), Code());
  if (label_) copy->SetLabel(label_);
  return copy;
}

void ActionGoto::SaveOperands(Data& data, uint32_t) { data.AppendCString(label_); }

void ActionGoto::SetLabel(const char* label) { StoreString(label_, label); }

}  // namespace swf
