/*
 * Writes a Try record's operands: a flag byte built from the three flags, the try, catch and
 * finally sizes, then either the catch register byte or the catch variable name. SaveOperands
 * reads block sizes from label offsets inside the body, so the body must already be written when
 * it runs. Clone copies every field, copies the labels only when both are set, and copies the
 * body.
 */
#include "swf/ActionTry.h"

#include <utility>

#include "swf/Diagnostics.h"

namespace swf {

std::unique_ptr<Action> ActionTry::Clone() const {
  auto copy = std::make_unique<ActionTry>(Owner());
  copy->SetCatchInRegister(catchInRegister_);
  copy->SetFinally(finally_);
  copy->SetCatch(catch_);
  copy->SetTrySize(trySize_);
  copy->SetCatchSize(catchSize_);
  copy->SetFinallySize(finallySize_);
  if (catchName_) copy->SetCatchName(catchName_);
  copy->SetCatchRegister(catchRegister_);
  if (catchLabel_ && finallyLabel_) copy->SetBlockLabels(catchLabel_, finallyLabel_);
  CloneBodyInto(*copy);
  return copy;
}

void ActionTry::SaveOperands(Data& data, uint32_t bodySize) {
  // The stored sizes are the fallback, kept unless both labels are found in order.
  uint16_t sizes[3] = {trySize_, catchSize_, finallySize_};
  if (catchLabel_ && finallyLabel_) {
    // The body has just been written, so its labels hold offsets from the body's start.
    const Action* catchStart = FindActionLabel(Body(), catchLabel_);
    const Action* finallyStart = FindActionLabel(Body(), finallyLabel_);
    // Each missing label is reported on its own; the stored sizes are then kept.
    for (const auto& [label, name] : {std::pair{catchStart, catchLabel_},
                                      std::pair{finallyStart, finallyLabel_}}) {
      if (!label) {
        Diagnose("ERROR: couldn't find label \"%s\" in the list of actions.\n",
                     name);
      }
    }
    // Example: a 100-byte body with the catch label at 40 and the finally label at 70 gives sizes
    // 40, 30 and 30. A catch label placed after the finally label keeps the stored sizes.
    if (catchStart && finallyStart && catchStart->Offset() <= finallyStart->Offset()) {
      // Both offsets lie within the body, which is below 65535 bytes by now.
      sizes[0] = static_cast<uint16_t>(catchStart->Offset());
      sizes[1] = static_cast<uint16_t>(finallyStart->Offset() - catchStart->Offset());
      sizes[2] = static_cast<uint16_t>(bodySize - static_cast<uint32_t>(finallyStart->Offset()));
    }
  }

  // Any non-zero flag sets its bit.
  data.AppendByte(static_cast<uint8_t>((catchInRegister_ ? kCatchInRegister : 0) |
                                       (finally_ ? kHasFinally : 0) | (catch_ ? kHasCatch : 0)));
  for (uint16_t size : sizes) data.AppendU16(size);
  // Only one of the register or the name is written, chosen by the catch-in-register flag.
  if (catchInRegister_) {
    data.AppendByte(catchRegister_);
  } else {
    data.AppendCString(catchName_);
  }
}

void ActionTry::SetCatchName(const char* name) { StoreString(catchName_, name); }

// Both labels are set, or neither is. Clone and SaveOperands depend on this when they test the
// pair.
void ActionTry::SetBlockLabels(const char* catchLabel, const char* finallyLabel) {
  if (!catchLabel || !finallyLabel) {
    FreeBlockAndClear(catchLabel_);
    FreeBlockAndClear(finallyLabel_);
    return;
  }
  StoreString(catchLabel_, catchLabel);
  StoreString(finallyLabel_, finallyLabel);
}

}  // namespace swf
