// An event sink that sees what a host sees: it reads every property of each event's proxy
// through late binding, reports them, and answers with the first matching substitution
// rule.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "host/CEventSink.h"
#include "host/SubstitutionRules.h"
#include "host/tallis.h"

struct EventRecord {
  std::string event;
  // The proxy's properties as the sink found them, in dispatch-id order; strings in UTF-8.
  std::vector<std::pair<std::string, RuleValue>> properties;
};

class CRulesSink final : public CEventSink {
 public:
  using Listener = std::function<void(const EventRecord&)>;

  // A sink with one reference for the caller. `rules` must outlive it; `listener` may be
  // empty.
  static HRESULT CreateInstance(const SubstitutionRules& rules, Listener listener, IDispatch** out);

 private:
  CRulesSink(const SubstitutionRules& rules, Listener listener)
      : rules_(rules), listener_(std::move(listener)) {}

  HRESULT OnEvent(const EventInfo& event, IDispatch* proxy) override;

  const SubstitutionRules& rules_;
  Listener listener_;
};
