// The base of the records whose body of records follows their operands: DefineFunction,
// DefineFunction2, With and Try.
#pragma once

#include <memory>
#include <utility>

#include "swf/Action.h"
#include "swf/Vectors.h"

namespace swf {

class ActionContainer : public Action {
 public:
  using Action::Action;

  Vectors* SubActions() final { return &body_; }
  const Vectors& Body() const { return body_; }
  // Appends a record to the body, which owns it from then on; returns it.
  Action* AddAction(std::unique_ptr<Action> action) { return Adopt(body_, std::move(action)); }

 protected:
  // Gives `copy` a clone of every record of the body, for Clone.
  void CloneBodyInto(ActionContainer& copy) const { copy.CloneList(body_, copy.body_); }

 private:
  Vectors body_;
};

}  // namespace swf
