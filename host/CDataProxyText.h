// One run of static text. Created for one event; the hook reads it back when the event returns.
#pragma once

#include "host/CDataProxy.h"

// Numeric properties are fields whose getters and setters never fail except on a null out-pointer.
// Strings are stored as ANSI copies and handed out as new BSTRs that the caller frees.
class CDataProxyText final : public CDataProxy<CDataProxyText, IDataProxyText, IID_IDataProxyText> {
 public:
  static std::span<const platform::DispMember> Members();

  // Text and FontName use the shared string helpers, so a put that cannot convert returns
  // E_OUTOFMEMORY and keeps the old text.
  STDMETHODIMP get_Text(BSTR* pVal) override { return GetString(text_, pVal); }
  STDMETHODIMP put_Text(BSTR newVal) override { return PutString(text_, newVal); }
  STDMETHODIMP get_FontName(BSTR* pVal) override { return GetString(fontName_, pVal); }
  STDMETHODIMP put_FontName(BSTR newVal) override { return PutString(fontName_, newVal); }
  // The stored value is whatever was put; it is not reduced to 0 or 1.
  STDMETHODIMP get_Bold(LONG* pVal) override { return GetValue(bold_, pVal); }
  STDMETHODIMP put_Bold(LONG newVal) override { return PutValue(bold_, newVal); }
  STDMETHODIMP get_Italic(LONG* pVal) override { return GetValue(italic_, pVal); }
  STDMETHODIMP put_Italic(LONG newVal) override { return PutValue(italic_, newVal); }
  STDMETHODIMP get_height(LONG* pVal) override { return GetValue(height_, pVal); }
  STDMETHODIMP put_height(LONG newVal) override { return PutValue(height_, newVal); }
  STDMETHODIMP get_Color(LONG* pVal) override { return GetValue(color_, pVal); }
  STDMETHODIMP put_Color(LONG newVal) override { return PutValue(color_, newVal); }
  // Alpha is not clamped, so values outside the byte range are kept as they are.
  STDMETHODIMP get_Alpha(LONG* pVal) override { return GetValue(alpha_, pVal); }
  STDMETHODIMP put_Alpha(LONG newVal) override { return PutValue(alpha_, newVal); }
  // Position and Advance are stored exactly as given; the proxy does no unit conversion.
  STDMETHODIMP get_x(LONG* pVal) override { return GetValue(x_, pVal); }
  STDMETHODIMP put_x(LONG newVal) override { return PutValue(x_, newVal); }
  STDMETHODIMP get_y(LONG* pVal) override { return GetValue(y_, pVal); }
  STDMETHODIMP put_y(LONG newVal) override { return PutValue(y_, newVal); }
  STDMETHODIMP get_Advance(LONG* pVal) override { return GetValue(advance_, pVal); }
  STDMETHODIMP put_Advance(LONG newVal) override { return PutValue(advance_, newVal); }
  STDMETHODIMP get_NeedSub(LONG* pVal) override { return GetValue(needSub_, pVal); }
  STDMETHODIMP put_NeedSub(LONG newVal) override { return PutValue(needSub_, newVal); }

 private:
  CString text_;
  CString fontName_;
  LONG bold_ = 0;
  LONG italic_ = 0;
  LONG height_ = 0;
  LONG color_ = 0;
  LONG alpha_ = 0;
  LONG x_ = 0;
  LONG y_ = 0;
  LONG advance_ = 0;
  // Like every numeric field it starts at 0, which is what a get returns when nothing was ever
  // put.
  LONG needSub_ = 0;
};
