/*
 * Keeps the operands of a record the model does not interpret as a block of raw bytes and writes
 * them back unchanged; the record code stays in the base.
 */
#include "swf/ActionUnknown.h"

#include <cstring>

#include "swf/Errors.h"

namespace swf {

std::unique_ptr<Action> ActionUnknown::Clone() const {
  auto copy = std::make_unique<ActionUnknown>(Owner(), Code());
  if (rawSize_ > 0) copy->SetRawOperands(RawOperands());
  return copy;
}

void ActionUnknown::SaveOperands(Data& data, uint32_t) {
  if (rawSize_ > 0) data.AppendBytes(raw_, static_cast<size_t>(rawSize_));
}

void ActionUnknown::SetRawOperands(std::span<const uint8_t> operands) {
  // rawSize_ is an int32_t, so a larger span cannot be recorded.
  if (operands.size() > INT32_MAX) Raise(kErrOutOfMemory);
  uint8_t* copy = nullptr;
  if (!operands.empty()) {
    copy = static_cast<uint8_t*>(AllocateBlock(operands.size(), "raw action operands"));
    std::memcpy(copy, operands.data(), operands.size());
  }
  // The new block is filled before the old one is freed, so passing this record's own
  // RawOperands() keeps its bytes intact. An empty span leaves raw_ null and the size 0.
  FreeBlock(raw_);
  raw_ = copy;
  rawSize_ = static_cast<int32_t>(operands.size());
}

}  // namespace swf
