#include "swf/ActionTry.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "tests/swf/ActionTestReader.h"

namespace {

using action_test::Bytes;
using swf::Action;
using swf::ActionTry;

// A try record as read: blocks of one Stop (try), one Pop (catch) and one Trace (finally),
// each block starting at a label. The stored sizes are those of the blocks as read;
// `grown` adds what a substitution would: a push of "abc" at the head of the catch block.
std::unique_ptr<ActionTry> ReadTry(bool grown = false) {
  auto t = std::make_unique<ActionTry>(nullptr);
  t->SetCatch(1);
  t->SetFinally(1);
  t->SetTrySize(1);
  t->SetCatchSize(1);
  t->SetFinallySize(1);
  t->SetCatchName("e");
  t->AddAction(std::make_unique<swf::ActionLabel>(nullptr, "L10"));
  t->AddAction(std::make_unique<Action>(nullptr, swf::kActionStop));
  t->AddAction(std::make_unique<swf::ActionLabel>(nullptr, "L11"));
  if (grown) {
    auto push = std::make_unique<swf::ActionPushData>(nullptr);
    push->AddString("abc");
    t->AddAction(std::move(push));
  }
  t->AddAction(std::make_unique<Action>(nullptr, swf::kActionPop));
  t->AddAction(std::make_unique<swf::ActionLabel>(nullptr, "L12"));
  t->AddAction(std::make_unique<Action>(nullptr, swf::kActionTrace));
  t->AddAction(std::make_unique<swf::ActionLabel>(nullptr, "L13"));
  return t;
}

TEST(ActionTry_Save, writes_flags_sizes_and_catch_target) {
  struct Case {
    const char* what;
    std::function<void(ActionTry&)> set;
    Bytes operands;  // after the code and the length
  };
  const Case cases[] = {
      {"catch into a variable", [](ActionTry&) {},
       {/*flags*/ 0x03, /*sizes*/ 1, 0, 1, 0, 1, 0, 'e', 0}},
      {"catch into a register",
       [](ActionTry& t) {
         t.SetCatchInRegister(1);
         t.SetCatchRegister(4);
       },
       {0x07, 1, 0, 1, 0, 1, 0, /*register*/ 4}},
      {"flags are bits whatever their byte value",
       [](ActionTry& t) {
         t.SetCatch(0x80);
         t.SetFinally(0);
       },
       {0x01, 1, 0, 1, 0, 1, 0, 'e', 0}},
  };
  for (const auto& c : cases) {
    auto t = ReadTry();
    c.set(*t);
    Bytes expected = {0x8F, static_cast<uint8_t>(c.operands.size()), 0x00};
    expected.insert(expected.end(), c.operands.begin(), c.operands.end());
    expected.insert(expected.end(), {0x07, 0x17, 0x26});  // the three blocks
    EXPECT_EQ(action_test::SaveRecord(*t), expected) << c.what;
  }
}

// A block whose records grew since reading: with the block labels the sizes follow the
// written blocks; without them they are written as stored.
TEST(ActionTry_Save, recomputes_block_sizes_from_labels) {
  struct Case {
    const char* what;
    const char* catchLabel;
    const char* finallyLabel;
    uint16_t sizes[3];
    std::string diagnostic;
  };
  const Case cases[] = {
      {"labels named", "L11", "L12", {1, 9, 1}, ""},
      {"labels in another case", "l11", "l12", {1, 9, 1}, ""},
      {"empty finally block", "L11", "L13", {1, 10, 0}, ""},
      {"no labels", nullptr, nullptr, {1, 1, 1}, ""},
      {"missing label", "L11", "L99", {1, 1, 1},
       "ERROR: couldn't find label \"L99\" in the list of actions.\n"},
  };
  for (const auto& c : cases) {
    auto t = ReadTry(/*grown=*/true);
    t->SetBlockLabels(c.catchLabel, c.finallyLabel);

    testing::internal::CaptureStderr();
    const Bytes bytes = action_test::SaveRecord(*t);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.diagnostic) << c.what;
    ASSERT_GE(bytes.size(), 10u);
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(bytes[4 + 2 * i] | bytes[5 + 2 * i] << 8, c.sizes[i]) << c.what << " size " << i;
    }
  }
}

TEST(ActionTry_Clone, copies_fields_labels_and_body) {
  auto t = ReadTry();
  t->SetCatchInRegister(1);
  t->SetCatchRegister(9);
  t->SetBlockLabels("L11", "L12");
  const Bytes bytes = action_test::SaveRecord(*t);
  auto copy = t->Clone();
  t.reset();
  EXPECT_EQ(action_test::SaveRecord(*copy), bytes);
  auto& c = static_cast<ActionTry&>(*copy);
  EXPECT_STREQ(c.CatchLabel(), "L11");
  EXPECT_STREQ(c.FinallyLabel(), "L12");
  EXPECT_EQ(c.CatchRegister(), 9);
}

}  // namespace
