// DefineFunction2: a function whose parameters may live in registers.
#pragma once

#include "swf/Action.h"
#include "swf/Vectors.h"

namespace swf {

class ActionFunction2 : public Action {
 public:
  struct parameter_t : ItemBase {
    uint8_t reg = 0;  // 0: the parameter is a named variable
    char* name = nullptr;
  };

  explicit ActionFunction2(TagBase* owner) : Action(owner, kActionDefineFunction2) {}

  std::unique_ptr<Action> Clone() const override;
  Vectors* SubActions() override { return &body_; }
  void SaveOperands(Data& data, uint32_t bodySize) override;

  void SetName(const char* name);
  const char* Name() const { return name_; }
  void SetRegisterCount(uint8_t count) { registerCount_ = count; }
  uint8_t RegisterCount() const { return registerCount_; }
  // The preload and suppress bits, as in the file.
  void SetFlags(uint16_t flags) { flags_ = flags; }
  uint16_t Flags() const { return flags_; }
  void AddParameter(uint8_t reg, const char* name);
  int32_t ParameterCount() const { return parameters_.Count(); }
  const parameter_t& Parameter(int32_t index) const {
    return *parameters_.GetAs<parameter_t>(index);
  }
  // Appends a record to the body, which owns it from then on; returns it.
  Action* AddAction(std::unique_ptr<Action> action) { return Adopt(body_, std::move(action)); }

 private:
  char* name_ = nullptr;
  uint8_t registerCount_ = 0;
  uint16_t flags_ = 0;
  Vectors parameters_;
  Vectors body_;
};

}  // namespace swf
