/*
 * Writes DefineFunction operands in file order: the name, the 16-bit parameter count, each
 * parameter name, then the body size given by the caller. Clone copies the name, the parameters
 * and the body records.
 */
#include "swf/ActionFunction.h"

namespace swf {

std::unique_ptr<Action> ActionFunction::Clone() const {
  auto copy = std::make_unique<ActionFunction>(Owner());
  if (name_) copy->SetName(name_);
  for (int32_t i = 0; i < ParameterCount(); ++i) copy->AddParameter(Parameter(i));
  CloneBodyInto(*copy);
  return copy;
}

void ActionFunction::SaveOperands(Data& data, uint32_t bodySize) {
  data.AppendCString(name_);
  data.AppendU16(static_cast<uint16_t>(ParameterCount()));
  for (int32_t i = 0; i < ParameterCount(); ++i) data.AppendCString(Parameter(i));
  data.AppendU16(static_cast<uint16_t>(bodySize));
}

void ActionFunction::SetName(const char* name) { StoreString(name_, name); }

// Each parameter is a separate item holding a StrDup copy of the name, so the caller's string need
// not outlive the call.
void ActionFunction::AddParameter(const char* name) {
  auto* item = AttachObject(new parameter_t, sizeof(parameter_t), "parameter_t");
  item->name = StrDup(name);
  parameters_.Set(-1, item);
}

}  // namespace swf
