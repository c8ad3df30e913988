// DefineFunction: a named function with parameter names and a body.
#pragma once

#include "swf/Action.h"
#include "swf/Vectors.h"

namespace swf {

class ActionFunction : public Action {
 public:
  struct parameter_t : ItemBase {
    char* name = nullptr;
  };

  explicit ActionFunction(TagBase* owner) : Action(owner, kActionDefineFunction) {}

  std::unique_ptr<Action> Clone() const override;
  Vectors* SubActions() override { return &body_; }
  void SaveOperands(Data& data, uint32_t bodySize) override;

  void SetName(const char* name);
  const char* Name() const { return name_; }
  void AddParameter(const char* name);
  int32_t ParameterCount() const { return parameters_.Count(); }
  const char* Parameter(int32_t index) const {
    return parameters_.GetAs<parameter_t>(index)->name;
  }
  // Appends a record to the body, which owns it from then on; returns it.
  Action* AddAction(std::unique_ptr<Action> action) { return Adopt(body_, std::move(action)); }

 private:
  char* name_ = nullptr;
  Vectors parameters_;
  Vectors body_;
};

}  // namespace swf
