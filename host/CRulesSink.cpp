/*
 * Turns each fired event into a record of the proxy's properties and answers it from the
 * substitution rules. OnEvent reads the event's declared properties through the proxy's own
 * GetIDsOfNames and Invoke, as a late-bound host would. It then applies the first rule whose match
 * list agrees and hands the record to the listener. Values are carried as RuleValue (a UTF-8
 * string, 64-bit integer or bool) and are turned back into the proxy's variant types when written.
 */
#include "host/CRulesSink.h"

#include <new>
#include <optional>

#include "platform/ComPtr.h"
#include "platform/Encoding.h"

namespace {

std::optional<DISPID> IdOf(IDispatch* proxy, const char* name) {
  std::u16string wide(name, name + std::char_traits<char>::length(name));  // ASCII names
  LPOLESTR names[] = {platform::AsOle(wide.data())};
  DISPID id = DISPID_UNKNOWN;
  // A name the proxy does not know gives nullopt, so the caller skips that property instead of
  // failing the event.
  if (FAILED(proxy->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id))) {
    return std::nullopt;
  }
  return id;
}

std::optional<RuleValue> GetProperty(IDispatch* proxy, const char* name) {
  const auto id = IdOf(proxy, name);
  if (!id) return std::nullopt;
  DISPPARAMS none{nullptr, nullptr, 0, 0};
  platform::Variant value;
  if (FAILED(proxy->Invoke(*id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYGET, &none,
                           value.Ptr(), nullptr, nullptr))) {
    return std::nullopt;
  }
  const VARIANT& v = value.Get();
  // VT_BOOL is recorded as an integer, 0 or -1. A variant of any type other than these four is
  // left out of the record.
  switch (v.vt) {
    case VT_BSTR:
      return platform::Utf16ToUtf8(platform::Utf16View(v.bstrVal));
    case VT_I4:
      return int64_t{v.lVal};
    case VT_I2:
      return int64_t{v.iVal};
    case VT_BOOL:
      return int64_t{v.boolVal};
    default:
      return std::nullopt;
  }
}

HRESULT PutProperty(IDispatch* proxy, const char* name, VARTYPE type, const RuleValue& value) {
  const auto id = IdOf(proxy, name);
  if (!id) return DISP_E_UNKNOWNNAME;
  platform::Variant arg;
  VARIANT* v = arg.Ptr();
  // For strings and bools the value's own type decides the variant; for numbers, `type` taken from
  // the event's property table picks 32 or 16 bits.
  if (const auto* text = std::get_if<std::string>(&value)) {
    const auto wide = platform::Utf8ToUtf16(*text);
    if (!wide) return DISP_E_TYPEMISMATCH;
    v->bstrVal = SysAllocStringLen(platform::AsOle(wide->data()), static_cast<UINT>(wide->size()));
    if (!v->bstrVal) return E_OUTOFMEMORY;
    v->vt = VT_BSTR;
  } else if (const auto* flag = std::get_if<bool>(&value)) {
    v->vt = VT_BOOL;
    v->boolVal = *flag ? VARIANT_TRUE : VARIANT_FALSE;
  } else if (type == VT_I4) {
    v->vt = VT_I4;
    v->lVal = static_cast<LONG>(Narrowed(std::get<int64_t>(value), VT_I4));
  } else {
    // 16-bit properties take 0..65535 as their bit pattern.
    v->vt = VT_I2;
    v->iVal = static_cast<SHORT>(Narrowed(std::get<int64_t>(value), VT_I2));
  }
  DISPID named = DISPID_PROPERTYPUT;
  // The single argument is named DISPID_PROPERTYPUT, as IDispatch requires for a property put.
  DISPPARAMS params{v, &named, 1, 1};
  return proxy->Invoke(*id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYPUT, &params, nullptr,
                       nullptr, nullptr);
}

VARTYPE TypeOf(const EventInfo& event, const std::string& name) {
  const EventProperty* property = FindProperty(event, name);
  return property ? property->type : static_cast<VARTYPE>(VT_EMPTY);
}

// Every name in the rule's match list must be present in the record and must agree with it; an
// empty match list matches any event.
bool Matches(const Rule& rule, const EventInfo& event, const EventRecord& seen) {
  for (const auto& [name, wanted] : rule.match) {
    bool found = false;
    for (const auto& [property, actual] : seen.properties) {
      if (property == name) {
        found = RuleValueMatches(wanted, TypeOf(event, name), actual);
        break;
      }
    }
    if (!found) return false;
  }
  return true;
}

}  // namespace

HRESULT CRulesSink::CreateInstance(const SubstitutionRules& rules, Listener listener,
                                   IDispatch** out) {
  if (!out) return E_POINTER;
  *out = new (std::nothrow) CRulesSink(rules, std::move(listener));
  return *out ? S_OK : E_OUTOFMEMORY;
}

HRESULT CRulesSink::OnEvent(const EventInfo& event, IDispatch* proxy) {
  try {
    const std::span<const Rule> rules = rules_.For(event.id);
    EventRecord seen{event.name, {}};
    // Reading a property costs a call and two conversions: only for rules or a listener.
    if (listener_ || !rules.empty()) {
      for (const EventProperty& p : event.properties) {
        if (auto value = GetProperty(proxy, p.name)) seen.properties.emplace_back(p.name, *value);
      }
    }
    bool answered = false;
    for (const Rule& rule : rules) {
      if (!Matches(rule, event, seen)) continue;
      // NeedSub first, so that a rule may still set it to something else.
      if (event.hasNeedSub) PutProperty(proxy, "NeedSub", VT_I4, int64_t{1});
      for (const auto& [name, value] : rule.set) {
        // A name the event does not declare gets VT_EMPTY, which PutProperty writes as 16 bits
        // when the value is a number. The results of these puts are ignored.
        PutProperty(proxy, name.c_str(), TypeOf(event, name), value);
      }
      answered = true;
      break;
    }
    // Texts are only offered run by run once the tag's question was answered yes.
    if (!answered && event.id == DISPID_ONBEFORESUBTEXT && rules_.AnswersTexts()) {
      PutProperty(proxy, "NeedSub", VT_I4, int64_t{1});
    }
    // The listener sees the values as they were read, before any rule wrote to the proxy.
    if (listener_) listener_(seen);
  } catch (...) {
    // Any exception is reported as E_OUTOFMEMORY, and puts already made to the proxy stay in
    // place.
    return E_OUTOFMEMORY;
  }
  return S_OK;
}
