// What the seven data proxies share: reference counting, the dispatch entry points over the
// derived class's member table, and the storage of string properties as narrow copies.
#pragma once

#include <new>
#include <span>

#include "host/AnsiConversion.h"
#include "host/LiveObjects.h"
#include "host/tallis.h"
#include "movie/CString.h"
#include "platform/DispatchTable.h"
#include "platform/TypeLibrary.h"

template <typename Derived, typename I, const IID& Iid>
class CDataProxy : public I {
 public:
  using Interface = I;

  // A new proxy with one reference for the caller; E_OUTOFMEMORY when it cannot be made.
  static HRESULT CreateInstance(I** out) {
    if (!out) return E_POINTER;
    *out = new (std::nothrow) Derived;
    return *out ? S_OK : E_OUTOFMEMORY;
  }

  STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IDispatch || riid == Iid) {
      *ppv = static_cast<I*>(this);
      this->AddRef();
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return ++refs_; }
  STDMETHODIMP_(ULONG) Release() override {
    const ULONG left = --refs_;
    // Deletes as Derived so that the derived proxy's fields are destroyed; the base destructor is
    // protected and not declared virtual.
    if (left == 0) delete static_cast<Derived*>(this);
    return left;
  }

  // Reports one type-info only when the library describes Iid, which matches what GetTypeInfo can
  // load; any load failure there comes back as DISP_E_BADINDEX.
  STDMETHODIMP GetTypeInfoCount(UINT* pctinfo) override {
    if (!pctinfo) return E_POINTER;
    *pctinfo = platform::HasTypeInfo(LIBID_QUILLETLib, Iid) ? 1 : 0;
    return S_OK;
  }
  STDMETHODIMP GetTypeInfo(UINT index, LCID, ITypeInfo** ppTInfo) override {
    if (!ppTInfo) return E_POINTER;
    *ppTInfo = nullptr;
    if (index != 0) return DISP_E_BADINDEX;
    return SUCCEEDED(platform::LoadTypeInfo(LIBID_QUILLETLib, Iid, ppTInfo)) ? S_OK
                                                                            : DISP_E_BADINDEX;
  }
  STDMETHODIMP GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID, DISPID* ids) override {
    // Name lookup and invocation both go through Derived::Members(), so a late-bound caller
    // reaches a property only if it has a row in that table.
    return platform::DispatchGetIDsOfNames(Derived::Members(), riid, names, count, ids);
  }
  STDMETHODIMP Invoke(DISPID id, REFIID riid, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                      EXCEPINFO* excepInfo, UINT* argErr) override {
    return platform::DispatchInvoke(Derived::Members(), static_cast<I*>(this), id, riid, flags,
                                    params, result, excepInfo, argErr);
  }

 protected:
  CDataProxy() = default;
  ~CDataProxy() = default;

  // On any exception the out-parameter is set to null and E_OUTOFMEMORY is returned; on success
  // the caller owns the new BSTR.
  static HRESULT GetString(const CString& value, BSTR* out) {
    if (!out) return E_POINTER;
    try {
      *out = AnsiToWide(value.c_str());
    } catch (...) {
      *out = nullptr;
      return E_OUTOFMEMORY;
    }
    return S_OK;
  }
  // The field is assigned only after the conversion has finished, so a failed conversion leaves
  // the old value; a null BSTR stores an empty string.
  static HRESULT PutString(CString& value, BSTR text) {
    try {
      value = WideToAnsi(text);
    } catch (...) {
      return E_OUTOFMEMORY;
    }
    return S_OK;
  }
  template <typename T>
  static HRESULT GetValue(T value, T* out) {
    if (!out) return E_POINTER;
    *out = value;
    return S_OK;
  }
  template <typename T>
  static HRESULT PutValue(T& field, T value) {
    field = value;
    return S_OK;
  }

 private:
  ULONG refs_ = 1;  // single-threaded apartment: one thread touches a proxy
  LiveObject live_;
};
