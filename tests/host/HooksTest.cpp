/*
 * Exercises the Hook* functions a walk calls with its values and a context pointer. Each hook
 * fires its event through a data proxy to the sinks connected to that context, then copies the
 * proxy's properties back into the caller's variables. The fixture gives each test its own CTallis
 * as context, and Connect attaches FakeSinks whose handlers use the typed IDataProxy interfaces or
 * go by name through Read and Write. AllHooks passes distinctive values to every hook, so a stray
 * write shows in ExpectUnchanged.
 */
#include "host/Hooks.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "host/CTallis.h"
#include "host/FakeSink.h"
#include "platform/ComPtr.h"

namespace {

using platform::BStr;
using platform::ComPtr;
using testing_support::As;
using testing_support::FakeSink;

class HookTest : public ::testing::Test {
 protected:
  // Each test gets its own CTallis, released in the destructor, so a sink connected in one test
  // never receives another test's events.
  HookTest() { CTallis::CreateInstance(&tallis_); }
  ~HookTest() override { tallis_->Release(); }

  // The hooks see the host object only as an untyped context pointer; the first test also passes
  // nullptr there.
  void* Context() { return tallis_; }
  // The returned ComPtr keeps the sink alive for the test; an empty handler makes a sink that sees
  // every event but changes nothing.
  ComPtr<FakeSink> Connect(FakeSink::Handler handler) {
    auto sink = FakeSink::Make(std::move(handler));
    testing_support::Connect(tallis_, sink.Get());
    return sink;
  }

  CTallis* tallis_ = nullptr;
};

// Late-bound property get by name, converted to a BSTR so any type compares as text: an int32
// holding INT32_MIN reads as u"-2147483648", a SHORT of -25536 as u"-25536".
std::u16string Read(IDispatch* proxy, const char16_t* name) {
  LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
  DISPID id = 0;
  proxy->GetIDsOfNames(IID_NULL, names, 1, 0, &id);
  DISPPARAMS none{nullptr, nullptr, 0, 0};
  platform::Variant value;
  proxy->Invoke(id, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, value.Ptr(), nullptr, nullptr);
  platform::Variant text;
  VariantChangeType(text.Ptr(), value.Ptr(), 0, VT_BSTR);
  return std::u16string(text->bstrVal, SysStringLen(text->bstrVal));
}

// A property put passes its value as the one argument named DISPID_PROPERTYPUT; the proxy must
// convert the string to the property's type, e.g. u"1" into NeedSub. A failure names the property,
// narrowed code unit by code unit.
void Write(IDispatch* proxy, const char16_t* name, const char16_t* value) {
  LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
  DISPID id = 0;
  proxy->GetIDsOfNames(IID_NULL, names, 1, 0, &id);
  // text owns the BSTR and frees it at scope end; arg only borrows it, so arg is not cleared.
  BStr text(value);
  VARIANT arg;
  VariantInit(&arg);
  arg.vt = VT_BSTR;
  arg.bstrVal = text.Get();
  DISPID named = DISPID_PROPERTYPUT;
  DISPPARAMS params{&arg, &named, 1, 1};
  EXPECT_EQ(
      proxy->Invoke(id, IID_NULL, 0, DISPATCH_PROPERTYPUT, &params, nullptr, nullptr, nullptr),
      S_OK)
      << std::string(name, name + std::char_traits<char16_t>::length(name));
}

// Every hook, with values that must come back unchanged when no sink answers.
struct AllHooks {
  CString a = "target";
  CString b = "http://example.org/";
  CString c = "c";
  // Thirteen distinct values, so a hook that writes any of them, or mixes up two of the pointers,
  // fails ExpectUnchanged.
  int32_t n[13] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13};
  // flags and color have their high bits set, so narrowing or sign extension on the way back would
  // change them.
  uint16_t flags = 0xABCD;
  uint32_t color = 0xFF336699;
  int32_t noscale = 0;

