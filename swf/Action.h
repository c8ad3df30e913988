// Action records: ActionScript byte code held as one object per record, so that records can
// change size between reading and writing. Branches refer to labels by name; lengths, body
// sizes and branch distances are recomputed whenever a list is written.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

#include "swf/Data.h"
#include "swf/MemoryManager.h"

namespace swf {

class TagBase;
class Vectors;

enum ActionCode : int {
#define TALLIS_ACTION(name, code, version) kAction##name = code,
#include "swf/Actions.def"
#undef TALLIS_ACTION
  // Not a code of the format: a label marks a position in a list and writes nothing.
  kActionLabel = -2,
};

// Codes from this one on are followed by a 16-bit operand length and their operands; the
// codes below it are a single byte.
inline constexpr int kActionFirstWithLength = 0x80;

// "Label" for labels, "Unknown" for codes without a name.
const char* ActionName(int code);
// The SWF version a movie needs for the code; 0 for codes that raise nothing, 1 for labels.
uint8_t ActionMinimumVersion(int code);

// A record without operands, and the base of every other record. Each record owns the
// strings, items and nested records it allocates through its own manager.
class Action : public ItemBase, public MemoryManager {
 public:
  // `code` is 0..255, or kActionLabel; `owner` is the timeline the record was read in.
  Action(TagBase* owner, int code);
  ~Action() override = default;

  // Deep copy on the heap, owned by the caller until it is attached somewhere.
  virtual std::unique_ptr<Action> Clone() const;
  // The nested list of function, with and try records; null for the others.
  virtual Vectors* SubActions() { return nullptr; }
  // Appends the operand bytes; `bodySize` is the byte size of the nested body, already
  // written (0 without one).
  virtual void SaveOperands(Data& data, uint32_t bodySize);
  // Runs once the whole `list` has been written into `data`, for patching.
  virtual void FixUp(Vectors& list, Data& data);

  // Writes the record: code, 16-bit operand length, operands, nested body. Labels write
  // nothing. Throws error 6 (movie corrupted), leaving `data` as it was, when the operands
  // or the nested body reach 65535 bytes, the limit kept for the 16-bit size fields.
  void Save(Data& data);

  int Code() const { return code_; }
  bool IsLabel() const { return code_ == kActionLabel; }
  TagBase* Owner() const { return owner_; }
  uint8_t MinimumVersion() const { return minimumVersion_; }
  // Position of the record in the buffer and the list it was last written into.
  int32_t Offset() const { return offset_; }
  int32_t Index() const { return index_; }
  void SetPosition(int32_t offset, int32_t index) { offset_ = offset, index_ = index; }

 protected:
  // Replaces `*slot` with a copy of `text` in this record's manager; null stores "".
  void StoreString(char*& slot, const char* text);
  // Gives `action` to this record's manager and appends it to `list`.
  Action* Adopt(Vectors& list, std::unique_ptr<Action> action);
  // Appends a clone of every record of `from` to `to`, owned by this record.
  void CloneList(const Vectors& from, Vectors& to);

 private:
  int32_t code_;
  int32_t offset_ = 0;
  int32_t index_ = 0;
  TagBase* owner_;
  uint8_t minimumVersion_;
};

// Writes `list` as a tag body: every record, the End byte 0, then the branch fix-ups.
// Throws error 6 when a record cannot be written (see Action::Save).
void SaveActionList(Vectors& list, Data& data);
// The highest version any record of the list (nested lists included) needs; at least 1.
uint8_t ActionListVersion(const Vectors& list);
// The last label of the list with this name, compared without regard to ASCII case; null
// when there is none or `name` is null. Inside the fix-ups of SaveActionList the list's
// labels are looked up through an index rather than scanned.
Action* FindActionLabel(const Vectors& list, const char* name);

// The labels of one list by name, for looking up many names while the list does not
// change: Find answers as FindActionLabel does, in constant time.
class ActionLabelIndex {
 public:
  explicit ActionLabelIndex(const Vectors& list);
  const Vectors& List() const { return list_; }
  Action* Find(const char* name) const;

 private:
  const Vectors& list_;
  std::unordered_map<std::string, Action*> labels_;  // ASCII-lower-cased name
};

}  // namespace swf
