/*
 * Writes DefineFunction2 operands in file order: name, 16-bit parameter count, register count
 * byte, 16-bit flags, then each parameter's register byte and name, and last the 16-bit body size.
 * Clone carries over every field and copies the body records.
 */
#include "swf/ActionFunction2.h"

namespace swf {

std::unique_ptr<Action> ActionFunction2::Clone() const {
  auto copy = std::make_unique<ActionFunction2>(Owner());
  if (name_) copy->SetName(name_);
  copy->SetRegisterCount(registerCount_);
  copy->SetFlags(flags_);
  for (int32_t i = 0; i < ParameterCount(); ++i) {
    copy->AddParameter(Parameter(i).reg, Parameter(i).name);
  }
  CloneBodyInto(*copy);
  return copy;
}

void ActionFunction2::SaveOperands(Data& data, uint32_t bodySize) {
  data.AppendCString(name_);
  data.AppendU16(static_cast<uint16_t>(ParameterCount()));
  data.AppendByte(registerCount_);
  data.AppendU16(flags_);
  for (int32_t i = 0; i < ParameterCount(); ++i) {
    data.AppendByte(Parameter(i).reg);
    data.AppendCString(Parameter(i).name);
  }
  data.AppendU16(static_cast<uint16_t>(bodySize));
}

void ActionFunction2::SetName(const char* name) { StoreString(name_, name); }

// The register byte is stored unchecked and written back as given; the name is kept as a StrDup
// copy.
void ActionFunction2::AddParameter(uint8_t reg, const char* name) {
  auto* item = AttachObject(new parameter_t, sizeof(parameter_t), "parameter_t");
  item->reg = reg;
  item->name = StrDup(name);
  parameters_.Set(-1, item);
}

}  // namespace swf
