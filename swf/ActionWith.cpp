/*
 * With's only operand is the 16-bit size of its body; Clone copies the body's records.
 */
#include "swf/ActionWith.h"

namespace swf {

std::unique_ptr<Action> ActionWith::Clone() const {
  auto copy = std::make_unique<ActionWith>(Owner());
  CloneBodyInto(*copy);
  return copy;
}

void ActionWith::SaveOperands(Data& data, uint32_t bodySize) {
  data.AppendU16(static_cast<uint16_t>(bodySize));
}

}  // namespace swf