  // This call order fixes the event sequence the silent-sink test expects; the image id 40000 does
  // not fit a signed 16-bit value.
  std::vector<int32_t> Run(void* context) {
    return {
        HookGetUrl(a, b, context),
        HookGotoFrame(a, context),
        HookSetTarget(a, context),
        HookString(a, context),
        HookFunctionName(a, context),
        HookParameterName(a, context),
        HookBeforeSubText(context),
        HookClipName(a, context),
        HookFrameLabel(a, context),
        HookImage(40000, a, b, &n[0], &noscale, context),
        HookBackgroundColor(&color, context),
        HookSound(a, 7, b, context),
    };
  }
  void RunTexts(void* context) {
    HookText(a, b, &n[0], &n[1], &n[2], &n[3], &n[4], &n[5], &n[6], &n[7], context);
    HookEditText(&flags, a, b, &n[0], &n[1], &n[2], &n[3], &n[4], &n[5], &n[6], &n[7], &n[8], &n[9],
                 c, c, context);
  }
  void ExpectUnchanged() const {
    EXPECT_STREQ(a.c_str(), "target");
    EXPECT_STREQ(b.c_str(), "http://example.org/");
    EXPECT_STREQ(c.c_str(), "c");
    for (int i = 0; i < 13; ++i) EXPECT_EQ(n[i], i + 1);
    EXPECT_EQ(flags, 0xABCD);
    EXPECT_EQ(color, 0xFF336699);
    EXPECT_EQ(noscale, 0);
  }
};

TEST_F(HookTest, Hooks_without_sink_or_context_change_nothing_and_answer_zero) {
  // With the fixture's context and with nullptr alike, there is no sink to fire, so each hook must
  // answer 0 and leave its arguments alone.
  for (void* context : {Context(), static_cast<void*>(nullptr)}) {
    AllHooks hooks;
    for (const int32_t result : hooks.Run(context)) EXPECT_EQ(result, 0);
    hooks.RunTexts(context);
    hooks.ExpectUnchanged();
  }
}

TEST_F(HookTest, Hooks_with_a_silent_sink_read_back_what_they_passed) {
  const auto sink = Connect({});
  AllHooks hooks;
  for (const int32_t result : hooks.Run(Context())) EXPECT_EQ(result, 0);
  hooks.RunTexts(Context());
  hooks.ExpectUnchanged();
  // Run gives 1 to 7, then clip name 12, frame label 13, image 11, background colour 14 and sound
  // 15; RunTexts adds text 8 and edit text 10. Copying back untouched proxies must reproduce every
  // input.
  EXPECT_EQ(sink->events, (std::vector<DISPID>{1, 2, 3, 4, 5, 6, 7, 12, 13, 11, 14, 15, 8, 10}));
}

// The rules engine reads the properties of the proxy an event's row names; were the hook to
// fire another proxy, a rule's properties would silently not be found.
TEST_F(HookTest, Hooks_fire_the_proxy_their_event_row_names) {
  // Each TALLIS_EVENT row of Events.def adds its event constant mapped to the IID of the
  // IDataProxy interface the row names.
  const std::map<DISPID, const IID*> rowProxy = {
#define TALLIS_EVENT(name, constant, id, proxy, hook) {constant, &IID_IDataProxy##proxy},
#include "host/Events.def"
#undef TALLIS_EVENT
  };
  std::map<DISPID, bool> fired;  // whether the proxy was of the row's interface
  // An event without a row, or whose proxy refuses QueryInterface for the row's interface, is
  // recorded as false.
  const auto sink = Connect([&](DISPID event, IDispatch* proxy) {
    ComPtr<IUnknown> typed;
    const auto row = rowProxy.find(event);
    fired[event] =
        row != rowProxy.end() && SUCCEEDED(proxy->QueryInterface(*row->second, typed.PutVoid()));
  });
  AllHooks hooks;
  hooks.Run(Context());
  hooks.RunTexts(Context());
  // Equal sizes with every entry true mean AllHooks fired each row's event and nothing outside the
  // table.
  EXPECT_EQ(fired.size(), rowProxy.size());
  for (const auto& [event, matches] : fired) EXPECT_TRUE(matches) << "event " << event;
}

