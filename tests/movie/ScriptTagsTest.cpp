// Scripts of buttons and clip events: offered like DoAction scripts and rewritten with every
// size around them recomputed, every other byte of their tags unchanged.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "movie/CSwfProcessor.h"
#include "swf/Diagnostics.h"

namespace {

using testing_support::Bytes;
using testing_support::ActionRecord;
using testing_support::Cat;
using testing_support::Str;
using testing_support::U32;
using testing_support::TagRecord;
using testing_support::U16;
using testing_support::U8;

// Push s; trace; getURL(s + ".html", "_blank"); end; each string followed by `sfx` (what
// the host appended).
Bytes Script(const std::string& s, const std::string& sfx = "") {
  return Cat({ActionRecord(0x96, Cat({U8(0), Str(s + sfx)})), U8(0x26),
              ActionRecord(0x83, Cat({Str(s + ".html" + sfx), Str("_blank")})), U8(0)});
}

// Every string and URL offered is lengthened by "+"; what was offered is recorded.
std::vector<std::string> gSeen;
int32_t Lengthen(CString& value, void*) {
  gSeen.push_back(value.str());
  value = (value.str() + "+").c_str();
  return 1;
}
int32_t LengthenUrl(CString&, CString& url, void*) {
  gSeen.push_back(url.str());
  url = (url.str() + "+").c_str();
  return 1;
}

struct Result {
  Bytes body;  // of the first tag with the case's code
  std::vector<std::string> warnings;
};

Result Walk(int code, const Bytes& body, uint8_t version) {
  Result result;
  swf::DiagnosticScope scope([&](std::string_view line) { result.warnings.emplace_back(line); });
  gSeen.clear();
  CSwfProcessor p;
  p.HookString = p.HookClipName = Lengthen;
  p.HookGetUrl = LengthenUrl;
  const Bytes movie = testing_support::PlainMovie(
      Cat({TagRecord(code, body), TagRecord(swf::kTagShowFrame, {}), TagRecord(swf::kTagEnd, {})}),
      version);
  EXPECT_EQ(p.LoadMovieFromMemory(movie, 0), 1);
  for (const auto& tag : testing_support::MovieTagRecords(p.SaveToMemory(0))) {
    if (tag.code == code) {
      result.body = tag.body;
      break;
    }
  }
  return result;
}

// A button record: state flags, character 1 at depth 1, a matrix of no fields.
const Bytes kRecord = {0x08, 1, 0, 1, 0, 0x00};

Bytes Button(const std::string& sfx) { return Cat({U16(2), kRecord, U8(0), Script("a", sfx)}); }

// Two condition records: release, then key press of 'A' (the last, size 0).
Bytes Button2(const std::string& sfx) {
  const Bytes records = Cat({kRecord, U8(0x00) /* colour transform */, U8(0)});
  const Bytes first = Script("a", sfx);
  return Cat({U16(3), U8(0), U16(static_cast<uint16_t>(2 + records.size())), records,
              U16(static_cast<uint16_t>(4 + first.size())), U16(0x0008), first, U16(0),
              U16(0x4100), Script("a2", sfx)});
}

// Clip events in 16-bit form (load, then enter frame).
Bytes Place2Old(const std::string& name, const std::string& sfx) {
  const Bytes load = Script("a", sfx);
  const Bytes frame = Script("a2", sfx);
  return Cat({U8(0xA2), U16(1), U16(3), Str(name), U16(0), U16(0x0041), U16(0x0040),
              U32(uint32_t(load.size())), load, U16(0x0001), U32(uint32_t(frame.size())), frame,
              U16(0)});
}

// The same in 32-bit form, plus a key-press event with its key code.
Bytes Place2(const std::string& name, const std::string& sfx) {
  const Bytes load = Script("a", sfx);
  const Bytes key = Script("ak", sfx);
  return Cat({U8(0xA2), U16(1), U16(3), Str(name), U16(0), U32(0x20040),
              U32(0x0040), U32(uint32_t(load.size())), load,
              U32(0x20000), U32(uint32_t(1 + key.size())), U8(0x41), key, U32(0)});
}

// PlaceObject3 with a blur filter, a blend mode and a clip event before its scripts.
Bytes Place3(const std::string& sfx) {
  const Bytes load = Script("a", sfx);
  return Cat({U8(0x82), U8(0x03), U16(1), U16(3), U8(1), U8(1), Bytes(9, 0x10), U8(2), U16(0),
              U32(0x40), U32(0x40), U32(uint32_t(load.size())), load, U32(0)});
}

TEST(ScriptTags, every_script_is_offered_and_rewritten_with_its_sizes) {
  const struct {
    const char* what;
    int code;
    uint8_t version;
    Bytes in;
    Bytes out;
    std::vector<std::string> seen;
  } cases[] = {
      {"DefineButton", swf::kTagDefineButton, 5, Button(""), Button("+"), {"a", "a.html"}},
      {"DefineButton2 conditions", swf::kTagDefineButton2, 6, Button2(""), Button2("+"),
       {"a", "a.html", "a2", "a2.html"}},
      {"PlaceObject2, 16-bit events", swf::kTagPlaceObject2, 5, Place2Old("c", ""),
       Place2Old("c+", "+"), {"c", "a", "a.html", "a2", "a2.html"}},
      {"PlaceObject2, 32-bit events and a key", swf::kTagPlaceObject2, 6, Place2("c", ""),
       Place2("c+", "+"), {"c", "a", "a.html", "ak", "ak.html"}},
      {"PlaceObject3 with filters", swf::kTagPlaceObject3, 8, Place3(""), Place3("+"),
       {"a", "a.html"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Result r = Walk(c.code, c.in, c.version);
    EXPECT_EQ(gSeen, c.seen);
    EXPECT_EQ(r.body, c.out);
    EXPECT_TRUE(r.warnings.empty());
  }
}

TEST(ScriptTags, tags_whose_script_fields_do_not_parse_stay_as_they_were) {
  Bytes cutEvent = Place2Old("c", "");
  cutEvent.resize(cutEvent.size() - 4);  // the end mark and the end of the last script
  Bytes badFilter = Place3("");
  badFilter[7] = 9;  // no filter of that kind
  const struct {
    const char* what;
    int code;
    uint8_t version;
    Bytes body;
    const char* warning;  // after the host's change of a string read before the damage
  } cases[] = {
      {"a clip event past the tag", swf::kTagPlaceObject2, 5, cutEvent, "clip event runs past"},
      {"an unknown filter", swf::kTagPlaceObject3, 8, badFilter, nullptr},
      {"a condition past the tag", swf::kTagDefineButton2, 8,
       Cat({U16(3), U8(0), U16(3), U8(0), U16(90), U16(8), Script("a")}), nullptr},
      {"an action offset past the tag", swf::kTagDefineButton2, 8, Cat({U16(3), U8(0), U16(90)}),
       nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Result r = Walk(c.code, c.body, c.version);
    // A clip name may still be spliced; scripts and sizes stay as they were.
    if (c.code == swf::kTagDefineButton2) {
      EXPECT_EQ(r.body, c.body);
    }
    if (c.warning) {
      ASSERT_EQ(r.warnings.size(), 1u);
      EXPECT_NE(r.warnings[0].find(c.warning), std::string::npos) << r.warnings[0];
    } else {
      EXPECT_TRUE(r.warnings.empty());
    }
  }
}

TEST(ScriptTags, an_old_movies_clip_events_widen_when_it_is_raised) {
  swf::DiagnosticScope quiet([](std::string_view) {});
  CSwfProcessor p;
  p.HookString = [](CString&, void*) -> int32_t { return 1; };
  p.HookClipName = [](CString& value, void*) -> int32_t {
    value = "\xCE\xA9";  // Greek capital omega, which Windows-1252 lacks
    return 1;
  };
  const Bytes movie = testing_support::PlainMovie(
      Cat({TagRecord(swf::kTagPlaceObject2, Place2Old("c", "")),
           TagRecord(swf::kTagShowFrame, {}), TagRecord(swf::kTagEnd, {})}),
      5);
  ASSERT_EQ(p.LoadMovieFromMemory(movie, 0), 1);
  const Bytes saved = p.SaveToMemory(0);
  EXPECT_EQ(saved[3], 6);
  const Bytes load = Script("a");
  const Bytes frame = Script("a2");
  EXPECT_EQ(testing_support::MovieTagRecords(saved)[0].body,
            Cat({U8(0xA2), U16(1), U16(3), Str("\xCE\xA9"), U16(0), U32(0x0041), U32(0x0040),
                 U32(uint32_t(load.size())), load, U32(0x0001), U32(uint32_t(frame.size())),
                 frame, U32(0)}));
}

}  // namespace
