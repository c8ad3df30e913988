// Converting what the walk kept of a movie below version 6 into the form version 6 reads.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestSupport.h"
#include "movie/OldMovies.h"
#include "swf/TagCode.h"

namespace {

using testing_support::Bytes;
using testing_support::ActionRecord;
using testing_support::Cat;
using testing_support::Str;
using testing_support::U32;
using testing_support::U16;
using testing_support::U8;

Bytes PushString(const std::string& s) { return ActionRecord(0x96, Cat({U8(0), Str(s)})); }
Bytes Jump(uint8_t code, int16_t offset) { return ActionRecord(code, U16(static_cast<uint16_t>(offset))); }

const std::string kE = "\xE9";           // é in Windows-1252
const std::string kEUtf8 = "\xC3\xA9";   // é in UTF-8
const std::string kEuro = "\x80";        // € in Windows-1252
const std::string kEuroUtf8 = "\xE2\x82\xAC";

struct ActionCase {
  const char* name;
  Bytes in;
  Bytes out;
};

// Each case holds one program in both encodings, and the expected sizes are computed from the
// UTF-8 bytes. So the test passes only if every offset or length that spans a converted string
// grows by exactly the bytes the conversion added, and every other byte stays as it was.
TEST(RaiseActions, strings_convert_and_every_distance_across_them_follows) {
  // The push body "caf" plus é is 6 bytes: a type byte, four string bytes and a terminator. The
  // UTF-8 form is 7 bytes, so each size that covers one copy of this push grows by 1.
  const Bytes pushE = PushString("caf" + kE);            // 1 byte longer once converted
  const Bytes pushEUtf8 = PushString("caf" + kEUtf8);
  // In the mixed push, only the Str bytes differ between in and out, so the converter must step
  // over each non-string value by its width to find the string. In the try case, the try and catch
  // sizes each cover one pushE and grow by one, while the 1-byte third block (0x17) keeps its
  // size. The last case shows that conversion stops at the first end byte: the 0xE9 after it stays
  // raw.
  const ActionCase cases[] = {
      {"ascii only is unchanged", Cat({PushString("abc"), U8(0x17), U8(0)}),
       Cat({PushString("abc"), U8(0x17), U8(0)})},
      {"push string", Cat({pushE, U8(0)}), Cat({pushEUtf8, U8(0)})},
      {"push of mixed values",
       Cat({ActionRecord(0x96, Cat({U8(7), U32(5), U8(0), Str(kEuro), U8(6), U32(1), U32(2), U8(8), U8(3)})),
            U8(0)}),
       Cat({ActionRecord(0x96, Cat({U8(7), U32(5), U8(0), Str(kEuroUtf8), U8(6), U32(1), U32(2), U8(8),
                          U8(3)})),
            U8(0)})},
      {"get url", Cat({ActionRecord(0x83, Cat({Str("http://" + kE), Str("_blank")})), U8(0)}),
       Cat({ActionRecord(0x83, Cat({Str("http://" + kEUtf8), Str("_blank")})), U8(0)})},
      {"label, target and pool",
       Cat({ActionRecord(0x8C, Str(kE)), ActionRecord(0x8B, Str(kE)), ActionRecord(0x88, Cat({U16(2), Str("a"), Str(kE)})),
            U8(0)}),
       Cat({ActionRecord(0x8C, Str(kEUtf8)), ActionRecord(0x8B, Str(kEUtf8)),
            ActionRecord(0x88, Cat({U16(2), Str("a"), Str(kEUtf8)})), U8(0)})},
      // Forward over the longer push, and back over it.
      {"jump forward", Cat({Jump(0x99, static_cast<int16_t>(pushE.size())), pushE, U8(0)}),
       Cat({Jump(0x99, static_cast<int16_t>(pushEUtf8.size())), pushEUtf8, U8(0)})},
      {"branch backward",
       Cat({pushE, Jump(0x9D, static_cast<int16_t>(-int(pushE.size()) - 5)), U8(0)}),
       Cat({pushEUtf8, Jump(0x9D, static_cast<int16_t>(-int(pushEUtf8.size()) - 5)), U8(0)})},
      {"function body grows",
       Cat({ActionRecord(0x9B, Cat({Str("f" + kE), U16(1), Str("p" + kE), U16(uint16_t(pushE.size()))})),
            pushE, U8(0)}),
       Cat({ActionRecord(0x9B, Cat({Str("f" + kEUtf8), U16(1), Str("p" + kEUtf8),
                          U16(uint16_t(pushEUtf8.size()))})),
            pushEUtf8, U8(0)})},
      {"function2 parameters",
       Cat({ActionRecord(0x8E, Cat({Str("g"), U16(1), U8(2), U16(0), U8(1), Str(kE), U16(0)})), U8(0)}),
       Cat({ActionRecord(0x8E, Cat({Str("g"), U16(1), U8(2), U16(0), U8(1), Str(kEUtf8), U16(0)})),
            U8(0)})},
      {"with block", Cat({ActionRecord(0x94, U16(uint16_t(pushE.size()))), pushE, U8(0)}),
       Cat({ActionRecord(0x94, U16(uint16_t(pushEUtf8.size()))), pushEUtf8, U8(0)})},
      {"try blocks follow one another",
       Cat({ActionRecord(0x8F, Cat({U8(0x03), U16(uint16_t(pushE.size())), U16(uint16_t(pushE.size())),
                          U16(1), Str(kE)})),
            pushE, pushE, U8(0x17), U8(0)}),
       Cat({ActionRecord(0x8F, Cat({U8(0x03), U16(uint16_t(pushEUtf8.size())),
                          U16(uint16_t(pushEUtf8.size())), U16(1), Str(kEUtf8)})),
            pushEUtf8, pushEUtf8, U8(0x17), U8(0)})},
      {"bytes after End stay", Cat({pushE, U8(0), U8(0xE9), U8(1)}),
       Cat({pushEUtf8, U8(0), U8(0xE9), U8(1)})},
  };
  // ASSERT_TRUE returns from the whole test, so a refused case ends the loop there and *raised is
  // never read while empty.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // An empty optional means the byte code could not be followed; a filled one holds the whole
    // converted program.
    const auto raised = movie::RaiseActions(c.in);
    ASSERT_TRUE(raised.has_value());
    EXPECT_EQ(*raised, c.out);
  }
}

