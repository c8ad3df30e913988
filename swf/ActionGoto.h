// GoToLabel: goes to a frame by its label.
#pragma once

#include "swf/Action.h"

namespace swf {

class ActionGoto : public Action {
 public:
  explicit ActionGoto(TagBase* owner, int code = kActionGoToLabel);

  std::unique_ptr<Action> Clone() const override;
  void SaveOperands(Data& data, uint32_t bodySize) override;

  void SetLabel(const char* label);
  const char* Label() const { return label_; }

 private:
  char* label_ = nullptr;
};

}  // namespace swf
