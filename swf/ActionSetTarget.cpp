/*
 * SetTarget's only operand is the target path, written as a null-terminated string; Clone copies
 * it when set.
 */
#include "swf/ActionSetTarget.h"

namespace swf {

std::unique_ptr<Action> ActionSetTarget::Clone() const {
  auto copy = std::make_unique<ActionSetTarget>(Owner());
  if (target_) copy->SetTarget(target_);
  return copy;
}

void ActionSetTarget::SaveOperands(Data& data, uint32_t) { data.AppendCString(target_); }

void ActionSetTarget::SetTarget(const char* target) { StoreString(target_, target); }

}  // namespace swf