TEST(RaiseActions, byte_code_that_cannot_be_followed_is_refused) {
  // Jump offset 2 lands inside the push record, not on a record boundary. The function declares a
  // 40-byte body, but only the end byte follows it. The third program declares 9 bytes, but only 2
  // remain.
  const Bytes cases[] = {
      // A jump into the middle of the push.
      Cat({Jump(0x99, 2), PushString("x" + kE), U8(0)}),
      // A function body reaching past the code.
      Cat({ActionRecord(0x9B, Cat({Str("f"), U16(0), U16(40)})), U8(0)}),
      // A record longer than what is left, and a string without its terminator.
      Cat({U8(0x96), U16(9), U8(0), U8('a')}),
      Cat({ActionRecord(0x96, Cat({U8(0), U8('a'), U8(kE[0])})), U8(0)}),
      // A push value of no known type.
      Cat({ActionRecord(0x96, Cat({U8(42), U8(1)})), U8(0)}),
  };
  // Each of these must come back as an empty optional, never as partial output.
  for (const Bytes& code : cases) EXPECT_FALSE(movie::RaiseActions(code).has_value());
}

// The code chooses how the body is parsed. The refusal test leaves out empty because only the
// absence of a result is checked.
struct TagCase {
  const char* name;
  int code;
  Bytes in;
  Bytes out;
};

