// The target and URL of a getURL action. Created for one event; the hook reads it back when the
// event returns.
#pragma once

#include "host/CDataProxy.h"

class CDataProxyGetUrl final
    : public CDataProxy<CDataProxyGetUrl, IDataProxyGetUrl, IID_IDataProxyGetUrl> {
 public:
  static std::span<const platform::DispMember> Members();

  STDMETHODIMP get_Target(BSTR* pVal) override { return GetString(target_, pVal); }
  STDMETHODIMP put_Target(BSTR newVal) override { return PutString(target_, newVal); }
  STDMETHODIMP get_Url(BSTR* pVal) override { return GetString(url_, pVal); }
  STDMETHODIMP put_Url(BSTR newVal) override { return PutString(url_, newVal); }
  STDMETHODIMP get_NeedSub(LONG* pVal) override { return GetValue(needSub_, pVal); }
  STDMETHODIMP put_NeedSub(LONG newVal) override { return PutValue(needSub_, newVal); }

 private:
  CString target_;
  CString url_;
  LONG needSub_ = 0;
};
