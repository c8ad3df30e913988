// The substitution walk through the host interface: movies built byte by byte are loaded
// with a sink that answers the events, saved, and the saved records read back.
#include <gtest/gtest.h>

#include <cstdio>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "host/FakeSink.h"
#include "host/tallis.h"
#include "platform/ComPtr.h"
#include "platform/Encoding.h"
#include "swf/ActionTestReader.h"
#include "swf/ColorTransform.h"
#include "swf/Data.h"
#include "swf/Matrix.h"

namespace {

using platform::BStr;
using platform::ComPtr;
using testing_support::Cat;
using testing_support::U8;
using testing_support::U16;
using testing_support::As;
using testing_support::Bytes;
using testing_support::FakeSink;
using testing_support::ActionRecord;
using testing_support::Str;
using testing_support::TagRecord;
using testing_support::U32;

// ---- byte code and tag bodies ----

Bytes Op(uint8_t code) { return {code}; }
// An ActionPush record holds a type byte followed by its data for each value; PStr is type 0, a
// string.
Bytes Push(std::initializer_list<Bytes> values) { return ActionRecord(0x96, Cat(values)); }
Bytes PStr(std::string_view s) { return Cat({U8(0), Str(s)}); }
// The offset is stored in 16 bits, so a negative distance becomes its two's complement, e.g. -16
// as 0xFFF0.
Bytes Branch(uint8_t code, int distance) {
  return ActionRecord(code, U16(static_cast<uint16_t>(distance)));
}
// An ActionGetURL record holding the URL and then the target.
Bytes GetUrl(std::string_view url, std::string_view target) {
  return ActionRecord(0x83, Cat({Str(url), Str(target)}));
}
// A single zero byte, the End action that closes an action list.
const Bytes kEnd = {0};
constexpr uint8_t kJump = 0x99, kIf = 0x9D, kPlay = 0x06, kStop = 0x07, kTrace = 0x26,
                  kPop = 0x17;

Bytes Frame(const Bytes& tags) {
  return Cat({tags, TagRecord(swf::kTagShowFrame, {}), TagRecord(swf::kTagEnd, {})});
}

// ---- the host side ----

struct Answer {
  // The first answer whose event and offered value both match is applied; later ones are not
  // looked at.
  DISPID event;
  std::string from;  // the value offered (for getURL: the URL)
  std::string to;
};

// A null BSTR reads as empty.
std::string Utf8(BSTR s) { return platform::Utf16ToUtf8(std::u16string_view(s ? s : u"", SysStringLen(s))); }
BStr Wide(const std::string& s) {
  // value() throws when the text is not valid UTF-8.
  const auto wide = platform::Utf8ToUtf16(s).value();
  return BStr::Attach(SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size())));
}

// The prefix each offered value gets in WalkResult::seen; events without a case here are recorded
// as "other".
const char* Short(DISPID event) {
  switch (event) {
    case DISPID_ONSUBACTIONGETURL: return "url";
    case DISPID_ONSUBACTIONGOTOFRAME: return "goto";
    case DISPID_ONSUBACTIONSETTARGET: return "settarget";
    case DISPID_ONSUBACTIONSTRING: return "string";
    case DISPID_ONSUBACTIONFUNCTIONNAME: return "function";
    case DISPID_ONSUBACTIONPARAMETERNAME: return "parameter";
    case DISPID_ONSUBCLIPNAME: return "clip";
    case DISPID_ONSUBFRAMELABEL: return "label";
    case DISPID_ONSUBBACKGROUNDCOLOR: return "color";
    default: return "other";
  }
}

struct WalkResult {
  std::vector<std::string> seen;  // "event value" per event, in order
  Bytes saved;                    // the plain (FWS) movie
  std::string out;                // what the walk printed on stdout
  std::string err;                // and on stderr
};

