// With: runs its body with an object pushed on the scope chain.
#pragma once

#include "swf/ActionContainer.h"

namespace swf {

class ActionWith : public ActionContainer {
 public:
  explicit ActionWith(TagBase* owner) : ActionContainer(owner, kActionWith) {}

  std::unique_ptr<Action> Clone() const override;
  void SaveOperands(Data& data, uint32_t bodySize) override;
};

}  // namespace swf
