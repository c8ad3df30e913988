// What every event sink of the component shares: it answers for the events interface,
// counts its references across threads (the component may release it on any), offers no
// type information, and takes only well-formed events, each with its proxy.
#pragma once

#include <atomic>

#include "host/SubstitutionRules.h"
#include "host/tallis.h"

class CEventSink : public IDispatch {
 public:
  STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override;
  STDMETHODIMP_(ULONG) AddRef() override { return ++refs_; }
  STDMETHODIMP_(ULONG) Release() override;

  STDMETHODIMP GetTypeInfoCount(UINT* pctinfo) override;
  STDMETHODIMP GetTypeInfo(UINT iTInfo, LCID lcid, ITypeInfo** ppTInfo) override;
  STDMETHODIMP GetIDsOfNames(REFIID riid, LPOLESTR* rgszNames, UINT cNames, LCID lcid,
                             DISPID* rgDispId) override;
  // An event called as a method with its proxy as the one argument goes to OnEvent; any
  // other call is refused (DISP_E_MEMBERNOTFOUND, DISP_E_TYPEMISMATCH).
  STDMETHODIMP Invoke(DISPID dispIdMember, REFIID riid, LCID lcid, WORD wFlags,
                      DISPPARAMS* pDispParams, VARIANT* pVarResult, EXCEPINFO* pExcepInfo,
                      UINT* puArgErr) final;

 protected:
  CEventSink() = default;
  virtual ~CEventSink() = default;
  virtual HRESULT OnEvent(const EventInfo& event, IDispatch* proxy) = 0;

 private:
  std::atomic<ULONG> refs_ = 1;
};
