// With: runs its body with an object pushed on the scope chain.
#pragma once

#include "swf/Action.h"
#include "swf/Vectors.h"

namespace swf {

class ActionWith : public Action {
 public:
  explicit ActionWith(TagBase* owner) : Action(owner, kActionWith) {}

  std::unique_ptr<Action> Clone() const override;
  Vectors* SubActions() override { return &body_; }
  void SaveOperands(Data& data, uint32_t bodySize) override;

  // Appends a record to the body, which owns it from then on; returns it.
  Action* AddAction(std::unique_ptr<Action> action) { return Adopt(body_, std::move(action)); }

 private:
  Vectors body_;
};

}  // namespace swf