// Apart from strings, the only other change is that PlaceObject2 event flags widen from 16 to 32
// bits. Every count or size that covers either change is recomputed, and the bytes around them are
// copied.
TEST(RaiseTagBody, each_tag_with_strings_or_event_flags_takes_the_version_6_form) {
  // Each copy of actions grows by one byte once converted, and the button2 and clip-event sizes
  // below are computed from these lengths.
  const Bytes actions = Cat({PushString(kE), U8(0)});
  const Bytes actionsUtf8 = Cat({PushString(kEUtf8), U8(0)});
  const Bytes rect = {0x08, 0x00};  // a zero rectangle: 1 bit of size, then zeros
  // In the clip-events case, the all-events word and each event's flags gain a zero 16-bit word,
  // and the closing 16-bit zero becomes 32 bits. The font info length byte counts the name's
  // bytes, going from 4 to 5. The font2 length byte goes from 1 to 2. A button2 condition size of
  // 4 plus the actions also covers its own 4 header bytes, and the last condition keeps size 0.
  // The DefineBits body keeps its 0xE9 because that tag carries no strings.
  const TagCase cases[] = {
      {"frame label", swf::kTagFrameLabel, Str("\xE9t\xE9"), Str("\xC3\xA9t\xC3\xA9")},
      {"named anchor", swf::kTagFrameLabel, Cat({Str(kE), U8(1)}), Cat({Str(kEUtf8), U8(1)})},
      {"clip name", swf::kTagPlaceObject2, Cat({U8(0x22), U16(1), U16(3), Str("na\xEFve")}),
       Cat({U8(0x22), U16(1), U16(3), Str("na\xC3\xAFve")})},
      // Reserved word, all events, then per event: flags, size, actions; a zero ends them.
      {"clip events widen", swf::kTagPlaceObject2,
       Cat({U8(0x86), U16(1), U16(3), U8(0), U16(0), U16(0x0041), U16(0x0040),
            U32(uint32_t(actions.size())), actions, U16(0x0001), U32(1), U8(0), U16(0)}),
       Cat({U8(0x86), U16(1), U16(3), U8(0), U16(0), U16(0x0041), U16(0), U16(0x0040), U16(0),
            U32(uint32_t(actionsUtf8.size())), actionsUtf8, U16(0x0001), U16(0), U32(1), U8(0),
            U32(0)})},
      {"edit text variable and text", swf::kTagDefineEditText,
       Cat({U16(5), rect, U16(0x0080), Str("v" + kE), Str(kEuro + "5")}),
       Cat({U16(5), rect, U16(0x0080), Str("v" + kEUtf8), Str(kEuroUtf8 + "5")})},
      {"edit text with font, colour, length and layout", swf::kTagDefineEditText,
       Cat({U16(5), rect, U16(0x2007), U16(1), U16(240), U32(0xFF000000), U16(9),
            Bytes(9, 0x11), Str(kE)}),
       Cat({U16(5), rect, U16(0x2007), U16(1), U16(240), U32(0xFF000000), U16(9),
            Bytes(9, 0x11), Str(kEUtf8)})},
      {"do action", swf::kTagDoAction, actions, actionsUtf8},
      {"do init action", swf::kTagDoInitAction, Cat({U16(4), actions}),
       Cat({U16(4), actionsUtf8})},
      // Id, one record (flags, character, depth, a zero matrix), the end byte, actions.
      {"button", swf::kTagDefineButton, Cat({U16(2), U8(0x08), U16(1), U16(1), U8(0), U8(0),
                                             actions}),
       Cat({U16(2), U8(0x08), U16(1), U16(1), U8(0), U8(0), actionsUtf8})},
      {"button2 condition sizes", swf::kTagDefineButton2,
       Cat({U16(2), U8(0), U16(3), U8(0), U16(uint16_t(4 + actions.size())), U16(0x0008),
            actions, U16(0), U16(0x0004), actions}),
       Cat({U16(2), U8(0), U16(3), U8(0), U16(uint16_t(4 + actionsUtf8.size())), U16(0x0008),
            actionsUtf8, U16(0), U16(0x0004), actionsUtf8})},
      {"button2 without actions", swf::kTagDefineButton2, Cat({U16(2), U8(0), U16(0), U8(0)}),
       Cat({U16(2), U8(0), U16(0), U8(0)})},
      {"export names", swf::kTagExportAssets, Cat({U16(1), U16(7), Str("clip" + kE)}),
       Cat({U16(1), U16(7), Str("clip" + kEUtf8)})},
      {"import names", swf::kTagImportAssets,
       Cat({Str("lib" + kE + ".swf"), U16(1), U16(7), Str(kE)}),
       Cat({Str("lib" + kEUtf8 + ".swf"), U16(1), U16(7), Str(kEUtf8)})},
      {"font info name", swf::kTagDefineFontInfo,
       Cat({U16(1), U8(4), Bytes{'C', 'a', 'f', 0xE9}, U8(0), U8('a')}),
       Cat({U16(1), U8(5), Bytes{'C', 'a', 'f', 0xC3, 0xA9}, U8(0), U8('a')})},
      {"font2 name", swf::kTagDefineFont2, Cat({U16(1), U8(0), U8(0), U8(1), U8(0xE9), U16(0)}),
       Cat({U16(1), U8(0), U8(0), U8(2), U8(0xC3), U8(0xA9), U16(0)})},
      {"sprite of kept tags", swf::kTagDefineSprite,
       Cat({U16(9), U16(1), testing_support::TagRecord(swf::kTagFrameLabel, Str(kE)),
            testing_support::TagRecord(swf::kTagShowFrame, {}),
            testing_support::TagRecord(swf::kTagEnd, {})}),
       Cat({U16(9), U16(1), testing_support::TagRecord(swf::kTagFrameLabel, Str(kEUtf8)),
            testing_support::TagRecord(swf::kTagShowFrame, {}),
            testing_support::TagRecord(swf::kTagEnd, {})})},
      {"a tag without strings", swf::kTagDefineBits, Bytes{1, 0, 0xE9, 0xFF},
       Bytes{1, 0, 0xE9, 0xFF}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The tag code is passed separately from the body, so the same bytes are read differently
    // under each code.
    const auto raised = movie::RaiseTagBody(c.code, c.in);
    ASSERT_TRUE(raised.has_value());
    EXPECT_EQ(*raised, c.out);
  }
}

TEST(RaiseTagBody, damaged_bodies_are_refused) {
  // The cut-off clip event declares 50 bytes of actions, but only one byte follows. The button2
  // action offset of 90 points far past its 5-byte body. The sprite's inner short header declares
  // 10 bytes, but only one byte follows.
  const TagCase cases[] = {
      {"label without terminator", swf::kTagFrameLabel, Bytes{'a', 0xE9}, {}},
      {"clip events cut off", swf::kTagPlaceObject2,
       Cat({U8(0x82), U16(1), U16(3), U16(0), U16(1), U16(1), U32(50), U8(0)}), {}},
      {"button2 offset past the end", swf::kTagDefineButton2, Cat({U16(2), U8(0), U16(90)}), {}},
      {"button2 condition past the end", swf::kTagDefineButton2,
       Cat({U16(2), U8(0), U16(3), U16(40), U16(1), U8(0)}), {}},
      {"sprite with a cut-off record", swf::kTagDefineSprite,
       Cat({U16(9), U16(1), U16(uint16_t(swf::kTagFrameLabel << 6 | 10)), U8('a')}), {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each damaged body must give an empty optional, not a half-converted body.
    EXPECT_FALSE(movie::RaiseTagBody(c.code, c.in).has_value());
  }
}

}  // namespace
