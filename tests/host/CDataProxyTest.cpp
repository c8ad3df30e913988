/*
 * Exercises the COM data-proxy objects, one per host event, through late-bound IDispatch calls and
 * through their typed interfaces. ProxyFor builds the proxy for an event id from the Events.def
 * table. IdOf, GetVariant and PutVariant go through GetIDsOfNames and Invoke the way a script host
 * would. The tests compare dispatch ids and types with TallisEvents(), and check starting values,
 * the range and type rules applied on store, string copying, and interface and reference-count
 * behaviour.
 */
#include "host/CDataProxy.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "host/CDataProxyBackgroundColor.h"
#include "host/CDataProxyEditText.h"
#include "host/CDataProxyGetUrl.h"
#include "host/CDataProxyImage.h"
#include "host/CDataProxySound.h"
#include "host/CDataProxyString.h"
#include "host/CDataProxyText.h"
#include "host/SubstitutionRules.h"
#include "platform/ComPtr.h"

namespace {

using platform::BStr;
using platform::ComPtr;
using platform::Variant;

template <typename Proxy, typename I>
ComPtr<IDispatch> Make() {
  I* raw = nullptr;
  EXPECT_EQ(Proxy::CreateInstance(&raw), S_OK);
  return ComPtr<IDispatch>::Attach(raw);
}

// The proxy class behind each event.
ComPtr<IDispatch> ProxyFor(DISPID event) {
  switch (event) {
// Each TALLIS_EVENT line in Events.def expands into a case that returns its proxy class, so every
// listed event is covered here.
#define TALLIS_EVENT(name, constant, id, proxy, hook) \
  case constant:                                      \
    return Make<CDataProxy##proxy, IDataProxy##proxy>();
#include "host/Events.def"
#undef TALLIS_EVENT
  }
  ADD_FAILURE() << "no event " << event;
  return {};
}

DISPID IdOf(IDispatch* proxy, const char* name) {
  // Each byte is widened to one UTF-16 unit, so names must be ASCII.
  std::u16string wide(name, name + std::char_traits<char>::length(name));
  LPOLESTR names[] = {wide.data()};
  DISPID id = DISPID_UNKNOWN;
  // The HRESULT is ignored, so a failed lookup leaves id at DISPID_UNKNOWN.
  proxy->GetIDsOfNames(IID_NULL, names, 1, 0, &id);
  return id;
}

HRESULT GetVariant(IDispatch* proxy, const char* name, VARIANT* out) {
  DISPPARAMS none{nullptr, nullptr, 0, 0};
  return proxy->Invoke(IdOf(proxy, name), IID_NULL, 0, DISPATCH_PROPERTYGET, &none, out, nullptr,
                       nullptr);
}

HRESULT PutVariant(IDispatch* proxy, const char* name, VARIANT value) {
  DISPID named = DISPID_PROPERTYPUT;
  // A property put must name its single argument DISPID_PROPERTYPUT.
  DISPPARAMS params{&value, &named, 1, 1};
  return proxy->Invoke(IdOf(proxy, name), IID_NULL, 0, DISPATCH_PROPERTYPUT, &params, nullptr,
                       nullptr, nullptr);
}

LONG GetLong(IDispatch* proxy, const char* name) {
  Variant v;
  EXPECT_EQ(GetVariant(proxy, name, v.Ptr()), S_OK) << name;
  Variant l;
  // Coerces whatever numeric or boolean type comes back to VT_I4, so every number compares as a
  // LONG. A VT_BOOL true reads as -1.
  EXPECT_EQ(VariantChangeType(l.Ptr(), v.Ptr(), 0, VT_I4), S_OK) << name;
  return l->lVal;
}

VARIANT Long(LONG value) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_I4;
  v.lVal = value;
  return v;
}

// Each event's properties must have dispatch ids 1, 2, 3 and so on in declared order, and each
// must return its declared VARIANT type. The id after the last must give DISP_E_MEMBERNOTFOUND.
TEST(CDataProxy, properties_have_ids_from_one_in_order_and_their_declared_types) {
  for (const EventInfo& event : TallisEvents()) {
    const auto proxy = ProxyFor(event.id);
    DISPID expected = 1;
    for (const EventProperty& p : event.properties) {
      EXPECT_EQ(IdOf(proxy.Get(), p.name), expected++) << event.name << "." << p.name;
      Variant v;
      ASSERT_EQ(GetVariant(proxy.Get(), p.name, v.Ptr()), S_OK) << p.name;
      EXPECT_EQ(v->vt, p.type) << event.name << "." << p.name;
    }
    // Nothing beyond the listed properties.
    Variant extra;
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    EXPECT_EQ(proxy->Invoke(expected, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, extra.Ptr(),
                            nullptr, nullptr),
              DISP_E_MEMBERNOTFOUND)
        << event.name;
  }
}

// A new string property is a non-null BSTR of length 0, and a new number reads 0. The sound
// event's id is the exception and starts at -1.
TEST(CDataProxy, fresh_values) {
  for (const EventInfo& event : TallisEvents()) {
    const auto proxy = ProxyFor(event.id);
    for (const EventProperty& p : event.properties) {
      Variant v;
      ASSERT_EQ(GetVariant(proxy.Get(), p.name, v.Ptr()), S_OK);
      const bool soundId = event.id == DISPID_ONSUBSOUND && std::string(p.name) == "id";
      if (p.type == VT_BSTR) {
        ASSERT_NE(v->bstrVal, nullptr);  // an unset string is a real, empty one
        EXPECT_EQ(SysStringLen(v->bstrVal), 0u);
      } else {
        EXPECT_EQ(GetLong(proxy.Get(), p.name), soundId ? -1 : 0) << event.name << "." << p.name;
      }
    }
  }
}

