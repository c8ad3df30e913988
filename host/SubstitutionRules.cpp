#include "host/SubstitutionRules.h"

#include "host/tallis.h"

namespace {

constexpr EventProperty kGetUrl[] = {{"Target", VT_BSTR}, {"Url", VT_BSTR}, {"NeedSub", VT_I4}};
constexpr EventProperty kString[] = {{"String", VT_BSTR}, {"NeedSub", VT_I4}};
constexpr EventProperty kText[] = {{"Text", VT_BSTR},  {"FontName", VT_BSTR}, {"Bold", VT_I4},
                                   {"Italic", VT_I4},  {"height", VT_I4},     {"Color", VT_I4},
                                   {"Alpha", VT_I4},   {"x", VT_I4},          {"y", VT_I4},
                                   {"Advance", VT_I4}, {"NeedSub", VT_I4}};
constexpr EventProperty kEditText[] = {
    {"Flags", VT_I2},   {"FontName", VT_BSTR}, {"FontChars", VT_BSTR}, {"Bold", VT_I4},
    {"Italic", VT_I4},  {"FontHeight", VT_I4}, {"MaxLength", VT_I4},   {"Color", VT_I4},
    {"Align", VT_I4},   {"LeftMargin", VT_I4}, {"RightMargin", VT_I4}, {"Indent", VT_I4},
    {"Leading", VT_I4}, {"VarName", VT_BSTR},  {"Text", VT_BSTR}};
constexpr EventProperty kImage[] = {{"id", VT_I2},      {"image", VT_BSTR}, {"Mask", VT_BSTR},
                                    {"Quality", VT_I4}, {"NeedSub", VT_I4}, {"noscale", VT_BOOL}};
constexpr EventProperty kBackgroundColor[] = {
    {"red", VT_I4}, {"green", VT_I4}, {"blue", VT_I4}, {"NeedSub", VT_BOOL}};
constexpr EventProperty kSound[] = {
    {"ExportName", VT_BSTR}, {"id", VT_I4}, {"Mp3File", VT_BSTR}, {"NeedSub", VT_BOOL}};

constexpr EventInfo kEvents[] = {
    {"OnSubActionGetUrl", DISPID_ONSUBACTIONGETURL, kGetUrl, true},
    {"OnSubActionGotoFrame", DISPID_ONSUBACTIONGOTOFRAME, kString, true},
    {"OnSubActionSetTarget", DISPID_ONSUBACTIONSETTARGET, kString, true},
    {"OnSubActionString", DISPID_ONSUBACTIONSTRING, kString, true},
    {"OnSubActionFunctionName", DISPID_ONSUBACTIONFUNCTIONNAME, kString, true},
    {"OnSubActionParameterName", DISPID_ONSUBACTIONPARAMETERNAME, kString, true},
    {"OnBeforeSubText", DISPID_ONBEFORESUBTEXT, kString, true},
    {"OnSubText", DISPID_ONSUBTEXT, kText, true},
    {"OnSubEditText", DISPID_ONSUBEDITTEXT, kEditText, false},
    {"OnSubImage", DISPID_ONSUBIMAGE, kImage, true},
    {"OnSubClipName", DISPID_ONSUBCLIPNAME, kString, true},
    {"OnSubFrameLabel", DISPID_ONSUBFRAMELABEL, kString, true},
    {"OnSubBackgroundColor", DISPID_ONSUBBACKGROUNDCOLOR, kBackgroundColor, true},
    {"OnSubSound", DISPID_ONSUBSOUND, kSound, true},
};

// Integers are accepted in the signed and the unsigned range of the property's width, so a
// colour can be written 0xFF0000FF-style and a 16-bit flag word as 0..65535.
bool FitsType(int64_t value, VARTYPE type) {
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
  if (type == VT_I4) return static_cast<int32_t>(static_cast<uint32_t>(value));
  return static_cast<int16_t>(static_cast<uint16_t>(value));
}

std::span<const EventInfo> TallisEvents() { return kEvents; }

const EventInfo* FindEvent(std::string_view name) {
  for (const EventInfo& e : kEvents) {
    if (name == e.name) return &e;
  }
  return nullptr;
}

const EventInfo* FindEvent(DISPID id) {
  for (const EventInfo& e : kEvents) {
    if (e.id == id) return &e;
  }
  return nullptr;
}

std::string SubstitutionRules::Add(std::string_view event, Rule rule) {
  const EventInfo* info = FindEvent(event);
  if (!info) return "unknown event \"" + std::string(event) + "\"";
  std::string problem = CheckValues(*info, rule.match, "");
  if (problem.empty()) problem = CheckValues(*info, rule.set, " in \"set\"");
  if (!problem.empty()) return problem;
  rules_[info->id].push_back(std::move(rule));
  return {};
}

std::span<const Rule> SubstitutionRules::For(DISPID event) const {
  const auto it = rules_.find(event);
  if (it == rules_.end()) return {};
  return it->second;
}

bool SubstitutionRules::AnswersTexts() const {
  return !For(DISPID_ONSUBTEXT).empty() || !For(DISPID_ONSUBEDITTEXT).empty();
}

bool RuleValueMatches(const RuleValue& rule, VARTYPE type, const RuleValue& actual) {
  if (const auto* text = std::get_if<std::string>(&rule)) {
    const auto* value = std::get_if<std::string>(&actual);
    if (!value) return false;
    if (!text->empty() && text->back() == '*') {
      return std::string_view(*value).starts_with(
          std::string_view(*text).substr(0, text->size() - 1));
    }
    return *value == *text;
  }
  const auto* value = std::get_if<int64_t>(&actual);
  if (!value) return false;
  if (const auto* flag = std::get_if<bool>(&rule)) return (*value != 0) == *flag;
  return Narrowed(std::get<int64_t>(rule), type) == *value;
}
