// Error objects and the thread's current error object.
#include "platform/ComInterfaces.h"

#ifndef _WIN32

#include <atomic>
#include <new>

#include "platform/ComPtr.h"

namespace {

// One object serves both roles: the creator fills it through the ICreateErrorInfo setters, and
// readers query it through the IErrorInfo getters.
class CErrorInfo final : public IErrorInfo, public ICreateErrorInfo {
 public:
  STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    // IUnknown is answered through the IErrorInfo base, so identity comparisons see one pointer.
    if (riid == IID_IUnknown || riid == IID_IErrorInfo) {
      *ppv = static_cast<IErrorInfo*>(this);
    } else if (riid == IID_ICreateErrorInfo) {
      *ppv = static_cast<ICreateErrorInfo*>(this);
    } else {
      *ppv = nullptr;
      return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return ++refs_; }
  STDMETHODIMP_(ULONG) Release() override {
    const ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }

  STDMETHODIMP GetGUID(GUID* pGUID) override {
    if (!pGUID) return E_INVALIDARG;
    *pGUID = guid_;
    return S_OK;
  }
  // Each getter returns a fresh copy that the caller frees with SysFreeString.
  STDMETHODIMP GetSource(BSTR* out) override { return Copy(source_, out); }
  STDMETHODIMP GetDescription(BSTR* out) override { return Copy(description_, out); }
  STDMETHODIMP GetHelpFile(BSTR* out) override { return Copy(helpFile_, out); }
  STDMETHODIMP GetHelpContext(DWORD* out) override {
    if (!out) return E_INVALIDARG;
    *out = helpContext_;
    return S_OK;
  }

  STDMETHODIMP SetGUID(REFGUID rguid) override {
    guid_ = rguid;
    return S_OK;
  }
  STDMETHODIMP SetSource(LPOLESTR text) override { return Store(source_, text); }
  STDMETHODIMP SetDescription(LPOLESTR text) override { return Store(description_, text); }
  STDMETHODIMP SetHelpFile(LPOLESTR text) override { return Store(helpFile_, text); }
  STDMETHODIMP SetHelpContext(DWORD context) override {
    helpContext_ = context;
    return S_OK;
  }

 private:
  static HRESULT Copy(const platform::BStr& from, BSTR* out) {
    if (!out) return E_INVALIDARG;
    *out = SysAllocStringLen(from.Get(), from.Length());
    return *out ? S_OK : E_OUTOFMEMORY;
  }
  static HRESULT Store(platform::BStr& to, LPOLESTR text) {
    // A null text is stored as the empty string. If the allocation fails, the previous value
    // stays.
    platform::BStr copy(text ? text : u"");
    if (!copy.Get()) return E_OUTOFMEMORY;
    to = std::move(copy);
    return S_OK;
  }

  // Atomic, so references can be taken and dropped from several threads.
  std::atomic<ULONG> refs_{1};
  GUID guid_ = GUID_NULL;
  platform::BStr source_;
  platform::BStr description_;
  platform::BStr helpFile_;
  DWORD helpContext_ = 0;
};

// Released when the thread ends.
thread_local platform::ComPtr<IErrorInfo> t_current;

}  // namespace

HRESULT CreateErrorInfo(ICreateErrorInfo** pperrinfo) {
  if (!pperrinfo) return E_INVALIDARG;
  // The new object starts with one reference, which passes to the caller.
  auto* info = new (std::nothrow) CErrorInfo;
  *pperrinfo = info;
  return info ? S_OK : E_OUTOFMEMORY;
}

HRESULT SetErrorInfo(ULONG dwReserved, IErrorInfo* perrinfo) {
  if (dwReserved != 0) return E_INVALIDARG;
  // Replaces the calling thread's current object; each thread has its own slot.
  t_current = platform::ComPtr<IErrorInfo>(perrinfo);
  return S_OK;
}

HRESULT GetErrorInfo(ULONG dwReserved, IErrorInfo** pperrinfo) {
  if (dwReserved != 0 || !pperrinfo) return E_INVALIDARG;
  *pperrinfo = t_current.Detach();
  return *pperrinfo ? S_OK : S_FALSE;
}

#endif  // _WIN32