// Loads `movie` through the component with a sink giving `answers`, saves it uncompressed.
WalkResult Walk(const Bytes& movie, const std::vector<Answer>& answers,
                const std::string& name = "walk.swf") {
  WalkResult result;
  const auto path = testing_support::TempPath(name);
  testing_support::WriteFile(path, movie);
  // Records every offer and applies the first matching answer: GetURL is matched on its URL and
  // records URL and target, the background colour on "r,g,b", and every other event on the String
  // of an IDataProxyString.
  const auto sink = FakeSink::Make([&](DISPID event, IDispatch* proxy) {
    if (event == DISPID_ONSUBACTIONGETURL) {
      const auto p = As<IDataProxyGetUrl>(proxy, IID_IDataProxyGetUrl);
      BStr url, target;
      p->get_Url(url.Put());
      p->get_Target(target.Put());
      result.seen.push_back("url " + Utf8(url.Get()) + " " + Utf8(target.Get()));
      for (const Answer& a : answers) {
        if (a.event == event && a.from == Utf8(url.Get())) {
          p->put_Url(Wide(a.to).Get());
          p->put_NeedSub(1);
          break;
        }
      }
      return;
    }
    if (event == DISPID_ONSUBBACKGROUNDCOLOR) {
      const auto p = As<IDataProxyBackgroundColor>(proxy, IID_IDataProxyBackgroundColor);
      LONG r = 0, g = 0, b = 0;
      p->get_red(&r);
      p->get_green(&g);
      p->get_blue(&b);
      const std::string rgb =
          std::to_string(r) + "," + std::to_string(g) + "," + std::to_string(b);
      result.seen.push_back("color " + rgb);
      for (const Answer& a : answers) {
        if (a.event == event && a.from == rgb) {
          int nr = 0, ng = 0, nb = 0;
          // The answer's "r,g,b" text is parsed back into the three components.
          std::sscanf(a.to.c_str(), "%d,%d,%d", &nr, &ng, &nb);
          p->put_red(nr);
          p->put_green(ng);
          p->put_blue(nb);
          p->put_NeedSub(VARIANT_TRUE);
          break;
        }
      }
      return;
    }
    const auto p = As<IDataProxyString>(proxy, IID_IDataProxyString);
    // A proxy without the string interface is recorded by its event name alone.
    if (!p) {
      result.seen.push_back(Short(event));
      return;
    }
    BStr value;
    p->get_String(value.Put());
    result.seen.push_back(std::string(Short(event)) + " " + Utf8(value.Get()));
    for (const Answer& a : answers) {
      if (a.event == event && a.from == Utf8(value.Get())) {
        p->put_String(Wide(a.to).Get());
        p->put_NeedSub(1);
        break;
      }
    }
  });
  ComPtr<ITallis> tallis;
  EXPECT_EQ(CreateTallis(tallis.Put()), S_OK);
  // Connected before load, so the walk that runs during load reaches this sink.
  testing_support::Connect(tallis.Get(), sink.Get());
  const std::string s = path.string();
  const BStr bpath(std::u16string(s.begin(), s.end()).c_str());
  // Captured across both load and save, so warnings from either land in the result.
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  const HRESULT loaded = tallis->load(bpath.Get());
  platform::Variant saved;
  // VARIANT_FALSE asks for the uncompressed movie, the form MovieTagRecords splits.
  const HRESULT written = tallis->save2(VARIANT_FALSE, saved.Ptr());
  result.err = testing::internal::GetCapturedStderr();
  result.out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(loaded, S_OK);
  EXPECT_EQ(written, S_OK);
  // Bytes are copied only when save2 succeeded; otherwise saved stays empty.
  if (written == S_OK) {
    void* data = nullptr;
    SafeArrayAccessData(saved->parray, &data);
    const auto* bytes = static_cast<const uint8_t*>(data);
    result.saved.assign(bytes, bytes + saved->parray->rgsabound[0].cElements);
    SafeArrayUnaccessData(saved->parray);
  }
  return result;
}

using Tag = testing_support::SplitTag;
using testing_support::MovieTagRecords;
using testing_support::SplitTagRecords;

// The body of the first tag with this code.
Bytes FirstBody(const std::vector<Tag>& tags, int code) {
  for (const Tag& t : tags) {
    if (t.code == code) return t.body;
  }
  // A missing tag fails the test and gives an empty body.
  ADD_FAILURE() << "no tag " << code;
  return {};
}

// ---- scripts ----

struct ScriptCase {
  const char* what;
  Bytes code;  // the DoAction body
  std::vector<Answer> answers;
  std::vector<std::string> seen;
  std::string expected;  // the saved body as the test reader describes it
  // The sum of the string length changes plus any change in how an operand is encoded.
  long growth;           // saved body size minus read body size
};

