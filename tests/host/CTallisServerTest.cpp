// What the main object offers an in-process server and its hosts: its default event
// interface, aggregation under an outer object, and the count of live objects that tells
// whether the server may be unloaded.
#include <gtest/gtest.h>

#include "host/CDataProxyString.h"
#include "host/CTallis.h"
#include "host/LiveObjects.h"
#include "platform/ComPtr.h"

namespace {

using platform::ComPtr;

TEST(CTallisServer, ProvidesItsDefaultEventInterface) {
  ComPtr<IUnknown> object;
  ASSERT_EQ(CTallis::CreateAggregable(nullptr, IID_IUnknown, object.PutVoid()), S_OK);
  ComPtr<IProvideClassInfo2> info;
  ASSERT_EQ(object.As(IID_IProvideClassInfo2, info), S_OK);
  GUID events = GUID_NULL;
  EXPECT_EQ(info->GetGUID(GUIDKIND_DEFAULT_SOURCE_DISP_IID, &events), S_OK);
  EXPECT_TRUE(events == DIID__ITallisEvents);
  EXPECT_EQ(info->GetGUID(2, &events), E_INVALIDARG);
  ComPtr<IProvideClassInfo> plain;
  EXPECT_EQ(object.As(IID_IProvideClassInfo, plain), S_OK);
}

// An outer object that counts its own references and hands out the inner one's interfaces.
class Outer final : public IUnknown {
 public:
  IUnknown* inner = nullptr;
  ULONG refs = 1;
  STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
    if (riid == IID_IUnknown) {
      *ppv = static_cast<IUnknown*>(this);
      AddRef();
      return S_OK;
    }
    return inner ? inner->QueryInterface(riid, ppv) : E_NOINTERFACE;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return ++refs; }
  STDMETHODIMP_(ULONG) Release() override { return --refs; }
};

TEST(CTallisServer, AggregatedObjectDelegatesToItsOuterObject) {
  Outer outer;
  void* refused = nullptr;
  EXPECT_EQ(CTallis::CreateAggregable(&outer, IID_ITallis, &refused), CLASS_E_NOAGGREGATION);
  EXPECT_EQ(refused, nullptr);
  ASSERT_EQ(CTallis::CreateAggregable(&outer, IID_IUnknown, reinterpret_cast<void**>(&outer.inner)),
            S_OK);
  ITallis* tallis = nullptr;
  ASSERT_EQ(outer.QueryInterface(IID_ITallis, reinterpret_cast<void**>(&tallis)), S_OK);
  // References taken through the inner object's interfaces are the outer object's.
  EXPECT_EQ(outer.refs, 2u);
  IUnknown* identity = nullptr;
  ASSERT_EQ(tallis->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&identity)), S_OK);
  EXPECT_EQ(identity, static_cast<IUnknown*>(&outer));
  identity->Release();
  LONG alpha = 0;
  EXPECT_EQ(tallis->get_BannerAlpha(&alpha), S_OK);
  EXPECT_EQ(alpha, 255);
  tallis->Release();
  EXPECT_EQ(outer.refs, 1u);
  // The inner unknown answers for itself.
  IUnknown* self = nullptr;
  ASSERT_EQ(outer.inner->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&self)), S_OK);
  EXPECT_EQ(self, outer.inner);
  self->Release();
  EXPECT_EQ(outer.inner->Release(), 0u);
}

TEST(CTallisServer, LiveObjectsAreCounted) {
  const long before = LiveObjectCount();
  ComPtr<ITallis> tallis;
  ASSERT_EQ(CreateTallis(tallis.Put()), S_OK);
  IDataProxyString* proxy = nullptr;
  ASSERT_EQ(CDataProxyString::CreateInstance(&proxy), S_OK);
  EXPECT_EQ(LiveObjectCount(), before + 2);
  proxy->Release();
  tallis.Reset();
  EXPECT_EQ(LiveObjectCount(), before);
}

}  // namespace
