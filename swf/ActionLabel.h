// A position in an action list that branches and try records refer to by name.
#pragma once

#include "swf/Action.h"

namespace swf {

// Writes no bytes at all; while a list is written it takes the offset of the next record.
class ActionLabel : public Action {
 public:
  explicit ActionLabel(TagBase* owner, const char* label = nullptr);

  std::unique_ptr<Action> Clone() const override;

  void SetLabel(const char* label);
  const char* Label() const { return label_; }  // null until set

 private:
  char* label_ = nullptr;
};

}  // namespace swf
