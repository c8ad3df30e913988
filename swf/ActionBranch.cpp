#include "swf/ActionBranch.h"

#include "swf/Diagnostics.h"
#include "swf/Errors.h"

namespace swf {
namespace {

// Code, 16-bit length and 16-bit distance: distances count from the end of the record.
constexpr int64_t kBranchRecordSize = 5;

}  // namespace

ActionBranch::ActionBranch(TagBase* owner, int code, const char* label) : Action(owner, code) {
  if (label) SetLabel(label);
}

std::unique_ptr<Action> ActionBranch::Clone() const {
  auto copy = std::make_unique<ActionBranch>(Owner(), Code());
  if (label_) copy->SetLabel(label_);
  return copy;
}

void ActionBranch::SaveOperands(Data& data, uint32_t) { data.AppendU16(0); }

void ActionBranch::FixUp(Vectors& list, Data& data) {
  const char* name = label_ ? label_ : "";
  const Action* target = FindActionLabel(list, label_);
  if (!target) {
    Diagnose("ERROR: couldn't find label \"%s\" in the list of actions.\n", name);
    return;
  }
  const int64_t distance = int64_t{target->Offset()} - Offset() - kBranchRecordSize;
  if (distance < INT16_MIN || distance > INT16_MAX) {
    Diagnose("ERROR: label \"%s\" is out of bounds.\n", name);
    // A distance of 0 would let the script fall through the branch: a saved movie that
    // runs differently, reported as a success.
    Raise(kErrCorrupted, Detail("a branch to label \"%s\" is out of 16-bit reach", name));
  }
  data.PatchU16(static_cast<uint32_t>(Offset()) + 3, static_cast<uint16_t>(distance));
}

void ActionBranch::SetLabel(const char* label) { StoreString(label_, label); }

}  // namespace swf
