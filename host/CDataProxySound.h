// One event sound and the MP3 file that may replace it. Created for one event; the hook reads it
// back when the event returns.
#pragma once

#include "host/CDataProxy.h"

class CDataProxySound final
    : public CDataProxy<CDataProxySound, IDataProxySound, IID_IDataProxySound> {
 public:
  static std::span<const platform::DispMember> Members();

  STDMETHODIMP get_ExportName(BSTR* pVal) override { return GetString(exportName_, pVal); }
  STDMETHODIMP put_ExportName(BSTR newVal) override { return PutString(exportName_, newVal); }
  STDMETHODIMP get_id(LONG* pVal) override { return GetValue(id_, pVal); }
  STDMETHODIMP put_id(LONG newVal) override { return PutValue(id_, newVal); }
  STDMETHODIMP get_Mp3File(BSTR* pVal) override { return GetString(mp3File_, pVal); }
  STDMETHODIMP put_Mp3File(BSTR newVal) override { return PutString(mp3File_, newVal); }
  STDMETHODIMP get_NeedSub(VARIANT_BOOL* pVal) override { return GetValue(needSub_, pVal); }
  STDMETHODIMP put_NeedSub(VARIANT_BOOL newVal) override { return PutValue(needSub_, newVal); }

 private:
  CString exportName_;
  LONG id_ = -1;
  CString mp3File_;
  SHORT needSub_ = 0;
};
