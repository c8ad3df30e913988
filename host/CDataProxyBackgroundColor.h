// The movie's background colour. Created for one event; the hook reads it back when the event
// returns.
#pragma once

#include "host/CDataProxy.h"

class CDataProxyBackgroundColor final
    : public CDataProxy<CDataProxyBackgroundColor, IDataProxyBackgroundColor,
                        IID_IDataProxyBackgroundColor> {
 public:
  static std::span<const platform::DispMember> Members();

  STDMETHODIMP get_red(LONG* pVal) override { return GetValue(LONG{red_}, pVal); }
  STDMETHODIMP put_red(LONG newVal) override { return PutValue(red_, static_cast<BYTE>(newVal)); }
  STDMETHODIMP get_green(LONG* pVal) override { return GetValue(LONG{green_}, pVal); }
  STDMETHODIMP put_green(LONG newVal) override {
    return PutValue(green_, static_cast<BYTE>(newVal));
  }
  STDMETHODIMP get_blue(LONG* pVal) override { return GetValue(LONG{blue_}, pVal); }
  STDMETHODIMP put_blue(LONG newVal) override { return PutValue(blue_, static_cast<BYTE>(newVal)); }
  STDMETHODIMP get_NeedSub(VARIANT_BOOL* pVal) override { return GetValue(needSub_, pVal); }
  STDMETHODIMP put_NeedSub(VARIANT_BOOL newVal) override { return PutValue(needSub_, newVal); }

 private:
  BYTE red_ = 0;    // only the low 8 bits of a put are kept
  BYTE green_ = 0;  // only the low 8 bits of a put are kept
  BYTE blue_ = 0;   // only the low 8 bits of a put are kept
  SHORT needSub_ = 0;
};