TEST_F(HookTest, Hooks_string_events_read_back_the_string_and_answer_need_sub) {
  using StringHook = int32_t (*)(CString&, void*);
  // Every hook that takes one string, with the event it fires.
  const struct {
    StringHook hook;
    DISPID event;
  } cases[] = {{HookGotoFrame, 2},    {HookSetTarget, 3},     {HookString, 4},
               {HookFunctionName, 5}, {HookParameterName, 6}, {HookClipName, 12},
               {HookFrameLabel, 13}};
  DISPID seen = 0;
  // seen is overwritten on each event, so checking it after each hook ties that hook to its event
  // id.
  const auto sink = Connect([&](DISPID event, IDispatch* proxy) {
    seen = event;
    // The hook hands the UTF-8 bytes of café to the proxy as UTF-16; the write adds characters
    // beyond Latin-1, one a surrogate pair, and NeedSub -7 shows the hook returns NeedSub as it
    // is, not as a bool.
    EXPECT_EQ(Read(proxy, u"String"), u"caf\u00e9");
    Write(proxy, u"String", u"\u65b0\u3057\u3044 \U0001F600");
    As<IDataProxyString>(proxy, IID_IDataProxyString)->put_NeedSub(-7);
  });
  for (const auto& c : cases) {
    CString value("caf\xC3\xA9");
    EXPECT_EQ(c.hook(value, Context()), -7);
    EXPECT_EQ(seen, c.event);
    // The UTF-8 form of what the handler wrote: three-byte sequences, and one four-byte sequence
    // for the surrogate pair.
    EXPECT_STREQ(value.c_str(), "\xE6\x96\xB0\xE3\x81\x97\xE3\x81\x84 \xF0\x9F\x98\x80");
  }
}

TEST_F(HookTest, HookGetUrl_second_sink_sees_the_first_sinks_change) {
  std::u16string secondSaw;
  // Both sinks get the same proxy, the first before the second: the second reads the first one's
  // Url, and the hook copies back the final Url and Target and answers NeedSub, here written as
  // the text "1".
  const auto first =
      Connect([](DISPID, IDispatch* proxy) { Write(proxy, u"Url", u"https://first/"); });
  const auto second = Connect([&](DISPID, IDispatch* proxy) {
    secondSaw = Read(proxy, u"Url");
    Write(proxy, u"Target", u"_blank");
    Write(proxy, u"NeedSub", u"1");
  });
  CString target("_self");
  CString url("http://old/");
  EXPECT_EQ(HookGetUrl(target, url, Context()), 1);
  EXPECT_EQ(secondSaw, u"https://first/");
  EXPECT_STREQ(target.c_str(), "_blank");
  EXPECT_STREQ(url.c_str(), "https://first/");
}

TEST_F(HookTest, HookGetUrl_a_failing_sink_is_ignored_and_its_changes_kept) {
  const auto sink = Connect([](DISPID, IDispatch* proxy) { Write(proxy, u"Url", u"changed"); });
  // With the sink's result set to E_FAIL, the hook still answers 0 and keeps the Url the handler
  // wrote before returning.
  sink->result = E_FAIL;
  CString target;
  CString url("old");
  EXPECT_EQ(HookGetUrl(target, url, Context()), 0);
  EXPECT_STREQ(url.c_str(), "changed");
}

TEST_F(HookTest, HookGetUrl_a_proxy_kept_after_its_event_changes_nothing) {
  ComPtr<IDataProxyGetUrl> kept;
  const auto sink = Connect(
      [&](DISPID, IDispatch* proxy) { kept = As<IDataProxyGetUrl>(proxy, IID_IDataProxyGetUrl); });
  CString target("t");
  CString url("u");
  EXPECT_EQ(HookGetUrl(target, url, Context()), 0);
  ASSERT_TRUE(kept);
  const BStr later(u"later");
  // The event has returned, so puts on the kept proxy still succeed but no longer reach url or
  // target; the copy back happens once, when the event returns.
  EXPECT_EQ(kept->put_Url(later.Get()), S_OK);
  EXPECT_EQ(kept->put_NeedSub(1), S_OK);
  EXPECT_STREQ(url.c_str(), "u");
  EXPECT_STREQ(target.c_str(), "t");
}

