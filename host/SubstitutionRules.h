// Declarative answers to the substitution events, in the events' own vocabulary: for each
// event name, rules that match proxy properties and say which ones to set.
#pragma once

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "platform/Automation.h"

struct EventProperty {
  const char* name;
  VARTYPE type;  // VT_BSTR, VT_I4, VT_I2 or VT_BOOL
};

struct EventInfo {
  const char* name;
  DISPID id;
  std::span<const EventProperty> properties;  // in dispatch-id order
  bool hasNeedSub;
};

// The events of host/Events.def, each with its proxy's properties as the proxy's member
// table declares them.
std::span<const EventInfo> TallisEvents();
const EventInfo* FindEvent(std::string_view name);
const EventInfo* FindEvent(DISPID id);
// The property of `event` with this name, or null.
const EventProperty* FindProperty(const EventInfo& event, std::string_view name);
// An integer taken to the property's width (VT_I4 or VT_I2), as the proxy stores it.
int64_t Narrowed(int64_t value, VARTYPE type);

using RuleValue = std::variant<std::string, int64_t, bool>;
using RuleValues = std::vector<std::pair<std::string, RuleValue>>;

struct Rule {
  // Every property named must equal the proxy's value; a string ending in '*' matches any
  // value that starts with what precedes the star. None: the rule matches every event.
  RuleValues match;
  // Put on the proxy of the first matching rule, after NeedSub was set to 1.
  RuleValues set;
};

class SubstitutionRules {
 public:
  // Accepts the rule for `event` and returns an empty string, or returns a message naming the
  // unknown event, the unknown property or the value that does not fit its property.
  std::string Add(std::string_view event, Rule rule);

  // The rules of an event in the order they were added.
  std::span<const Rule> For(DISPID event) const;
  // True when some rule answers OnSubText or OnSubEditText, which then must be asked for.
  bool AnswersTexts() const;
  bool Empty() const { return rules_.empty(); }

 private:
  std::map<DISPID, std::vector<Rule>> rules_;
};

// True when a proxy value (as read) equals a rule value under the property's type.
bool RuleValueMatches(const RuleValue& rule, VARTYPE type, const RuleValue& actual);
