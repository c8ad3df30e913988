// An event sink that sees what a host sees: it reads every property of each event's proxy
// through late binding, reports them, and answers with the first matching substitution
// rule.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "host/SubstitutionRules.h"
#include "host/tallis.h"

struct EventRecord {
  std::string event;
  // The proxy's properties as the sink found them, in dispatch-id order; strings in UTF-8.
  std::vector<std::pair<std::string, RuleValue>> properties;
};

class CRulesSink final : public IDispatch {
 public:
  using Listener = std::function<void(const EventRecord&)>;

  // A sink with one reference for the caller. `rules` must outlive it; `listener` may be
  // empty.
  static HRESULT CreateInstance(const SubstitutionRules& rules, Listener listener, IDispatch** out);

  STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override;
  STDMETHODIMP_(ULONG) AddRef() override { return ++refs_; }
  STDMETHODIMP_(ULONG) Release() override;

  STDMETHODIMP GetTypeInfoCount(UINT* pctinfo) override;
  STDMETHODIMP GetTypeInfo(UINT iTInfo, LCID lcid, ITypeInfo** ppTInfo) override;
  STDMETHODIMP GetIDsOfNames(REFIID riid, LPOLESTR* rgszNames, UINT cNames, LCID lcid,
                             DISPID* rgDispId) override;
  // Takes each event with the proxy as its one argument.
  STDMETHODIMP Invoke(DISPID dispIdMember, REFIID riid, LCID lcid, WORD wFlags,
                      DISPPARAMS* pDispParams, VARIANT* pVarResult, EXCEPINFO* pExcepInfo,
                      UINT* puArgErr) override;

 private:
  CRulesSink(const SubstitutionRules& rules, Listener listener)
      : rules_(rules), listener_(std::move(listener)) {}
  ~CRulesSink() = default;

  ULONG refs_ = 1;
  const SubstitutionRules& rules_;
  Listener listener_;
};
