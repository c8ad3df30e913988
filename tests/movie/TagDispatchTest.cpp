// What the tag walk keeps for later steps: font definitions in FontInfoTable, and the
// text-renderer settings of rebuilt texts.
#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "movie/CSwfProcessor.h"

namespace {

using testing_support::Cat;
using testing_support::U8;
using testing_support::U16;
using testing_support::U32;
using testing_support::Bytes;
using testing_support::TagRecord;

// A length byte followed by the characters, with no terminator; names longer than 255 would wrap
// in the cast.
Bytes Name(const std::string& s) { return Cat({U8(uint8_t(s.size())), Bytes(s.begin(), s.end())}); }

Bytes Movie(const Bytes& tags) {
  return testing_support::PlainMovie(
      Cat({tags, TagRecord(swf::kTagShowFrame, {}), TagRecord(swf::kTagEnd, {})}));
}

// The offsets are counted from the start of the offset table. For font 3 there are two 2-byte
// offsets plus the 2-byte code-table offset, so the first shape is at 6, the second at 7 and the
// codes at 8. Font 4 uses 4-byte offsets, giving 12, 13 and 14.
TEST(TagDispatch_fonts, every_font_definition_fills_the_font_table) {
  const Bytes tags = Cat({
      // DefineFontInfo: italic, 8-bit codes.
      TagRecord(swf::kTagDefineFontInfo,
                Cat({U16(1), Name("Serif"), U8(0x04), U8('x'), U8('y'), U8('z')})),
      // DefineFontInfo2: bold, 16-bit codes after the language byte.
      TagRecord(swf::kTagDefineFontInfo2,
                Cat({U16(2), Name("Sans"), U8(0x03), U8(1), U16(0xE9), U16(0x4E2D)})),
      // DefineFont2: bold, 16-bit offsets from the offset table, 8-bit codes.
      TagRecord(swf::kTagDefineFont2, Cat({U16(3), U8(0x01), U8(1), Name("Mono"), U16(2), U16(6),
                                           U16(7), U16(8), U8(0), U8(0), U8('A'), U8('B')})),
      // DefineFont3: italic, 32-bit offsets, 16-bit codes.
      TagRecord(swf::kTagDefineFont3,
                Cat({U16(4), U8(0x0E), U8(1), Name("Wide"), U16(2), U32(12), U32(13), U32(14),
                     U8(0), U8(0), U16(0x263A), U16(0x20AC)})),
      // DefineFont2 without glyphs.
      TagRecord(swf::kTagDefineFont2, Cat({U16(5), U8(0x00), U8(0), Name("Empty"), U16(0)})),
      // A later definition of font 1 shadows the first.
      TagRecord(swf::kTagDefineFontInfo, Cat({U16(1), Name("Later"), U8(0x02), U8('q')})),
  });
  CSwfProcessor p;
  // The table fills even with mode 0, without the walk mode.
  ASSERT_EQ(p.LoadMovieFromMemory(Movie(tags), 0), 1);
  const struct {
    int id;
    const char* name;
    int bold;
    int italic;
    std::vector<uint16_t> codes;
  } expected[] = {
      {1, "Later", 1, 0, {'q'}},
      {2, "Sans", 1, 0, {0xE9, 0x4E2D}},
      {3, "Mono", 1, 0, {'A', 'B'}},
      {4, "Wide", 0, 1, {0x263A, 0x20AC}},
      {5, "Empty", 0, 0, {}},
  };
  for (const auto& e : expected) {
    SCOPED_TRACE(e.name);
    // Find returns nullptr for an id that was never defined. For id 1 it must return the later
    // record, with name "Later" and bold.
    const FontInfoRecord* record = p.FontInfoTable.Find(static_cast<uint32_t>(e.id));
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->fontId, e.id);
    EXPECT_STREQ(record->name, e.name);
    EXPECT_EQ(record->bold, e.bold);
    EXPECT_EQ(record->italic, e.italic);
    // glyphCount has to match the number of codes read, zero for the empty DefineFont2.
    EXPECT_EQ(record->glyphCount, static_cast<int32_t>(e.codes.size()));
    EXPECT_EQ(record->codes, e.codes);
  }
  // The tags themselves go back unchanged.
  EXPECT_EQ(p.SaveToMemory(0), Movie(tags));
}

TEST(TagDispatch_CSMTextSettings, renderer_bits_are_cleared_only_for_rebuilt_texts) {
  // The body is the text id 7, a flags byte of 0xC8, two 4-byte values and one trailing zero byte.
  const Bytes settings = Cat({U16(7), U8(0xC8), U32(0x3F800000), U32(0x40000000), U8(0)});
  const Bytes movie = Movie(TagRecord(swf::kTagCSMTextSettings, settings));
  for (const bool rebuilt : {false, true}) {
    SCOPED_TRACE(rebuilt ? "rebuilt" : "not rebuilt");
    CSwfProcessor p;
    // Marking id 7 as rebuilt before loading is what makes the CSMTextSettings record for that
    // text change.
    if (rebuilt) p.RewrittenTextIds.Insert(7, std::make_unique<uint8_t>(1));
    ASSERT_EQ(p.LoadMovieFromMemory(movie, 0), 1);
    const Bytes saved = p.SaveToMemory(0);
    Bytes expected = settings;
    // Byte 2 is the flags byte, just after the 2-byte id. Clearing the top two bits turns 0xC8
    // into 0x08, and every other byte must stay the same.
    if (rebuilt) expected[2] = 0x08;
    const Bytes record = TagRecord(swf::kTagCSMTextSettings, expected);
    // Searching the whole saved movie for the exact record checks both the flags byte and the
    // unchanged remainder of the body.
    EXPECT_NE(std::search(saved.begin(), saved.end(), record.begin(), record.end()), saved.end());
  }
}

}  // namespace
