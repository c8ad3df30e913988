// ConstantPool: the strings that later pushes refer to by index.
#pragma once

#include "swf/Action.h"
#include "swf/Vectors.h"

namespace swf {

// Written whole with a 16-bit count, however many strings it holds; a pool too large for
// the record's 16-bit length fails the save (see Action::Save).
class ActionDictionary : public Action {
 public:
  struct string_t : ItemBase {
    char* text = nullptr;
  };

  explicit ActionDictionary(TagBase* owner) : Action(owner, kActionConstantPool) {}

  std::unique_ptr<Action> Clone() const override;
  void SaveOperands(Data& data, uint32_t bodySize) override;

  void AddPoolString(const char* text);
  int32_t StringCount() const { return strings_.Count(); }
  const char* PoolString(int32_t index) const { return strings_.GetAs<string_t>(index)->text; }

 private:
  Vectors strings_;
};

}  // namespace swf