// Colour parts keep their low eight bits: 300 reads 44 (300 - 256), -1 reads 255, and 0x1FF80
// reads 0x80. noscale 5 reads -1 as a boolean true. The image id holds signed 16-bit values such
// as -25536, while the sound id keeps 70000.
TEST(CDataProxy, storage_rules) {
  const struct {
    DISPID event;
    const char* property;
    LONG put;
    LONG read;
  } cases[] = {
      {DISPID_ONSUBBACKGROUNDCOLOR, "red", 300, 44},
      {DISPID_ONSUBBACKGROUNDCOLOR, "green", -1, 255},
      {DISPID_ONSUBBACKGROUNDCOLOR, "blue", 0x1FF80, 0x80},
      {DISPID_ONSUBIMAGE, "id", -25536, -25536},
      {DISPID_ONSUBIMAGE, "noscale", 5, -1},
      {DISPID_ONSUBIMAGE, "noscale", 0, 0},
      {DISPID_ONSUBIMAGE, "Quality", 75, 75},
      {DISPID_ONSUBTEXT, "Advance", INT32_MIN, INT32_MIN},
      {DISPID_ONSUBEDITTEXT, "Flags", -32768, -32768},
      // Through late binding a number becomes a boolean on its way in.
      {DISPID_ONSUBSOUND, "NeedSub", 1, -1},
      {DISPID_ONSUBSOUND, "id", 70000, 70000},
  };
  for (const auto& c : cases) {
    const auto proxy = ProxyFor(c.event);
    ASSERT_EQ(PutVariant(proxy.Get(), c.property, Long(c.put)), S_OK) << c.property;
    EXPECT_EQ(GetLong(proxy.Get(), c.property), c.read) << c.property << " " << c.put;
  }
  // A 16-bit property refuses what does not fit, as automation does.
  EXPECT_EQ(PutVariant(ProxyFor(DISPID_ONSUBIMAGE).Get(), "id", Long(40000)), DISP_E_OVERFLOW);
}

// Through the typed interface a VARIANT_BOOL keeps any 16-bit value such as 0x1234. The late-bound
// put above turns 1 into -1.
TEST(CDataProxy, typed_boolean_need_sub_keeps_its_16_bits) {
  IDataProxyBackgroundColor* color = nullptr;
  ASSERT_EQ(CDataProxyBackgroundColor::CreateInstance(&color), S_OK);
  const auto holder = ComPtr<IDataProxyBackgroundColor>::Attach(color);
  VARIANT_BOOL value = 0;
  color->put_NeedSub(0x1234);
  color->get_NeedSub(&value);
  EXPECT_EQ(value, 0x1234);
}

// The stored string is independent of the caller's BSTR, so replacing text after the put changes
// nothing. Characters outside the Basic Multilingual Plane, such as U+1F600, must survive the
// round trip.
TEST(CDataProxy, strings_are_kept_as_narrow_copies) {
  IDataProxyGetUrl* url = nullptr;
  ASSERT_EQ(CDataProxyGetUrl::CreateInstance(&url), S_OK);
  const auto holder = ComPtr<IDataProxyGetUrl>::Attach(url);
  BStr text(u"http://\u00fcber.example/\u2713/\U0001F600");
  ASSERT_EQ(url->put_Url(text.Get()), S_OK);
  text = BStr(u"changed after the put");
  BStr back;
  ASSERT_EQ(url->get_Url(back.Put()), S_OK);
  EXPECT_EQ(back.View(), u"http://\u00fcber.example/\u2713/\U0001F600");
  // Each get hands out a new string.
  BStr again;
  url->get_Url(again.Put());
  EXPECT_NE(again.Get(), back.Get());
  // A null host string is the empty string.
  ASSERT_EQ(url->put_Target(nullptr), S_OK);
  url->get_Target(back.Put());
  EXPECT_EQ(back.Length(), 0u);
  EXPECT_EQ(url->get_Url(nullptr), E_POINTER);
}

// CreateInstance gives one reference and the successful QueryInterface adds one, so AddRef returns
// 3. The failed QueryInterface adds none. After dispatch releases its reference, the last Release
// returns 0.
TEST(CDataProxy, interfaces_and_reference_counts) {
  IDataProxySound* sound = nullptr;
  ASSERT_EQ(CDataProxySound::CreateInstance(&sound), S_OK);
  ComPtr<IDispatch> dispatch;
  EXPECT_EQ(sound->QueryInterface(IID_IDispatch, dispatch.PutVoid()), S_OK);
  ComPtr<IUnknown> other;
  EXPECT_EQ(sound->QueryInterface(IID_IDataProxyImage, other.PutVoid()), E_NOINTERFACE);
  EXPECT_EQ(sound->AddRef(), 3u);
  EXPECT_EQ(sound->Release(), 2u);
  dispatch.Reset();
  EXPECT_EQ(sound->Release(), 0u);
}

}  // namespace
