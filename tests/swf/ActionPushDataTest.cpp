/*
 * Checks that a push record writes each value as a type byte followed by a little-endian payload,
 * and that it picks the one-byte or the two-byte lookup form from the index size. Each case also
 * saves a clone, which must give the same bytes. A second test checks that values keep the order
 * they were added in and that string values are copied when added.
 */
#include "swf/ActionPushData.h"

#include <gtest/gtest.h>

#include <functional>

#include "tests/swf/ActionTestReader.h"

namespace {

using action_test::Bytes;
using swf::ActionPushData;

// One value per case: the record is the code 0x96, the operand length, the type byte and
// the payload.
TEST(ActionPushData_Save, writes_every_value_type) {
  struct Case {
    const char* what;
    std::function<void(ActionPushData&)> add;
    Bytes value;  // type byte and payload
  };
  const Case cases[] = {
      {"string", [](ActionPushData& p) { p.AddString("ab"); }, {0x00, 'a', 'b', 0}},
      {"missing string", [](ActionPushData& p) { p.AddString(nullptr); }, {0x00, 0}},
      {"float", [](ActionPushData& p) { p.AddFloat32(0x3F800000); }, {0x01, 0x00, 0x00, 0x80, 0x3F}},
      {"null", [](ActionPushData& p) { p.AddNull(); }, {0x02}},
      {"undefined", [](ActionPushData& p) { p.AddUndefined(); }, {0x03}},
      {"register", [](ActionPushData& p) { p.AddRegister(3); }, {0x04, 0x03}},
      {"false", [](ActionPushData& p) { p.AddBoolean(0); }, {0x05, 0x00}},
      {"true", [](ActionPushData& p) { p.AddBoolean(1); }, {0x05, 0x01}},
      // 1.5 is 0x3FF8000000000000: the high word is held first, each word little-endian.
      {"double", [](ActionPushData& p) { p.AddDouble(0x00000001, 0x3FF80000); },
       {0x06, 0x00, 0x00, 0xF8, 0x3F, 0x01, 0x00, 0x00, 0x00}},
      {"integer", [](ActionPushData& p) { p.AddInteger(-2); }, {0x07, 0xFE, 0xFF, 0xFF, 0xFF}},
      {"index 5", [](ActionPushData& p) { p.AddLookup(5); }, {0x08, 0x05}},
      {"index 255", [](ActionPushData& p) { p.AddLookup(255); }, {0x08, 0xFF}},
      {"index 256", [](ActionPushData& p) { p.AddLookup(256); }, {0x09, 0x00, 0x01}},
      {"index 300", [](ActionPushData& p) { p.AddLookup(300); }, {0x09, 0x2C, 0x01}},
  };
  for (const auto& c : cases) {
    ActionPushData push(nullptr);
    c.add(push);
    // The length goes in as one low byte with a zero high byte, which holds because every value
    // here is shorter than 256 bytes. For example, the "string" case has 4 value bytes, so the
    // header is 0x96 0x04 0x00.
    Bytes expected = {0x96, static_cast<uint8_t>(c.value.size()), 0x00};
    expected.insert(expected.end(), c.value.begin(), c.value.end());
    EXPECT_EQ(action_test::SaveRecord(push), expected) << c.what;
    // The clone is saved in its own right, so it must carry all the values itself.
    EXPECT_EQ(action_test::SaveRecord(*push.Clone()), expected) << c.what << " (clone)";
  }
}

TEST(ActionPushData_Save, keeps_values_in_order_and_copies_strings) {
  ActionPushData push(nullptr);
  char text[] = "abc";
  push.AddString(text);
  // Since the source buffer changes only after AddString, Value(0) still reading "abc" proves the
  // record stored its own copy.
  text[0] = 'X';  // the record holds its own copy
  push.AddNull();
  push.AddLookup(7);
  ASSERT_EQ(push.ValueCount(), 3);
  EXPECT_STREQ(push.Value(0).text, "abc");
  // The operand length of 8 is 5 bytes for the string (type, 'a', 'b', 'c', terminator), plus 1
  // for the null, plus 2 for lookup 7 in its one-byte form.
  const Bytes expected = {0x96, 0x08, 0x00, 0x00, 'a', 'b', 'c', 0, 0x02, 0x08, 0x07};
  EXPECT_EQ(action_test::SaveRecord(push), expected);
}

}  // namespace