TEST_F(HookTest, HookBeforeSubText_shows_its_question_and_answers_need_sub) {
  std::u16string seen;
  const auto sink = Connect([&](DISPID, IDispatch* proxy) {
    seen = Read(proxy, u"String");
    Write(proxy, u"String", u"ignored");
    Write(proxy, u"NeedSub", u"1");
  });
  // The question is the fixed text OnBeforeSubText; the sink's write to String does not carry into
  // the next call, and the answer is the sink's NeedSub, here 1.
  EXPECT_EQ(HookBeforeSubText(Context()), 1);
  EXPECT_EQ(seen, u"OnBeforeSubText");
  EXPECT_EQ(HookBeforeSubText(Context()), 1);
  EXPECT_EQ(seen, u"OnBeforeSubText");
}

TEST_F(HookTest, HookText_reads_back_all_ten_values_and_decides_nothing) {
  const auto sink = Connect([](DISPID, IDispatch* proxy) {
    EXPECT_EQ(Read(proxy, u"Text"), u"Hello");
    EXPECT_EQ(Read(proxy, u"FontName"), u"Arial");
    EXPECT_EQ(Read(proxy, u"Advance"), u"-2147483648");
    EXPECT_EQ(Read(proxy, u"NeedSub"), u"0");
    const auto text = As<IDataProxyText>(proxy, IID_IDataProxyText);
    const BStr words(u"Bye");
    text->put_Text(words.Get());
    text->put_Bold(1);
    text->put_Italic(1);
    text->put_height(400);
    text->put_Color(0x00FF0000);
    text->put_Alpha(128);
    text->put_x(-5);
    text->put_y(6);
    text->put_Advance(20);
    text->put_NeedSub(1);
  });
  CString text("Hello");
  CString font("Arial");
  int32_t bold = 0, italic = 0, height = 240, color = 0x000000FF, alpha = 255, x = 0, y = 0;
  int32_t advance = INT32_MIN;
  // Although the sink set NeedSub to 1, HookText answers S_OK; every value except FontName, which
  // the sink never writes, comes back changed.
  EXPECT_EQ(
      HookText(text, font, &bold, &italic, &height, &color, &alpha, &x, &y, &advance, Context()),
      S_OK);
  EXPECT_STREQ(text.c_str(), "Bye");
  EXPECT_STREQ(font.c_str(), "Arial");
  EXPECT_EQ(bold, 1);
  EXPECT_EQ(italic, 1);
  EXPECT_EQ(height, 400);
  EXPECT_EQ(color, 0x00FF0000);
  EXPECT_EQ(alpha, 128);
  EXPECT_EQ(x, -5);
  EXPECT_EQ(y, 6);
  EXPECT_EQ(advance, 20);
}

TEST_F(HookTest, HookEditText_flags_travel_as_16_bits) {
  const auto sink = Connect([](DISPID, IDispatch* proxy) {
    // The 16-bit flags 0xFFFF show as the SHORT -1, and the SHORT 0x8001 comes back as the
    // unsigned 0x8001.
    EXPECT_EQ(Read(proxy, u"Flags"), u"-1");
    EXPECT_EQ(Read(proxy, u"VarName"), u"name");
    const auto edit = As<IDataProxyEditText>(proxy, IID_IDataProxyEditText);
    edit->put_Flags(static_cast<SHORT>(0x8001));
    edit->put_Leading(-3);
    const BStr value(u"value");
    edit->put_Text(value.Get());
  });
  uint16_t flags = 0xFFFF;
  CString font("Verdana");
  CString chars("abc");
  CString var("name");
  CString text("old");
  int32_t n[10] = {};
  HookEditText(&flags, font, chars, &n[0], &n[1], &n[2], &n[3], &n[4], &n[5], &n[6], &n[7], &n[8],
               &n[9], var, text, Context());
  EXPECT_EQ(flags, 0x8001);
  // n[9] is the integer the proxy calls Leading.
  EXPECT_EQ(n[9], -3);
  EXPECT_STREQ(text.c_str(), "value");
  EXPECT_STREQ(var.c_str(), "name");
}

