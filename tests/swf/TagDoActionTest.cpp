/*
 * Checks how TagDoAction writes a DoAction or, once a sprite id is set, a DoInitAction. It covers
 * the choice of short or long record header, the sprite id written before the action list, the
 * minimum movie version raised, the private copy AddAction keeps, and the error raised when a
 * record cannot be written.
 */
#include "swf/TagDoAction.h"

#include <gtest/gtest.h>

#include <functional>

#include "swf/Errors.h"
#include "swf/TagHeader.h"
#include "tests/swf/ActionTestReader.h"

namespace {

using action_test::Bytes;
using swf::Action;
using swf::TagDoAction;

// Fills the tag so that its list writes `size` bytes: Stop records and the End byte.
void FillTo(TagDoAction& tag, size_t size) {
  // The End byte is the last of the `size` bytes, so size - 1 Stop records are added; a size of 1
  // adds none.
  for (size_t i = 0; i + 1 < size; ++i) tag.AddAction(Action(nullptr, swf::kActionStop));
}

TEST(TagDoAction_Save, chooses_the_header_form_by_body_size) {
  struct Case {
    uint16_t spriteId;
    size_t listSize;
    Bytes head;  // record header, and the sprite id of a DoInitAction
  };
  // A short header is the little-endian word code * 64 + body length, usable up to length 62.
  // Length 63 marks the long form, which is followed by a 4-byte length. A DoInitAction (59) body
  // also counts its 2-byte sprite id, so a 61-byte list already needs the long form.
  const Case cases[] = {
      {0, 1, {0x01, 0x03}},                             // 12 * 64 + 1
      {0, 62, {0x3E, 0x03}},                            // 12 * 64 + 62
      {0, 63, {0x3F, 0x03, 63, 0, 0, 0}},               // long form
      {7, 60, {0xFE, 0x0E, 0x07, 0x00}},                // 59 * 64 + 62
      {7, 61, {0xFF, 0x0E, 63, 0, 0, 0, 0x07, 0x00}},   // long form, body 63
      {0x1234, 1, {0xC3, 0x0E, 0x34, 0x12}},            // 59 * 64 + 3
  };
  for (const auto& c : cases) {
    swf::TagHeader header;
    auto* tag = new TagDoAction(&header);
    // A zero in the table means a plain DoAction, so SetSpriteId is called only for other ids; the
    // next test shows that id 0 still makes an init action.
    if (c.spriteId) tag->SetSpriteId(c.spriteId);
    FillTo(*tag, c.listSize);
    Bytes expected = c.head;
    // Each Stop record is the single byte 0x07, and the list ends with the End byte 0x00.
    expected.insert(expected.end(), c.listSize - 1, 0x07);
    expected.push_back(0x00);
    swf::Data data;
    EXPECT_EQ(tag->Save(data), 0);
    EXPECT_EQ(action_test::ToBytes(data), expected) << "sprite " << c.spriteId << " list " << c.listSize;
  }
}

TEST(TagDoAction_Save, init_action_for_sprite_zero_stays_an_init_action) {
  swf::TagHeader header;
  auto* tag = new TagDoAction(&header);
  tag->SetSpriteId(0);
  // The long form is forced although the body (the 2-byte sprite id and the End byte) is only 3
  // bytes.
  tag->SetLongHeader(true);
  swf::Data data;
  ASSERT_EQ(tag->Save(data), 0);
  EXPECT_EQ(action_test::ToBytes(data), (Bytes{0xFF, 0x0E, 3, 0, 0, 0, 0, 0, 0x00}));
}

TEST(TagDoAction_Save, label_only_list_is_just_the_end_byte) {
  swf::TagHeader header;
  auto* tag = new TagDoAction(&header);
  // A label writes no bytes, so the body is the End byte alone.
  tag->AddAction(swf::ActionLabel(nullptr, "L0"));
  swf::Data data;
  ASSERT_EQ(tag->Save(data), 0);
  EXPECT_EQ(action_test::ToBytes(data), (Bytes{0x01, 0x03, 0x00}));
}

TEST(TagDoAction_PrepareSave, raises_the_movie_version) {
  struct Case {
    const char* what;
    uint16_t spriteId;
    std::function<void(TagDoAction&)> fill;
    uint8_t version;
  };
  // An init action needs version 6 whatever its records hold, and actions nested inside a With
  // also count toward the version.
  const Case cases[] = {
      {"empty DoAction", 0, [](TagDoAction&) {}, 1},
      {"DoAction with a push", 0,
       [](TagDoAction& t) { t.AddAction(swf::ActionPushData(nullptr)); }, 4},
      {"DoInitAction with version-1 records", 7,
       [](TagDoAction& t) { t.AddAction(Action(nullptr, swf::kActionStop)); }, 6},
      {"DoAction with a version-6 body", 0,
       [](TagDoAction& t) {
         swf::ActionWith with(nullptr);
         with.AddAction(std::make_unique<Action>(nullptr, swf::kActionInstanceOf));
         t.AddAction(with);
       },
       6},
  };
  for (const auto& c : cases) {
    swf::TagHeader header;
    auto* tag = new TagDoAction(&header);
    if (c.spriteId) tag->SetSpriteId(c.spriteId);
    c.fill(*tag);
    EXPECT_EQ(header.PrepareSave(), 0);
    EXPECT_EQ(header.MinimumVersion(), c.version) << c.what;
  }
}

TEST(TagDoAction_AddAction, keeps_its_own_deep_copy) {
  swf::TagHeader header;
  auto* tag = new TagDoAction(&header);
  Bytes expected;
  {
    swf::ActionFunction fn(&header);
    fn.SetName("f");
    auto url = std::make_unique<swf::ActionURL>(&header);
    url->SetURL("a", "b");
    fn.AddAction(std::move(url));
    Action* copy = tag->AddAction(fn);
    ASSERT_NE(copy, &fn);
    EXPECT_EQ(tag->Actions().Count(), 1);
    EXPECT_EQ(tag->Actions().Get(0), copy);
    EXPECT_EQ(copy->Owner(), &header);
    expected = action_test::SaveRecord(fn);
    // Renaming the original after the add must not reach the tag's copy, whose save is compared
    // with bytes taken before the rename.
    fn.SetName("changed");
  }
  expected.push_back(0x00);
  swf::Data data;
  ASSERT_EQ(tag->Save(data), 0);
  const Bytes bytes = action_test::ToBytes(data);
  // The first two bytes are the short record header.
  EXPECT_EQ(Bytes(bytes.begin() + 2, bytes.end()), expected);
  EXPECT_EQ(action_test::ReadActions(std::span(bytes).subspan(2)),
            action_test::Describe(tag->Actions()));
}

TEST(TagDoAction_Save, a_record_too_long_fails_without_writing) {
  swf::TagHeader header;
  auto* tag = new TagDoAction(&header);
  swf::ActionUnknown big(nullptr, 0x87);
  // 70000 operand bytes do not fit the 16-bit length of an action record.
  big.SetRawOperands(Bytes(70000, 0));
  tag->AddAction(big);
  swf::Data data;
  testing::internal::CaptureStderr();
  try {
    tag->Save(data);
    ADD_FAILURE() << "the save must fail";
  } catch (const swf::Error& e) {
    EXPECT_EQ(e.Code(), swf::kErrCorrupted);
  }
  // Stderr is captured only to keep the save's message out of the test output; the buffer must
  // still be empty after the failure.
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(data.ByteSize(), 0u);
}

}  // namespace
