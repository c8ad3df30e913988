// One edit-text field. Created for one event; the hook reads it back when the event returns.
#pragma once

#include "host/CDataProxy.h"

// Each property is a plain field behind a getter/setter pair, and numbers are stored as put,
// without range checks. Strings are held as ANSI copies, so characters the code page lacks do not
// survive a put followed by a get.
class CDataProxyEditText final
    : public CDataProxy<CDataProxyEditText, IDataProxyEditText, IID_IDataProxyEditText> {
 public:
  // The dispatch entry points inherited from CDataProxy look every name and id up in this table.
  static std::span<const platform::DispMember> Members();

  // Flags is the one SHORT property, matching its VT_I2 entry in the table; changing the type here
  // means changing that entry too.
  STDMETHODIMP get_Flags(SHORT* pVal) override { return GetValue(flags_, pVal); }
  STDMETHODIMP put_Flags(SHORT newVal) override { return PutValue(flags_, newVal); }
  // String getters build a new BSTR on each call, which the caller frees; the stored narrow copy
  // is not changed.
  STDMETHODIMP get_FontName(BSTR* pVal) override { return GetString(fontName_, pVal); }
  // A failed conversion returns E_OUTOFMEMORY and keeps the previous font name.
  STDMETHODIMP put_FontName(BSTR newVal) override { return PutString(fontName_, newVal); }
  STDMETHODIMP get_FontChars(BSTR* pVal) override { return GetString(fontChars_, pVal); }
  STDMETHODIMP put_FontChars(BSTR newVal) override { return PutString(fontChars_, newVal); }
  // Bold and Italic are LONG, not booleans: whatever value is put reads back unchanged.
  STDMETHODIMP get_Bold(LONG* pVal) override { return GetValue(bold_, pVal); }
  STDMETHODIMP put_Bold(LONG newVal) override { return PutValue(bold_, newVal); }
  STDMETHODIMP get_Italic(LONG* pVal) override { return GetValue(italic_, pVal); }
  STDMETHODIMP put_Italic(LONG newVal) override { return PutValue(italic_, newVal); }
  STDMETHODIMP get_FontHeight(LONG* pVal) override { return GetValue(fontHeight_, pVal); }
  STDMETHODIMP put_FontHeight(LONG newVal) override { return PutValue(fontHeight_, newVal); }
  STDMETHODIMP get_MaxLength(LONG* pVal) override { return GetValue(maxLength_, pVal); }
  STDMETHODIMP put_MaxLength(LONG newVal) override { return PutValue(maxLength_, newVal); }
  STDMETHODIMP get_Color(LONG* pVal) override { return GetValue(color_, pVal); }
  STDMETHODIMP put_Color(LONG newVal) override { return PutValue(color_, newVal); }
  STDMETHODIMP get_Align(LONG* pVal) override { return GetValue(align_, pVal); }
  STDMETHODIMP put_Align(LONG newVal) override { return PutValue(align_, newVal); }
  STDMETHODIMP get_LeftMargin(LONG* pVal) override { return GetValue(leftMargin_, pVal); }
  STDMETHODIMP put_LeftMargin(LONG newVal) override { return PutValue(leftMargin_, newVal); }
  STDMETHODIMP get_RightMargin(LONG* pVal) override { return GetValue(rightMargin_, pVal); }
  STDMETHODIMP put_RightMargin(LONG newVal) override { return PutValue(rightMargin_, newVal); }
  STDMETHODIMP get_Indent(LONG* pVal) override { return GetValue(indent_, pVal); }
  STDMETHODIMP put_Indent(LONG newVal) override { return PutValue(indent_, newVal); }
  STDMETHODIMP get_Leading(LONG* pVal) override { return GetValue(leading_, pVal); }
  STDMETHODIMP put_Leading(LONG newVal) override { return PutValue(leading_, newVal); }
  STDMETHODIMP get_VarName(BSTR* pVal) override { return GetString(varName_, pVal); }
  STDMETHODIMP put_VarName(BSTR newVal) override { return PutString(varName_, newVal); }
  STDMETHODIMP get_Text(BSTR* pVal) override { return GetString(text_, pVal); }
  STDMETHODIMP put_Text(BSTR newVal) override { return PutString(text_, newVal); }

 private:
  // Numbers start at 0 and strings start empty, and they keep those values until something puts a
  // new one.
  SHORT flags_ = 0;
  CString fontName_;
  CString fontChars_;
  LONG bold_ = 0;
  LONG italic_ = 0;
  LONG fontHeight_ = 0;
  LONG maxLength_ = 0;
  LONG color_ = 0;
  LONG align_ = 0;
  LONG leftMargin_ = 0;
  LONG rightMargin_ = 0;
  LONG indent_ = 0;
  LONG leading_ = 0;
  CString varName_;
  CString text_;
};
