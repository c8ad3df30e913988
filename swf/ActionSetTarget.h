// SetTarget: the timeline that later actions address.
#pragma once

#include "swf/Action.h"

namespace swf {

class ActionSetTarget : public Action {
 public:
  explicit ActionSetTarget(TagBase* owner) : Action(owner, kActionSetTarget) {}

  std::unique_ptr<Action> Clone() const override;
  void SaveOperands(Data& data, uint32_t bodySize) override;

  void SetTarget(const char* target);
  const char* Target() const { return target_; }

 private:
  char* target_ = nullptr;
};

}  // namespace swf
