// Push: a run of values pushed on the stack.
#pragma once

#include "swf/Action.h"
#include "swf/Vectors.h"

namespace swf {

class ActionPushData : public Action {
 public:
  // Value types as written in the file.
  enum Type : uint8_t {
    kString = 0,
    kFloat = 1,
    kNull = 2,
    kUndefined = 3,
    kRegister = 4,
    kBoolean = 5,
    kDouble = 6,
    kInteger = 7,
    kLookup8 = 8,   // constant-pool index below 256
    kLookup16 = 9,  // constant-pool index of 256 or more
  };

  struct action_immediate_t : ItemBase {
    uint8_t type = kNull;
    char* text = nullptr;  // kString
    // One word for most types; a double keeps its two words in file order (high word
    // first), so its bytes are written back exactly as read.
    uint32_t payload[2] = {};
  };

  explicit ActionPushData(TagBase* owner) : Action(owner, kActionPush) {}

  std::unique_ptr<Action> Clone() const override;
  void SaveOperands(Data& data, uint32_t bodySize) override;

  void AddString(const char* text);
  void AddFloat32(uint32_t bits);
  void AddNull();
  void AddUndefined();
  void AddRegister(uint8_t reg);
  void AddBoolean(uint8_t value);  // any non-zero value is stored as 1
  // The halves of an IEEE double: `low` is the word the file holds last, `high` the first.
  void AddDouble(uint32_t low, uint32_t high);
  void AddInteger(int32_t value);
  // The smallest form that holds the index, whatever form it was read in.
  void AddLookup(uint16_t index);

  int32_t ValueCount() const { return values_.Count(); }
  const action_immediate_t& Value(int32_t index) const {
    return *values_.GetAs<action_immediate_t>(index);
  }

 private:
  action_immediate_t& Add(uint8_t type, const char* description);

  Vectors values_;
};

}  // namespace swf
