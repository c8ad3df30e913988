// DefineFunction: a named function with parameter names and a body.
#pragma once

#include "swf/ActionContainer.h"
#include "swf/Vectors.h"

namespace swf {

// A function record whose operands are a name and a list of parameter names; the body lives in the
// ActionContainer base.
class ActionFunction : public ActionContainer {
 public:
  struct parameter_t : ItemBase {
    char* name = nullptr;
  };

  explicit ActionFunction(TagBase* owner) : ActionContainer(owner, kActionDefineFunction) {}

  std::unique_ptr<Action> Clone() const override;
  void SaveOperands(Data& data, uint32_t bodySize) override;

  void SetName(const char* name);
  const char* Name() const { return name_; }
  void AddParameter(const char* name);
  int32_t ParameterCount() const { return parameters_.Count(); }
  // `index` runs from 0 to ParameterCount() - 1.
  const char* Parameter(int32_t index) const {
    return parameters_.GetAs<parameter_t>(index)->name;
  }

 private:
  // Null until SetName is called.
  char* name_ = nullptr;
  Vectors parameters_;
};

}  // namespace swf
