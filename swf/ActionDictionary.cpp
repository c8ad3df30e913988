/*
 * Writes a constant pool as a 16-bit count followed by each string as a null-terminated string, in
 * index order; Clone rebuilds the pool string by string, so the copy holds its own strings.
 */
#include "swf/ActionDictionary.h"

namespace swf {

std::unique_ptr<Action> ActionDictionary::Clone() const {
  auto copy = std::make_unique<ActionDictionary>(Owner());
  for (int32_t i = 0; i < StringCount(); ++i) copy->AddPoolString(PoolString(i));
  return copy;
}

void ActionDictionary::SaveOperands(Data& data, uint32_t) {
  data.AppendU16(static_cast<uint16_t>(StringCount()));
  for (int32_t i = 0; i < StringCount(); ++i) data.AppendCString(PoolString(i));
}

void ActionDictionary::AddPoolString(const char* text) {
  auto* item = AttachObject(new string_t, sizeof(string_t), "string_t");
  item->text = StrDup(text);
  strings_.Set(-1, item);
}

}  // namespace swf
