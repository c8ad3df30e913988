/*
 * Pins the tag-code constants, the names TagName gives them, the set DefinesCharacter accepts and
 * the bit layout of the flag groups, so a renumbered or overlapping constant fails a test.
 */
#include "swf/TagCode.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "swf/TagFlags.h"

namespace {

// These checks run at compile time, so a wrong value stops the build; SUCCEED only records the
// test as passed.
TEST(TagCode, enumerators_have_the_format_codes) {
  static_assert(swf::kTagEnd == 0);
  static_assert(swf::kTagShowFrame == 1);
  static_assert(swf::kTagSetBackgroundColor == 9);
  static_assert(swf::kTagDefineFont == 10);
  static_assert(swf::kTagDoAction == 12);
  static_assert(swf::kTagPlaceObject2 == 26);
  static_assert(swf::kTagDefineEditText == 37);
  static_assert(swf::kTagDefineSprite == 39);
  static_assert(swf::kTagFrameLabel == 43);
  static_assert(swf::kTagDoInitAction == 59);
  static_assert(swf::kTagPlaceObject3 == 70);
  static_assert(swf::kTagCSMTextSettings == 74);
  static_assert(swf::kTagDefineFont3 == 75);
  static_assert(swf::kTagEnableTelemetry == 93);
  SUCCEED();
}

// A code with a name gives that name, and an unnamed code from 0 to kMaxTagCode gives "tag N".
// Anything outside that range, negative or above, gives "tag ?"; the kMaxTagCode row shows the
// limit is 1023.
TEST(TagName, names_known_codes_and_numbers_the_others) {
  struct Case {
    int code;
    const char* name;
  };
  const Case cases[] = {
      {swf::kTagEnd, "End"},
      {swf::kTagFrameLabel, "FrameLabel"},
      {swf::kTagCSMTextSettings, "CSMTextSettings"},
      {swf::kTagDefineBitsJPEG2, "DefineBitsJPEG2"},
      {3, "tag 3"},
      {27, "tag 27"},
      {123, "tag 123"},
      {swf::kMaxTagCode, "tag 1023"},
      {swf::kMaxTagCode + 1, "tag ?"},
      {-1, "tag ?"},
  };
  for (const auto& c : cases) EXPECT_STREQ(swf::TagName(c.code), c.name) << c.code;
}

// The set the id collector has always used; a change here changes which ids count as taken.
TEST(DefinesCharacter, holds_exactly_the_defining_tags) {
  const std::set<int> defining = {
      swf::kTagDefineShape,        swf::kTagDefineBits,          swf::kTagDefineButton,
      swf::kTagDefineFont,         swf::kTagDefineText,          swf::kTagDefineSound,
      swf::kTagDefineBitsLossless, swf::kTagDefineBitsJPEG2,     swf::kTagDefineShape2,
      swf::kTagDefineShape3,       swf::kTagDefineText2,         swf::kTagDefineButton2,
      swf::kTagDefineBitsJPEG3,    swf::kTagDefineBitsLossless2, swf::kTagDefineEditText,
      swf::kTagDefineSprite,       swf::kTagDefineMorphShape,    swf::kTagDefineFont2,
      swf::kTagDefineVideoStream,  swf::kTagDefineFont3,         swf::kTagDefineShape4,
      swf::kTagDefineMorphShape2,  swf::kTagDefineBinaryData,    swf::kTagDefineBitsJPEG4,
      swf::kTagDefineFont4,
  };
  // A constant listed twice, or two constants sharing a value, would shrink the set below 25 and
  // stop the test here.
  ASSERT_EQ(defining.size(), 25u);
  // The raw numbers catch a constant whose value changed while the list above still names it.
  EXPECT_EQ(defining, (std::set<int>{2,  6,  7,  10, 11, 14, 20, 21, 22, 32, 33, 34, 35,
                                     36, 37, 39, 46, 48, 60, 75, 83, 84, 87, 90, 91}));
  // The sweep runs one step past each end of the valid range, so -1 and kMaxTagCode + 1 must also
  // report false.
  for (int code = -1; code <= swf::kMaxTagCode + 1; ++code) {
    EXPECT_EQ(swf::DefinesCharacter(code), defining.count(code) == 1) << swf::TagName(code);
  }
}

// Each group of flags covers its byte or word once: no bit named twice.
TEST(TagFlags, bits_of_a_group_do_not_overlap) {
  using namespace swf;
  const uint16_t editText[] = {
      EditTextFlag::kHasText,      EditTextFlag::kWordWrap,     EditTextFlag::kMultiline,
      EditTextFlag::kPassword,     EditTextFlag::kReadOnly,     EditTextFlag::kHasTextColor,
      EditTextFlag::kHasMaxLength, EditTextFlag::kHasFont,      EditTextFlag::kHasFontClass,
      EditTextFlag::kAutoSize,     EditTextFlag::kHasLayout,    EditTextFlag::kNoSelect,
      EditTextFlag::kBorder,       EditTextFlag::kWasStatic,    EditTextFlag::kHTML,
      EditTextFlag::kUseOutlines,
  };
  unsigned all = 0;
  for (uint16_t bit : editText) {
    // A bit already present in `all` means two flags share it.
    EXPECT_EQ(all & bit, 0u);
    all |= bit;
  }
  // The sixteen flags, sharing no bit, must together fill the whole word.
  EXPECT_EQ(all, 0xFFFFu);
  EXPECT_EQ(CSMTextFlag::kUseFlashType | CSMTextFlag::kGridFit | CSMTextFlag::kReserved, 0xFF);
  // kUseFlashType must share no bit with the other two flags.
  EXPECT_EQ(CSMTextFlag::kUseFlashType & (CSMTextFlag::kGridFit | CSMTextFlag::kReserved), 0);
  EXPECT_EQ(TextRecordFlag::kStyleRecord & TextRecordFlag::kGlyphCount, 0);
}

}  // namespace
