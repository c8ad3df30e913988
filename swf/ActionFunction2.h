// DefineFunction2: a function whose parameters may live in registers.
#pragma once

#include "swf/ActionContainer.h"
#include "swf/Vectors.h"

namespace swf {

class ActionFunction2 : public ActionContainer {
 public:
  struct parameter_t : ItemBase {
    uint8_t reg = 0;  // 0: the parameter is a named variable
    char* name = nullptr;
  };

  explicit ActionFunction2(TagBase* owner) : ActionContainer(owner, kActionDefineFunction2) {}

  std::unique_ptr<Action> Clone() const override;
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

 private:
  char* name_ = nullptr;
  uint8_t registerCount_ = 0;
  uint16_t flags_ = 0;
  Vectors parameters_;
};

}  // namespace swf
