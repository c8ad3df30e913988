// One string item: a label, target, script string or name. Created for one event; the hook reads it
// back when the event returns.
#pragma once

#include "host/CDataProxy.h"

class CDataProxyString final
    : public CDataProxy<CDataProxyString, IDataProxyString, IID_IDataProxyString> {
 public:
  static std::span<const platform::DispMember> Members();

  STDMETHODIMP get_String(BSTR* pVal) override { return GetString(string_, pVal); }
  STDMETHODIMP put_String(BSTR newVal) override { return PutString(string_, newVal); }
  STDMETHODIMP get_NeedSub(LONG* pVal) override { return GetValue(needSub_, pVal); }
  STDMETHODIMP put_NeedSub(LONG newVal) override { return PutValue(needSub_, newVal); }

 private:
  CString string_;
  LONG needSub_ = 0;
};
