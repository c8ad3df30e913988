/*
 * Writes ActionScript action records and lists, and answers name, version and label queries about
 * them. Names and minimum versions come from a 256-entry table built from Actions.def.
 * SaveActionList writes each record with its offset set and appends the End byte. It then installs
 * a thread-local ActionLabelIndex for the list while every record's FixUp runs, so FindActionLabel
 * answers from the index instead of scanning. Save builds the body and operands in separate
 * buffers, so their 16-bit sizes can be checked before anything is appended.
 */
#include "swf/Action.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <utility>
#include <string>

#include "swf/ActionLabel.h"
#include "swf/Diagnostics.h"
#include "swf/Errors.h"
#include "swf/Vectors.h"

namespace swf {
namespace {

// Operands and nested bodies must stay below this to fit their 16-bit size fields.
constexpr uint32_t kLengthLimit = 0xFFFF;

struct CodeInfo {
  const char* name = nullptr;
  uint8_t version = 0;
};

// Codes missing from Actions.def keep a null name and version 0, and ActionName reports them as
// Unknown.
constexpr std::array<CodeInfo, 256> MakeCodeTable() {
  std::array<CodeInfo, 256> table{};
#define TALLIS_ACTION(name, code, version) table[code] = {#name, version};
#include "swf/Actions.def"
#undef TALLIS_ACTION
  return table;
}

constexpr std::array<CodeInfo, 256> kCodes = MakeCodeTable();

// Only A to Z change, so case folding is the same in every locale and bytes above 127 compare
// exactly.
char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string Folded(const char* text) {
  std::string folded(text);
  for (char& c : folded) c = AsciiLower(c);
  return folded;
}

// The index FindActionLabel uses for the list whose branches are being fixed up.
thread_local const ActionLabelIndex* t_fixUpIndex = nullptr;

bool EqualIgnoringCase(const char* a, const char* b) {
  for (; *a && *b; ++a, ++b) {
    if (AsciiLower(*a) != AsciiLower(*b)) return false;
  }
  // The strings are equal only if both end together, so "loop" and "Loop2" differ.
  return *a == *b;
}

}  // namespace

const char* ActionName(int code) {
  // Labels are checked first, because -2 would fail the range check.
  if (code == kActionLabel) return "Label";
  if (code < 0 || code > 255 || !kCodes[code].name) return "Unknown";
  return kCodes[code].name;
}

uint8_t ActionMinimumVersion(int code) {
  if (code == kActionLabel) return 1;
  if (code < 0 || code > 255) return 0;
  return kCodes[code].version;
}

Action::Action(TagBase* owner, int code)
    : code_(code), owner_(owner), minimumVersion_(ActionMinimumVersion(code)) {
  assert(code == kActionLabel || (code >= 0 && code <= 255));
}

std::unique_ptr<Action> Action::Clone() const { return std::make_unique<Action>(owner_, code_); }

void Action::SaveOperands(Data&, uint32_t) {}

void Action::FixUp(Vectors&, Data&) {}

void Action::Save(Data& data) {
  if (IsLabel()) return;
  // Codes below 0x80 are a single byte, so code 0x07 writes just 07.
  if (code_ < kActionFirstWithLength) {
    data.AppendByte(static_cast<uint8_t>(code_));
    return;
  }

  // Body and operands are built apart first: their sizes go in front of them, and a
  // record that cannot be written must leave `data` untouched.
  Data body;
  Vectors* list = SubActions();
  if (list) {
    SaveActionList(*list, body);
    // SaveActionList ends every list with the End byte 0, and the nested body drops it.
    body.DropLastByte();  // a nested body has no End byte of its own
    // Sizes of 65535 or more fail, so 65534 bytes is the largest body written.
    if (body.ByteSize() >= kLengthLimit) {
      Diagnose("ERROR: too many nested instructions; length overflow.\n");
      Raise(kErrCorrupted, Detail("action 0x%02X: its body of %zu bytes is too long",
                                  static_cast<unsigned>(code_), size_t{body.ByteSize()}));
    }
  }
  Data operands;
  // The body is written first so that SaveOperands can be given its size.
  SaveOperands(operands, list ? body.ByteSize() : 0);
  if (operands.ByteSize() >= kLengthLimit) {
    Diagnose("ERROR: too many operands in action 0x%02X; length overflow.\n",
                 static_cast<unsigned>(code_));
    Raise(kErrCorrupted, Detail("action 0x%02X: its operands are too long",
                                static_cast<unsigned>(code_)));
  }

  data.AppendByte(static_cast<uint8_t>(code_));
  data.AppendU16(static_cast<uint16_t>(operands.ByteSize()));
  data.AppendData(operands);
  if (list) data.AppendData(body);
}

void Action::StoreString(char*& slot, const char* text) {
  ReplaceString(slot, text ? text : "");
}

// The record leaves the unique_ptr for this record's manager, which then owns it, and Set with -1
// appends it to the list.
Action* Action::Adopt(Vectors& list, std::unique_ptr<Action> action) {
  assert(action && !action->Record());
  Action* raw = AttachObject(action.release(), sizeof(Action), "nested action");
  list.Set(-1, raw);
  return raw;
}

void Action::CloneList(const Vectors& from, Vectors& to) {
  for (int32_t i = 0; i < from.Count(); ++i) {
    if (const auto* record = from.GetAs<Action>(i)) Adopt(to, record->Clone());
  }
}

void SaveActionList(Vectors& list, Data& data) {
  for (int32_t i = 0; i < list.Count(); ++i) {
    Action* record = list.GetAs<Action>(i);
    if (!record) continue;
    // A label takes the offset of the record after it, or of the End byte.
    record->SetPosition(static_cast<int32_t>(data.ByteSize()), i);
    record->Save(data);
  }
  data.AppendByte(0);
  // Every branch looks its label up: an index keeps that linear in the list's length.
  const ActionLabelIndex index(list);
  // The previous index is restored on return or throw, so a nested call on this thread leaves the
  // outer list's index in force.
  const ActionLabelIndex* outer = std::exchange(t_fixUpIndex, &index);
  struct Restore {
    const ActionLabelIndex* previous;
    ~Restore() { t_fixUpIndex = previous; }
  } restore{outer};
  // Fix-ups run only after all records and the End byte are in `data`, so a branch to a later
  // label finds that label's offset.
  for (int32_t i = 0; i < list.Count(); ++i) {
    if (Action* record = list.GetAs<Action>(i)) record->FixUp(list, data);
  }
}

uint8_t ActionListVersion(const Vectors& list) {
  uint8_t version = 1;
  for (int32_t i = 0; i < list.Count(); ++i) {
    Action* record = list.GetAs<Action>(i);
    if (!record) continue;
    // Only codes of 0x80 and above can carry a nested body.
    if (record->Code() >= kActionFirstWithLength) {
      if (const Vectors* body = record->SubActions()) {
        version = std::max(version, ActionListVersion(*body));
      }
    }
    version = std::max(version, record->MinimumVersion());
  }
  return version;
}

Action* FindActionLabel(const Vectors& list, const char* name) {
  if (!name) return nullptr;
  // The index serves only the list it was built for, compared by address; any other list is
  // scanned.
  if (t_fixUpIndex && &t_fixUpIndex->List() == &list) return t_fixUpIndex->Find(name);
  // Scanning from the end returns the last matching label, the same one the index keeps.
  for (int32_t i = list.Count() - 1; i >= 0; --i) {
    auto* label = dynamic_cast<ActionLabel*>(list.GetAs<Action>(i));
    if (label && label->Label() && EqualIgnoringCase(label->Label(), name)) return label;
  }
  return nullptr;
}

ActionLabelIndex::ActionLabelIndex(const Vectors& list) : list_(list) {
  for (int32_t i = 0; i < list.Count(); ++i) {
    auto* label = dynamic_cast<ActionLabel*>(list.GetAs<Action>(i));
    if (label && label->Label()) labels_[Folded(label->Label())] = label;  // the last wins
  }
}

Action* ActionLabelIndex::Find(const char* name) const {
  if (!name) return nullptr;
  // Folding the query the same way the keys were folded gives the same case-blind match as
  // EqualIgnoringCase.
  const auto it = labels_.find(Folded(name));
  return it == labels_.end() ? nullptr : it->second;
}

}  // namespace swf