TEST_F(HookTest, HookImage_shows_a_16_bit_id_and_reads_back_all_but_it) {
  const auto sink = Connect([](DISPID, IDispatch* proxy) {
    const auto image = As<IDataProxyImage>(proxy, IID_IDataProxyImage);
    SHORT id = 0;
    image->get_id(&id);
    // 40000 read as a signed 16-bit value: 40000 - 65536 = -25536.
    EXPECT_EQ(id, -25536);
    EXPECT_EQ(Read(proxy, u"id"), u"-25536");
    EXPECT_EQ(Read(proxy, u"noscale"), u"0");
    image->put_id(5);
    const BStr file(u"/tmp/new.png");
    image->put_image(file.Get());
    image->put_Quality(80);
    image->put_noscale(VARIANT_TRUE);
    image->put_NeedSub(1);
  });
  CString path;
  CString mask;
  int32_t quality = 0;
  int32_t noscale = 0;
  // The hook answers the sink's NeedSub, 1; path and quality take the sink's values, and mask,
  // never written, stays empty.
  EXPECT_EQ(HookImage(40000, path, mask, &quality, &noscale, Context()), 1);
  EXPECT_STREQ(path.c_str(), "/tmp/new.png");
  EXPECT_STREQ(mask.c_str(), "");
  EXPECT_EQ(quality, 80);
  EXPECT_EQ(noscale, 0xFFFF);  // the 16-bit reading, in the low half
}

TEST_F(HookTest, HookBackgroundColor_white_becomes_cyan_and_alpha_stays) {
  const auto sink = Connect([](DISPID, IDispatch* proxy) {
    EXPECT_EQ(Read(proxy, u"red"), u"255");
    EXPECT_EQ(Read(proxy, u"green"), u"255");
    EXPECT_EQ(Read(proxy, u"blue"), u"255");
    const auto color = As<IDataProxyBackgroundColor>(proxy, IID_IDataProxyBackgroundColor);
    color->put_red(0);
    color->put_NeedSub(static_cast<VARIANT_BOOL>(0xFFFF));
  });
  // Alpha sits in the top byte, then red: zeroing red turns 0x80FFFFFF into 0x8000FFFF, keeping
  // alpha 0x80.
  uint32_t color = 0x80FFFFFF;
  EXPECT_EQ(HookBackgroundColor(&color, Context()), -1);  // sign-extended from 16 bits
  EXPECT_EQ(color, 0x8000FFFFu);
}

TEST_F(HookTest, HookSound_reads_back_only_the_mp3_path) {
  const auto sink = Connect([](DISPID, IDispatch* proxy) {
    EXPECT_EQ(Read(proxy, u"ExportName"), u"jingle");
    EXPECT_EQ(Read(proxy, u"id"), u"42");
    EXPECT_EQ(Read(proxy, u"Mp3File"), u"");
    Write(proxy, u"ExportName", u"renamed");
    Write(proxy, u"Mp3File", u"/tmp/new.mp3");
    As<IDataProxySound>(proxy, IID_IDataProxySound)->put_NeedSub(1);
  });
  CString name("jingle");
  CString mp3;
  // Only Mp3File is copied back; the ExportName write is dropped and name stays as passed.
  EXPECT_EQ(HookSound(name, 42, mp3, Context()), 1);
  EXPECT_STREQ(name.c_str(), "jingle");
  EXPECT_STREQ(mp3.c_str(), "/tmp/new.mp3");
}

}  // namespace
