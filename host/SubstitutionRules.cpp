/*
 * Builds, once per proxy class, the list of its properties from its member table, and from the
 * rows of host/Events.def the table of events that lookups and checks use. SubstitutionRules::Add
 * checks each rule's values against its event's properties by name, kind and range, then stores
 * the rule under the event's dispatch id. RuleValueMatches later compares a value read from a
 * proxy with a rule value, taking integers to the property's width with Narrowed.
 */
#include "host/SubstitutionRules.h"

#include <deque>

#include "host/CDataProxyBackgroundColor.h"
#include "host/CDataProxyEditText.h"
#include "host/CDataProxyGetUrl.h"
#include "host/CDataProxyImage.h"
#include "host/CDataProxySound.h"
#include "host/CDataProxyString.h"
#include "host/CDataProxyText.h"
#include "host/tallis.h"

namespace {

// A proxy's properties as its member table declares them, with the names narrowed once
// (they are ASCII).
class ProxyProperties {
 public:
  explicit ProxyProperties(std::span<const platform::DispMember> members) {
    for (const platform::DispMember& m : members) {
      if (m.type == VT_EMPTY) continue;  // a method
      std::string& name = names_.emplace_back();
      for (const char16_t* c = m.name; *c; ++c) name.push_back(static_cast<char>(*c));
      if (name == "NeedSub") hasNeedSub_ = true;
      // list_ holds pointers into names_, which is why copying is deleted: a copy's list would
      // point at the source's strings.
      list_.push_back({name.c_str(), m.type});
    }
  }
  ProxyProperties(const ProxyProperties&) = delete;
  ProxyProperties& operator=(const ProxyProperties&) = delete;

  std::span<const EventProperty> List() const { return list_; }
  bool HasNeedSub() const { return hasNeedSub_; }

 private:
  std::deque<std::string> names_;  // grows without moving what the list points at
  std::vector<EventProperty> list_;
  bool hasNeedSub_ = false;
};

template <typename Proxy>
const ProxyProperties& PropertiesOf() {
  // Built on the first call and kept for the program's life, so the property spans that
  // TallisEvents stores stay valid.
  static const ProxyProperties kProperties(Proxy::Members());
  return kProperties;
}

// Integers are accepted in the signed and the unsigned range of the property's width, so a
// colour can be written 0xFF0000FF-style and a 16-bit flag word as 0..65535.
bool FitsType(int64_t value, VARTYPE type) {
  // VT_I4 allows -2147483648 to 4294967295, and any other type (VT_I2 or VT_BOOL) allows -32768 to
  // 65535; 0xFF0000FF, which is 4278190335, passes for VT_I4.
  if (type == VT_I4) return value >= INT32_MIN && value <= int64_t{UINT32_MAX};
  return value >= INT16_MIN && value <= int64_t{UINT16_MAX};
}

std::string CheckValues(const EventInfo& event, const RuleValues& values, const char* where) {
  for (const auto& [name, value] : values) {
    const EventProperty* property = FindProperty(event, name);
    if (!property) {
      return std::string(event.name) + ": unknown property \"" + name + "\"" + where;
    }
    const bool isText = std::holds_alternative<std::string>(value);
    // A boolean counts as a number here and is not range-checked, so it is accepted for any
    // property that is not a string.
    if (isText != (property->type == VT_BSTR)) {
      return std::string(event.name) + ": property \"" + name + "\" takes " +
             (property->type == VT_BSTR ? "a string" : "a number");
    }
    if (const auto* number = std::get_if<int64_t>(&value);
        number && !FitsType(*number, property->type)) {
      return std::string(event.name) + ": value " + std::to_string(*number) +
             " does not fit property \"" + name + "\"";
    }
  }
  return {};
}

}  // namespace

const EventProperty* FindProperty(const EventInfo& event, std::string_view name) {
  for (const EventProperty& p : event.properties) {
    if (name == p.name) return &p;
  }
  return nullptr;
}

int64_t Narrowed(int64_t value, VARTYPE type) {
  // Keeps the low bits and reads them as signed: 65535 for VT_I2 gives -1, and 4278190335 for
  // VT_I4 gives -16776961.
  if (type == VT_I4) return static_cast<int32_t>(static_cast<uint32_t>(value));
  return static_cast<int16_t>(static_cast<uint16_t>(value));
}

std::span<const EventInfo> TallisEvents() {
  static const EventInfo kEvents[] = {
#define TALLIS_EVENT(name, constant, id, proxy, hook)         \
  {#name, constant, PropertiesOf<CDataProxy##proxy>().List(), \
   PropertiesOf<CDataProxy##proxy>().HasNeedSub()},
#include "host/Events.def"
#undef TALLIS_EVENT
  };
  return kEvents;
}

const EventInfo* FindEvent(std::string_view name) {
  for (const EventInfo& e : TallisEvents()) {
    // Names are compared exactly, case included.
    if (name == e.name) return &e;
  }
  return nullptr;
}

const EventInfo* FindEvent(DISPID id) {
  for (const EventInfo& e : TallisEvents()) {
    if (e.id == id) return &e;
  }
  return nullptr;
}

std::string SubstitutionRules::Add(std::string_view event, Rule rule) {
  const EventInfo* info = FindEvent(event);
  if (!info) return "unknown event \"" + std::string(event) + "\"";
  // Match values are checked before set values, and the first problem is returned; a rejected rule
  // is not stored.
  std::string problem = CheckValues(*info, rule.match, "");
  if (problem.empty()) problem = CheckValues(*info, rule.set, " in \"set\"");
  if (!problem.empty()) return problem;
  rules_[info->id].push_back(std::move(rule));
  return {};
}

std::span<const Rule> SubstitutionRules::For(DISPID event) const {
  const auto it = rules_.find(event);
  if (it == rules_.end()) return {};
  // The span points into the event's vector, so it stays valid only until another rule is added
  // for the same event.
  return it->second;
}

bool SubstitutionRules::AnswersTexts() const {
  return !For(DISPID_ONSUBTEXT).empty() || !For(DISPID_ONSUBEDITTEXT).empty();
}

bool RuleValueMatches(const RuleValue& rule, VARTYPE type, const RuleValue& actual) {
  if (const auto* text = std::get_if<std::string>(&rule)) {
    const auto* value = std::get_if<std::string>(&actual);
    if (!value) return false;
    // Only a trailing star is special: "Ad*" matches "Advert", "*" matches any string, and an
    // empty rule string matches only an empty value.
    if (!text->empty() && text->back() == '*') {
      return std::string_view(*value).starts_with(
          std::string_view(*text).substr(0, text->size() - 1));
    }
    return *value == *text;
  }
  const auto* value = std::get_if<int64_t>(&actual);
  if (!value) return false;
  // A boolean rule tests for non-zero, so true matches 1 and -1 alike.
  if (const auto* flag = std::get_if<bool>(&rule)) return (*value != 0) == *flag;
  // The rule's integer is narrowed as the stored value was, so 65535 matches a VT_I2 property that
  // reads -1.
  return Narrowed(std::get<int64_t>(rule), type) == *value;
}
