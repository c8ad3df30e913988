// Jump and If: a branch to a label of the same list.
#pragma once

#include "swf/Action.h"

namespace swf {

// The distance is resolved from the label when the list is written. A missing label is
// reported and the distance written as 0; a label out of 16-bit reach fails the save.
class ActionBranch : public Action {
 public:
  // `code` is kActionJump or kActionIf.
  ActionBranch(TagBase* owner, int code, const char* label = nullptr);

  std::unique_ptr<Action> Clone() const override;
  void SaveOperands(Data& data, uint32_t bodySize) override;
  void FixUp(Vectors& list, Data& data) override;

  void SetLabel(const char* label);
  const char* Label() const { return label_; }

 private:
  char* label_ = nullptr;
};

}  // namespace swf
