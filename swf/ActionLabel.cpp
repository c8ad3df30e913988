/*
 * A label record carries only its name; Clone gives the copy its own copy of the name, or leaves
 * it null when unset.
 */
#include "swf/ActionLabel.h"

namespace swf {

ActionLabel::ActionLabel(TagBase* owner, const char* label) : Action(owner, kActionLabel) {
  if (label) SetLabel(label);
}

std::unique_ptr<Action> ActionLabel::Clone() const {
  auto copy = std::make_unique<ActionLabel>(Owner());
  if (label_) copy->SetLabel(label_);
  return copy;
}

void ActionLabel::SetLabel(const char* label) { StoreString(label_, label); }

}  // namespace swf
