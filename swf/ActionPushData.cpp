/*
 * Holds a push record's values as typed items and writes each as its type byte followed by a
 * payload that depends on the type. The private Add creates and stores an item of a given type;
 * the public Add methods fill its payload, and Clone replays each stored value through the
 * matching public method, so the copy owns separate items.
 */
#include "swf/ActionPushData.h"

namespace swf {

std::unique_ptr<Action> ActionPushData::Clone() const {
  auto copy = std::make_unique<ActionPushData>(Owner());
  for (int32_t i = 0; i < ValueCount(); ++i) {
    const action_immediate_t& value = Value(i);
    switch (value.type) {
      case kString: copy->AddString(value.text); break;
      // A float is carried as its stored 32 bits and is never converted.
      case kFloat: copy->AddFloat32(value.payload[0]); break;
      case kNull: copy->AddNull(); break;
      case kUndefined: copy->AddUndefined(); break;
      case kRegister: copy->AddRegister(static_cast<uint8_t>(value.payload[0])); break;
      case kBoolean: copy->AddBoolean(static_cast<uint8_t>(value.payload[0])); break;
      // payload[1] holds the low word, so passing it as `low` restores the same word order in the
      // copy.
      case kDouble: copy->AddDouble(value.payload[1], value.payload[0]); break;
      case kInteger: copy->AddInteger(static_cast<int32_t>(value.payload[0])); break;
      // Both lookup forms go through AddLookup, so a kLookup16 value below 256 comes back as
      // kLookup8 in the copy.
      case kLookup8:
      case kLookup16: copy->AddLookup(static_cast<uint16_t>(value.payload[0])); break;
    }
  }
  return copy;
}

void ActionPushData::SaveOperands(Data& data, uint32_t) {
  for (int32_t i = 0; i < ValueCount(); ++i) {
    const action_immediate_t& value = Value(i);
    // The type byte comes first; the switch then writes the payload that this type carries, if
    // any.
    data.AppendByte(value.type);
    switch (value.type) {
      case kString: data.AppendCString(value.text); break;
      case kFloat:
      case kInteger: data.AppendU32(value.payload[0]); break;
      case kRegister:
      case kBoolean:
      case kLookup8: data.AppendByte(static_cast<uint8_t>(value.payload[0])); break;
      case kDouble:
        data.AppendU32(value.payload[0]);
        data.AppendU32(value.payload[1]);
        break;
      case kLookup16: data.AppendU16(static_cast<uint16_t>(value.payload[0])); break;
      default: break;  // null and undefined carry no payload
    }
  }
}

// Creates a value of `type` with a zeroed payload and no text, attaches it under `description` and
// stores it in values_. Callers fill the payload through the returned reference.
ActionPushData::action_immediate_t& ActionPushData::Add(uint8_t type, const char* description) {
  auto* value = AttachObject(new action_immediate_t, sizeof(action_immediate_t), description);
  value->type = type;
  values_.Set(-1, value);
  return *value;
}

void ActionPushData::AddString(const char* text) {
  // The copy is made first so that a failure leaves no half-built value behind.
  char* copy = StrDup(text);
  Add(kString, "ActionPushData::AddString() -- immediate data structure").text = copy;
}

void ActionPushData::AddFloat32(uint32_t bits) {
  Add(kFloat, "ActionPushData::AddDouble() -- immediate data structure").payload[0] = bits;
}

void ActionPushData::AddNull() { Add(kNull, "ActionPushData::AddNull() -- immediate data structure"); }

void ActionPushData::AddUndefined() {
  Add(kUndefined, "ActionPushData::AddUndefined() -- immediate data structure");
}

void ActionPushData::AddRegister(uint8_t reg) {
  Add(kRegister, "ActionPushData::AddRegister() -- immediate data structure").payload[0] = reg;
}

void ActionPushData::AddBoolean(uint8_t value) {
  Add(kBoolean, "ActionPushData::AddBoolean() -- immediate data structure").payload[0] =
      value ? 1 : 0;
}

void ActionPushData::AddDouble(uint32_t low, uint32_t high) {
  auto& value = Add(kDouble, "ActionPushData::AddDouble() -- immediate data structure");
  value.payload[0] = high;
  value.payload[1] = low;
}

void ActionPushData::AddInteger(int32_t value) {
  Add(kInteger, "ActionPushData::AddInteger() -- immediate data structure").payload[0] =
      static_cast<uint32_t>(value);
}

// For example, index 255 is written as type 8 with one byte, and 256 as type 9 with two bytes.
void ActionPushData::AddLookup(uint16_t index) {
  Add(index < 256 ? kLookup8 : kLookup16, "ActionPushData::AddLookup() -- immediate data structure")
      .payload[0] = index;
}

}  // namespace swf
