// One bitmap and the file that may replace it. Created for one event; the hook reads it back when
// the event returns.
#pragma once

#include "host/CDataProxy.h"

// Strings are kept as ANSI copies; Quality, id and NeedSub are stored as put, with no checks.
class CDataProxyImage final
    : public CDataProxy<CDataProxyImage, IDataProxyImage, IID_IDataProxyImage> {
 public:
  static std::span<const platform::DispMember> Members();

  STDMETHODIMP get_id(SHORT* pVal) override { return GetValue(id_, pVal); }
  STDMETHODIMP put_id(SHORT newVal) override { return PutValue(id_, newVal); }
  STDMETHODIMP get_image(BSTR* pVal) override { return GetString(image_, pVal); }
  STDMETHODIMP put_image(BSTR newVal) override { return PutString(image_, newVal); }
  STDMETHODIMP get_Mask(BSTR* pVal) override { return GetString(mask_, pVal); }
  STDMETHODIMP put_Mask(BSTR newVal) override { return PutString(mask_, newVal); }
  STDMETHODIMP get_Quality(LONG* pVal) override { return GetValue(quality_, pVal); }
  STDMETHODIMP put_Quality(LONG newVal) override { return PutValue(quality_, newVal); }
  STDMETHODIMP get_NeedSub(LONG* pVal) override { return GetValue(needSub_, pVal); }
  STDMETHODIMP put_NeedSub(LONG newVal) override { return PutValue(needSub_, newVal); }
  // noscale_ is kept as a bool and widened when read, so any nonzero put reads back as
  // VARIANT_TRUE: put 5, get -1.
  STDMETHODIMP get_noscale(VARIANT_BOOL* pVal) override {
    return GetValue(noscale_ ? VARIANT_TRUE : VARIANT_FALSE, pVal);
  }
  // The comparison is needed because PutValue takes one type for both the field and the value;
  // passing the VARIANT_BOOL itself would not compile against the bool field.
  STDMETHODIMP put_noscale(VARIANT_BOOL newVal) override { return PutValue(noscale_, newVal != 0); }

 private:
  SHORT id_ = 0;
  CString image_;
  CString mask_;
  LONG quality_ = 0;
  LONG needSub_ = 0;
  bool noscale_ = false;
};