TEST(SubstitutionWalk_actions, substituted_strings_resize_their_records_and_containers) {
  const Bytes url = GetUrl("http://a.example/", "_self");
  // Lengthening "hello" to "hello, world" adds 7 bytes to this push and to every size field that
  // covers it.
  const Bytes hello = Push({PStr("hello")});
  // The push and a Trace form the body of the DefineFunction2 and With cases, each of which grows
  // by the same 7.
  const Bytes helloBody = Cat({hello, Op(kTrace)});
  // A jump over the push inside a function body: both the jump offset and the function's code size
  // must grow.
  const Bytes withJump = Cat({Branch(kJump, int(hello.size())), hello, Op(kTrace)});
  // The span the Try record's size covers; the Pop after it is the one-byte catch block and Stop
  // the one-byte finally block, while the register case has no finally block.
  const Bytes tryBlock = Cat({hello, Op(kTrace)});
  const Answer lengthenHello{DISPID_ONSUBACTIONSTRING, "hello", "hello, world"};

  // Growth traced per case: the backward If counts push, Trace and its own 5 bytes back to the
  // push's start and must still reach it; the function adds 1 for f, 2 for a and 7 for hello; pool
  // string and pushed string change together, 1 + 1; goto, target and emptied string give 2 + 6 -
  // 4.
  const std::vector<ScriptCase> cases = {
      {"a lengthened URL with a jump over it",
       Cat({Branch(kJump, int(url.size())), url, Op(kPlay), kEnd}),
       {{DISPID_ONSUBACTIONGETURL, "http://a.example/", "http://a.example/0123456789"}},
       {"url http://a.example/ _self"},
       "Jump(#2);GetURL('http://a.example/0123456789','_self');Play",
       10},
      {"a backward If over a lengthened push",
       Cat({hello, Op(kTrace), Branch(kIf, -int(hello.size() + 1 + 5)),
            kEnd}),
       {lengthenHello},
       {"string hello"},
       "Push(str 'hello, world');Trace;If(#0)",
       7},
      {"a function body holding a jump and a lengthened string",
       Cat({ActionRecord(0x9B, Cat({Str("f"), U16(1), Str("a"), U16(uint16_t(withJump.size()))})),
            withJump, Op(kPlay), kEnd}),
       {{DISPID_ONSUBACTIONFUNCTIONNAME, "f", "fn"},
        {DISPID_ONSUBACTIONPARAMETERNAME, "a", "arg"},
        lengthenHello},
       {"function f", "parameter a", "string hello"},
       "DefineFunction('fn','arg'){Jump(#2);Push(str 'hello, world');Trace};Play",
       10},
      {"a DefineFunction2 body",
       Cat({ActionRecord(0x8E, Cat({Str("g"), U16(1), U8(3), U16(0x0004), U8(1), Str("p"),
                              U16(uint16_t(helloBody.size()))})),
            helloBody, Op(kPlay), kEnd}),
       {lengthenHello},
       {"function g", "parameter p", "string hello"},
       "DefineFunction2('g',regs 3,flags 0x4,r1 'p'){Push(str 'hello, world');Trace};Play",
       7},
      {"a With body",
       Cat({ActionRecord(0x94, U16(uint16_t(helloBody.size()))), helloBody, Op(kPlay), kEnd}),
       {lengthenHello},
       {"string hello"},
       "With{Push(str 'hello, world');Trace};Play",
       7},
      {"a try block before its catch and finally blocks",
       Cat({ActionRecord(0x8F, Cat({U8(0x03), U16(uint16_t(tryBlock.size())), U16(1), U16(1),
                              Str("e")})),
            tryBlock, Op(kPop), Op(kStop), Op(kPlay), kEnd}),
       {lengthenHello},
       {"string hello"},
       "Try(011,'e',#2,#3){Push(str 'hello, world');Trace;Pop;Stop};Play",
       7},
      {"a try block with its catch in a register and no finally",
       Cat({ActionRecord(0x8F, Cat({U8(0x05), U16(uint16_t(tryBlock.size())), U16(1), U16(0), U8(2)})),
            tryBlock, Op(kPop), Op(kPlay), kEnd}),
       {lengthenHello},
       {"string hello"},
       "Try(101,reg 2,#2,#3){Push(str 'hello, world');Trace;Pop};Play",
       7},
      {"a With body inside a function body",
       Cat({ActionRecord(0x9B, Cat({Str("outer"), U16(0), U16(uint16_t(5 + helloBody.size() + 1))})),
            ActionRecord(0x94, U16(uint16_t(helloBody.size()))), helloBody, Op(kStop), Op(kPlay),
            kEnd}),
       {lengthenHello},
       {"function outer", "string hello"},
       "DefineFunction('outer'){With{Push(str 'hello, world');Trace};Stop};Play",
       7},
      {"a pool string and a pushed string with the same text",
       Cat({ActionRecord(0x88, Cat({U16(2), Str("same"), Str("other")})),
            Push({PStr("same"), U8(8), U8(0)}), kEnd}),
       {{DISPID_ONSUBACTIONSTRING, "same", "same!"}},
       {"string same", "string other", "string same"},
       "ConstantPool('same!','other');Push(str 'same!',lookup 0)",
       2},
      {"1- and 2-byte indexes: a rewritten script's 2-byte index below 256 shrinks",
       Cat({Push({U8(9), U16(0x0180), U8(9), U16(0x0005), U8(8), U8(7), PStr("s")}), kEnd}),
       {{DISPID_ONSUBACTIONSTRING, "s", "s"}},
       {"string s"},
       "Push(lookup 384,lookup 5,lookup 7,str 's')",
       -1},
      {"goto label, set target and an emptied string",
       Cat({ActionRecord(0x8C, Str("intro")), ActionRecord(0x8B, Str("/clip")), Push({PStr("drop")}),
            kEnd}),
       {{DISPID_ONSUBACTIONGOTOFRAME, "intro", "intro-2"},
        {DISPID_ONSUBACTIONSETTARGET, "/clip", "/clip/inner"},
        {DISPID_ONSUBACTIONSTRING, "drop", ""}},
       {"goto intro", "settarget /clip", "string drop"},
       "GoToLabel('intro-2');SetTarget('/clip/inner');Push(str '')",
       2 + 6 - 4},
      {"values of every type around a pushed string",
       Cat({Push({U8(1), U32(0x3F800000), U8(2), U8(3), U8(4), U8(2), U8(5), U8(1), U8(6),
                  U32(0x3FF00000), U32(0), U8(7), U32(0xFFFFFFFF), PStr("s")}),
            kEnd}),
       {{DISPID_ONSUBACTIONSTRING, "s", "longer"}},
       {"string s"},
       "Push(float 0x3F800000,null,undef,reg 2,bool 1,double 0x3FF00000:0x0,int -1,"
       "str 'longer')",
       5},
  };
  // In the index case the answer keeps "s" as it was yet still causes a rewrite, which writes
  // index 5 in one byte and 384 in two: -1.
  for (const ScriptCase& c : cases) {
    SCOPED_TRACE(c.what);
    const WalkResult r =
        Walk(testing_support::PlainMovie(Frame(TagRecord(swf::kTagDoAction, c.code))), c.answers);
    EXPECT_EQ(r.seen, c.seen);
    const Bytes body = FirstBody(MovieTagRecords(r.saved), swf::kTagDoAction);
    try {
      EXPECT_EQ(action_test::ReadActions(body), c.expected);
    } catch (const std::exception& e) {
      ADD_FAILURE() << e.what();
    }
    // The saved body's size change must equal the case's growth, and stderr stays empty because no
    // case needs the fallback rewrite.
    EXPECT_EQ(static_cast<long>(body.size()) - static_cast<long>(c.code.size()), c.growth);
    EXPECT_EQ(r.err, "");
  }
}

