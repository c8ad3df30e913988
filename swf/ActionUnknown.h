// Any record of code 0x80 or above that the model does not take apart: kept as raw bytes.
#pragma once

#include <span>

#include "swf/Action.h"

namespace swf {

class ActionUnknown : public Action {
 public:
  ActionUnknown(TagBase* owner, int code) : Action(owner, code) {}

  std::unique_ptr<Action> Clone() const override;
  void SaveOperands(Data& data, uint32_t bodySize) override;

  // Keeps a copy of the operand bytes, written back unchanged.
  void SetRawOperands(std::span<const uint8_t> operands);
  std::span<const uint8_t> RawOperands() const {
    return {raw_, static_cast<size_t>(rawSize_)};
  }

 private:
  int32_t rawSize_ = 0;
  uint8_t* raw_ = nullptr;  // block of this record; null when there are none
};

}  // namespace swf
