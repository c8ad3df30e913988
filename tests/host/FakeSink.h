// A host's event sink for the tests: records the events it receives and runs a handler on
// each proxy.
#pragma once

#include <functional>
#include <vector>

#include "host/tallis.h"
#include "platform/ComPtr.h"

namespace testing_support {

// The sink starts with one reference, held by the pointer that Make returns, and deletes itself
// when the count reaches zero.
class FakeSink final : public IDispatch {
 public:
  using Handler = std::function<void(DISPID event, IDispatch* proxy)>;

  // Attach adopts the initial reference without adding one, so Refs() reads 1 right after Make.
  static platform::ComPtr<FakeSink> Make(Handler handler = {}) {
    return platform::ComPtr<FakeSink>::Attach(new FakeSink(std::move(handler)));
  }

  std::vector<DISPID> events;
  bool answersEvents = true;  // false: refuses QueryInterface for the event interface
  HRESULT result = S_OK;      // what Invoke returns

  ULONG Refs() const { return refs_; }

  STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
    if (riid == IID_IUnknown || riid == IID_IDispatch ||
        (answersEvents && riid == DIID__ITallisEvents)) {
      *ppv = static_cast<IDispatch*>(this);
      AddRef();
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return ++refs_; }
  STDMETHODIMP_(ULONG) Release() override {
    const ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }
  STDMETHODIMP GetTypeInfoCount(UINT* n) override {
    *n = 0;
    return S_OK;
  }
  STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  // Every event id is recorded. The handler runs only for a method call with exactly one
  // VT_DISPATCH argument.
  STDMETHODIMP Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT*, EXCEPINFO*,
                      UINT*) override {
    events.push_back(id);
    if (handler_ && flags == DISPATCH_METHOD && params->cArgs == 1 &&
        params->rgvarg[0].vt == VT_DISPATCH) {
      handler_(id, params->rgvarg[0].pdispVal);
    }
    // The configured result lets a test make the sink report failure to the caller.
    return result;
  }

 private:
  explicit FakeSink(Handler handler) : handler_(std::move(handler)) {}
  // The destructor is private, so only Release can delete the sink.
  ~FakeSink() = default;

  ULONG refs_ = 1;
  Handler handler_;
};

// The typed interface of a proxy handed to a sink.
template <typename I>
platform::ComPtr<I> As(IDispatch* proxy, REFIID iid) {
  platform::ComPtr<I> typed;
  proxy->QueryInterface(iid, typed.PutVoid());
  return typed;
}

// Connects `sink` to the events of `tallis`; returns the cookie (0 on failure).
inline DWORD Connect(ITallis* tallis, IUnknown* sink) {
  platform::ComPtr<IConnectionPointContainer> container;
  platform::ComPtr<IConnectionPoint> point;
  DWORD cookie = 0;
  if (SUCCEEDED(tallis->QueryInterface(IID_IConnectionPointContainer, container.PutVoid())) &&
      SUCCEEDED(container->FindConnectionPoint(DIID__ITallisEvents, point.Put()))) {
    // When Advise fails, the cookie keeps the value Advise left in it; a refusing sink leaves 0.
    point->Advise(sink, &cookie);
  }
  return cookie;
}

// The object must offer the container and the event point. The lookups' results are not checked
// before use.
inline HRESULT Disconnect(ITallis* tallis, DWORD cookie) {
  platform::ComPtr<IConnectionPointContainer> container;
  platform::ComPtr<IConnectionPoint> point;
  tallis->QueryInterface(IID_IConnectionPointContainer, container.PutVoid());
  container->FindConnectionPoint(DIID__ITallisEvents, point.Put());
  return point->Unadvise(cookie);
}

}  // namespace testing_support