// Written from the model only when a host asked for one of its items: otherwise byte for
// byte, even where the writer would choose a shorter form.
TEST(SubstitutionWalk_actions, a_script_no_host_answered_keeps_its_bytes) {
  // Index 5 is written in two bytes, which a rewrite would shorten; with no answer the body comes
  // back unchanged, although "s" is offered.
  const Bytes code = Cat({Push({U8(9), U16(0x0005), PStr("s")}), Op(kTrace), kEnd});
  const Bytes movie = testing_support::PlainMovie(Frame(TagRecord(swf::kTagDoAction, code)));
  const WalkResult r = Walk(movie, {});
  EXPECT_EQ(r.seen, std::vector<std::string>{"string s"});
  EXPECT_EQ(FirstBody(MovieTagRecords(r.saved), swf::kTagDoAction), code);
}

TEST(SubstitutionWalk_actions, init_actions_keep_their_sprite_id) {
  // A DoInitAction body starts with its sprite id, 9, as a little-endian 16-bit value before the
  // actions.
  const Bytes code = Cat({U16(9), Push({PStr("init")}), Op(kTrace), kEnd});
  // Once without an answer and once with one, so the id survives both the verbatim path and the
  // rewrite.
  for (const bool answer : {false, true}) {
    SCOPED_TRACE(answer ? "substituted" : "unchanged");
    std::vector<Answer> answers;
    if (answer) answers.push_back({DISPID_ONSUBACTIONSTRING, "init", "initialised"});
    const WalkResult r =
        Walk(testing_support::PlainMovie(Frame(TagRecord(swf::kTagDoInitAction, code))), answers);
    EXPECT_EQ(r.seen, std::vector<std::string>{"string init"});
    const Bytes body = FirstBody(MovieTagRecords(r.saved), swf::kTagDoInitAction);
    ASSERT_GE(body.size(), 2u);
    EXPECT_EQ(body[0], 9);
    EXPECT_EQ(body[1], 0);
    // The actions after the two id bytes, rewritten only when answered.
    EXPECT_EQ(action_test::ReadActions(std::span(body).subspan(2)),
              answer ? "Push(str 'initialised');Trace" : "Push(str 'init');Trace");
  }
}

// Byte code the model cannot reproduce exactly: kept byte for byte while nothing in it
// changed, rewritten with a warning naming the tag when a string did.
TEST(SubstitutionWalk_actions, unrewritable_byte_code_is_kept_unless_a_string_changed) {
  // A jump of 1 from just before this push lands one byte into the push record, not on a record
  // boundary.
  const Bytes abc = Push({PStr("abc")});
  const Bytes jumpOut = Branch(kJump, 1 + int(abc.size()));  // past the body's end
  const struct {
    const char* what;
    Bytes code;
    std::vector<Answer> answers;
    const char* reason;    // in the warning; null: kept verbatim without one
    std::string expected;  // the rewritten tag, when rewritten
  } cases[] = {
      {"a jump into the middle of a record", Cat({Branch(kJump, 1), abc, Op(kPlay), kEnd}), {},
       nullptr, ""},
      // The jump cannot keep its target and is written as a jump to the next record.
      {"a jump into the middle of a record, string changed",
       Cat({Branch(kJump, 1), abc, Op(kPlay), kEnd}),
       {{DISPID_ONSUBACTIONSTRING, "abc", "abcdef"}},
       "a jump or block boundary does not land on a record",
       "Jump(#1);Push(str 'abcdef');Play"},
      {"a jump out of a function body",
       Cat({ActionRecord(0x9B, Cat({Str("f"), U16(0), U16(uint16_t(jumpOut.size() + abc.size()))})),
            jumpOut, abc, Op(kPlay), Op(kStop), kEnd}),
       {}, nullptr, ""},
      {"no End record", Cat({abc, Op(kPlay)}), {}, nullptr, ""},
      {"no End record, string changed", Cat({abc, Op(kPlay)}),
       {{DISPID_ONSUBACTIONSTRING, "abc", "xyz!"}}, "the byte code has no End record",
       "Push(str 'xyz!');Play"},
      {"operands longer than their fields", Cat({ActionRecord(0x8C, Cat({Str("go"), U8(0x55)})), kEnd}),
       {}, nullptr, ""},
      {"bytes after the End record", Cat({abc, kEnd, U8(0x07)}), {}, nullptr, ""},
      {"bytes after the End record, string changed", Cat({abc, kEnd, U8(0x07)}),
       {{DISPID_ONSUBACTIONSTRING, "abc", "xyz"}}, "bytes follow the End record",
       "Push(str 'xyz')"},
      // The body starts where the operands stopped, so the extra byte (Stop) is read as
      // the body's one record.
      {"a With record longer than its fields, string changed",
       Cat({ActionRecord(0x94, Cat({U16(1), U8(kStop)})), abc, kEnd}),
       {{DISPID_ONSUBACTIONSTRING, "abc", "xyz"}}, "a record's operands are not used up",
       "With{Stop};Push(str 'xyz')"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const WalkResult r =
        Walk(testing_support::PlainMovie(Frame(TagRecord(swf::kTagDoAction, c.code))), c.answers);
    const Bytes body = FirstBody(MovieTagRecords(r.saved), swf::kTagDoAction);
    if (!c.reason) {
      EXPECT_EQ(body, c.code);
      EXPECT_EQ(r.err, "");
      continue;
    }
    // The DoAction is the first record after the header, so its offset is the size of a movie with
    // no tags.
    EXPECT_NE(r.err.find(std::string("WARNING: DoAction tag at offset ") +
                         std::to_string(testing_support::PlainMovie({}).size()) + ": " +
                         c.reason + "; rewritten with the substituted strings\n"),
              std::string::npos)
        << r.err;
    try {
      EXPECT_EQ(action_test::ReadActions(body), c.expected);
    } catch (const std::exception& e) {
      ADD_FAILURE() << e.what();
    }
  }
}

TEST(SubstitutionWalk_actions, scripts_nested_too_deeply_are_kept_without_their_substitutions) {
  Bytes nested = Push({PStr("deep")});
  // Seventy With records, each wrapping everything built so far, put "deep" 70 levels down, beyond
  // the depth the walk reads.
  for (int i = 0; i < 70; ++i) nested = Cat({ActionRecord(0x94, U16(uint16_t(nested.size()))), nested});
  // The shallow push comes first and is answered, yet the whole tag is saved as read.
  const Bytes code = Cat({Push({PStr("shallow")}), nested, kEnd});
  const WalkResult r = Walk(testing_support::PlainMovie(Frame(TagRecord(swf::kTagDoAction, code))),
                            {{DISPID_ONSUBACTIONSTRING, "shallow", "changed"}});
  // Strings below the depth the walk reads are not offered.
  EXPECT_EQ(r.seen, std::vector<std::string>{"string shallow"});
  EXPECT_EQ(FirstBody(MovieTagRecords(r.saved), swf::kTagDoAction), code);
  EXPECT_NE(r.err.find("scripts nest too deeply; kept as it was, without its substitutions"),
            std::string::npos)
      << r.err;
}

TEST(SubstitutionWalk_actions, unknown_push_type_warns_on_stdout_and_keeps_the_values_before_it) {
  const struct {
    uint8_t type;
    const char* warning;
  } types[] = {
      {0x0A, "\n    WARNING: unknown push data type #10 (0x0A) -- skip 2 bytes\n"},
      {0xF0, "\n    WARNING: unknown push data type #-16 (0xF0) -- skip 2 bytes\n"},
  };
  for (const auto& t : types) {
    // A string, the int 5 (type 7), then the unknown type byte and two more bytes; the warning
    // prints the type as a signed byte, so 0xF0 is #-16, and skips the two bytes left in the
    // record.
    const Bytes code = Cat({Push({PStr("a"), U8(7), U32(5), U8(t.type), U8(0xEE), U8(0xEE)}),
                            Op(kPlay), kEnd});
    const Bytes movie = testing_support::PlainMovie(Frame(TagRecord(swf::kTagDoAction, code)));
    SCOPED_TRACE(t.warning);
    // Nothing changed: the tag goes back as it was.
    WalkResult r = Walk(movie, {});
    EXPECT_EQ(r.out, t.warning);
    EXPECT_EQ(FirstBody(MovieTagRecords(r.saved), swf::kTagDoAction), code);
    // A string changed: the record keeps the two values read before the unknown one.
    r = Walk(movie, {{DISPID_ONSUBACTIONSTRING, "a", "abc"}});
    EXPECT_EQ(r.out, t.warning);
    EXPECT_NE(r.err.find("a push value has an unknown type; rewritten with the substituted "
                         "strings"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(action_test::ReadActions(FirstBody(MovieTagRecords(r.saved), swf::kTagDoAction)),
              "Push(str 'abc',int 5);Play");
  }
}

// ---- tags ----

TEST(SubstitutionWalk_tags, a_sprites_label_and_script_are_offered_and_stay_in_the_sprite) {
  // A sprite body: id 5, one frame, then its own label, script, ShowFrame and End.
  const Bytes sprite =
      Cat({U16(5), U16(1), TagRecord(swf::kTagFrameLabel, Str("inner")),
           TagRecord(swf::kTagDoAction, Cat({Push({PStr("in sprite")}), Op(kTrace), kEnd})),
           TagRecord(swf::kTagShowFrame, {}), TagRecord(swf::kTagEnd, {})});
  const Bytes movie = testing_support::PlainMovie(Frame(Cat(
      {TagRecord(swf::kTagDefineSprite, sprite), TagRecord(swf::kTagFrameLabel, Str("outer"))})));
  const WalkResult r = Walk(movie, {{DISPID_ONSUBFRAMELABEL, "inner", "inner-renamed"},
                                    {DISPID_ONSUBACTIONSTRING, "in sprite", "in the sprite"}});
  // The walk enters the sprite before going on with the outer tags, so the inner label and script
  // are offered before the outer label.
  EXPECT_EQ(r.seen, (std::vector<std::string>{"label inner", "string in sprite", "label outer"}));
  const auto top = MovieTagRecords(r.saved);
  EXPECT_EQ(FirstBody(top, swf::kTagFrameLabel), Str("outer"));
  const Bytes saved = FirstBody(top, swf::kTagDefineSprite);
  ASSERT_GE(saved.size(), 4u);
  // The sprite's id and frame count stay ahead of its rewritten records.
  EXPECT_EQ(Bytes(saved.begin(), saved.begin() + 4), Cat({U16(5), U16(1)}));
  // The sprite's own records follow its 4-byte header.
  const auto inner = SplitTagRecords(std::span(saved).subspan(4));
  ASSERT_EQ(inner.size(), 4u);
  EXPECT_EQ(inner[0].code, swf::kTagFrameLabel);
  EXPECT_EQ(inner[0].body, Str("inner-renamed"));
  EXPECT_EQ(inner[1].code, swf::kTagDoAction);
  EXPECT_EQ(action_test::ReadActions(inner[1].body), "Push(str 'in the sprite');Trace");
  EXPECT_EQ(inner[2].code, swf::kTagShowFrame);
  EXPECT_EQ(inner[3].code, swf::kTagEnd);
}

TEST(SubstitutionWalk_tags, named_anchors_both_ways) {
  // A label with the trailing anchor flag byte is offered with a leading #; an answer with # keeps
  // or adds the flag and one without drops it, so "plain" answered "#plain" becomes an anchor.
  const Bytes anchorTop = Cat({Str("top"), U8(1)});
  const struct {
    Bytes stored;
    const char* offered;
    std::optional<std::string> answer;
    Bytes saved;
  } cases[] = {
      {anchorTop, "#top", std::nullopt, anchorTop},
      {anchorTop, "#top", "#top", anchorTop},
      {anchorTop, "#top", "top", Str("top")},
      {anchorTop, "#top", "#bottom", Cat({Str("bottom"), U8(1)})},
      {Str("plain"), "plain", "#plain", Cat({Str("plain"), U8(1)})},
      {Str("plain"), "plain", "renamed", Str("renamed")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.offered) + " -> " + c.answer.value_or("(kept)"));
    std::vector<Answer> answers;
    // Without an answer the label is offered but saved as read.
    if (c.answer) answers.push_back({DISPID_ONSUBFRAMELABEL, c.offered, *c.answer});
    const WalkResult r =
        Walk(testing_support::PlainMovie(Frame(TagRecord(swf::kTagFrameLabel, c.stored))), answers);
    EXPECT_EQ(r.seen, std::vector<std::string>{std::string("label ") + c.offered});
    EXPECT_EQ(FirstBody(MovieTagRecords(r.saved), swf::kTagFrameLabel), c.saved);
  }
}

// Pads the bit-packed tail left by the matrix and colour transform to a whole byte before taking
// the bytes.
Bytes DataBytes(swf::Data& d) {
  d.AlignToByte();
  const auto span = d.Bytes();
  return {span.begin(), span.end()};
}

TEST(SubstitutionWalk_tags, clip_names_are_spliced_and_what_follows_travels_unchanged) {
  swf::Data place2;
  place2.AppendByte(0xAE);  // clip actions, name, colour transform, matrix, character
  // Depth 3, then character id 1.
  place2.AppendU16(3);
  place2.AppendU16(1);
  swf::Matrix{.scaleX = 1.5, .scaleY = 0.5, .rotation = 0.3, .translateX = 200,
              .translateY = -100}
      .Save(place2);
  swf::ColorTransform{.redOffset = 10, .greenOffset = -20, .blueOffset = 30,
                      .alphaOffset = -40, .redMultiplier = 0.5, .greenMultiplier = 1.25,
                      .blueMultiplier = 0.75, .alphaMultiplier = 0.9}
      .Save(place2, true);
  const Bytes onLoad = Cat({Push({PStr("x")}), Op(kTrace), kEnd});
  // Clip actions: a reserved word, the flags of all events, one event record with its flags,
  // script length and script, then a zero end marker.
  const Bytes clipActions = Cat({U16(0), U32(1), U32(1), U32(uint32_t(onLoad.size())), onLoad,
                                 U32(0)});
  // PlaceObject3 has a second flags byte and, with its class-name flag, the class name ahead of
  // the matrix; the name follows, then the blend-mode byte.
  swf::Data place3;
  place3.AppendByte(0x24);  // name, matrix
  place3.AppendByte(0x0A);  // class name, blend mode
  // Depth 4, then the class name with its terminating zero, 12 bytes.
  place3.AppendU16(4);
  place3.AppendBytes("my.pkg.Clip", 12);
  swf::Matrix{.scaleX = 2.0, .translateX = -300}.Save(place3);

  const struct {
    const char* what;
    int code;
    Bytes before;
    std::string name;
    Bytes after;
    std::vector<std::string> seen;  // the clip's name, then the strings of its event scripts
  } cases[] = {
      {"PlaceObject2 with matrix, colour transform and clip actions", swf::kTagPlaceObject2,
       DataBytes(place2), "clip", clipActions, {"clip clip", "string x"}},
      {"PlaceObject3 with a class name and a blend mode", swf::kTagPlaceObject3, DataBytes(place3),
       "inst", U8(3), {"clip inst"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The name is spliced between bytes that must come back unchanged, both when nothing is
    // answered and when the name grows.
    const Bytes body = Cat({c.before, Str(c.name), c.after});
    const Bytes movie = testing_support::PlainMovie(Frame(TagRecord(c.code, body)));
    WalkResult r = Walk(movie, {});
    EXPECT_EQ(r.seen, c.seen);
    EXPECT_EQ(FirstBody(MovieTagRecords(r.saved), c.code), body);
    const std::string longer = c.name + "_with_a_longer_name";
    r = Walk(movie, {{DISPID_ONSUBCLIPNAME, c.name, longer}});
    EXPECT_EQ(FirstBody(MovieTagRecords(r.saved), c.code), Cat({c.before, Str(longer), c.after}));
  }
}

TEST(SubstitutionWalk_tags, background_colour_and_text_renderer_settings) {
  const Bytes white = {0xFF, 0xFF, 0xFF};
  const Bytes csm = Cat({U16(7), U8(0xC8), U32(0x3F800000), U32(0x40000000), U8(0)});
  const Bytes movie = testing_support::PlainMovie(Frame(Cat(
      {TagRecord(swf::kTagSetBackgroundColor, white), TagRecord(swf::kTagCSMTextSettings, csm)})));
  WalkResult r = Walk(movie, {});
  // The colour is offered as its three components in decimal.
  EXPECT_EQ(r.seen, std::vector<std::string>{"color 255,255,255"});
  EXPECT_EQ(FirstBody(MovieTagRecords(r.saved), swf::kTagSetBackgroundColor), white);
  // The renderer bits of a text that was not rebuilt stay.
  EXPECT_EQ(FirstBody(MovieTagRecords(r.saved), swf::kTagCSMTextSettings), csm);
  r = Walk(movie, {{DISPID_ONSUBBACKGROUNDCOLOR, "255,255,255", "0,255,255"}});
  // Answering 0,255,255 zeroes only the red byte of the stored RGB.
  EXPECT_EQ(FirstBody(MovieTagRecords(r.saved), swf::kTagSetBackgroundColor),
            (Bytes{0x00, 0xFF, 0xFF}));
}

// Movies before version 6 keep strings in Windows-1252; the host sees the characters and
// the saved movie (version 6) holds them as UTF-8. Version 6 strings are UTF-8 already.
TEST(SubstitutionWalk_strings, old_movies_strings_are_read_as_windows_1252) {
  // The same three accented characters, stored one byte each in a version 5 movie and as UTF-8 in
  // a version 6 movie.
  const struct {
    uint8_t version;
    const char* e_acute;
    const char* u_umlaut;
    const char* i_umlaut;
  } cases[] = {
      {5, "\xE9", "\xFC", "\xEF"},
      {6, "\xC3\xA9", "\xC3\xBC", "\xC3\xAF"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(int(c.version));
    const std::string e = c.e_acute;
    const Bytes script = Cat({Push({PStr("caf" + e)}), Push({PStr("caf" + e + " noir")}),
                              GetUrl(std::string("http://x.example/") + c.u_umlaut + "ber",
                                     "_blank"),
                              kEnd});
    // PlaceObject2 with flags 0x22, for a name and a character id: depth 1, character 1, then the
    // name.
    const Bytes place = Cat({U8(0x22), U16(1), U16(1), Str(std::string("na") + c.i_umlaut + "ve")});
    const Bytes movie =
        testing_support::PlainMovie(Frame(Cat({TagRecord(swf::kTagDoAction, script),
                                               TagRecord(swf::kTagFrameLabel, Str(e + "t" + e)),
                                               TagRecord(swf::kTagPlaceObject2, place)})),
                                    c.version);
    // Only the exact value "café noir" is answered; "café" alone is offered but left as it is.
    const WalkResult r =
        Walk(movie, {{DISPID_ONSUBACTIONSTRING, "café noir", "crème brûlée"}});
    // The host sees the same UTF-8 text whichever encoding the movie used.
    EXPECT_EQ(r.seen, (std::vector<std::string>{"string café", "string café noir",
                                                "url http://x.example/über _blank",
                                                "label été", "clip naïve"}));
    // Saved at the movie's own version, so in the movie's own encoding.
    ASSERT_GT(r.saved.size(), 3u);
    // Byte 3 of the header holds the version.
    EXPECT_EQ(r.saved[3], c.version);
    const auto encoded = [&](const std::string& utf8) {
      // For version 5 the expected UTF-8 text is converted exactly to Windows-1252; value() throws
      // if a character has no such byte.
      return c.version < 6 ? platform::Utf8ToCp1252Exact(utf8).value() : utf8;
    };
    const auto tags = MovieTagRecords(r.saved);
    EXPECT_EQ(action_test::ReadActions(FirstBody(tags, swf::kTagDoAction)),
              encoded("Push(str 'café');Push(str 'crème brûlée');"
                      "GetURL('http://x.example/über','_blank')"));
    EXPECT_EQ(FirstBody(tags, swf::kTagFrameLabel), Str(encoded("été")));
    EXPECT_EQ(FirstBody(tags, swf::kTagPlaceObject2),
              Cat({U8(0x22), U16(1), U16(1), Str(encoded("naïve"))}));
  }
}

}  // namespace
