/*
 * Exercises the action record model: the table of names and minimum versions, the bytes each
 * record class writes, and the clones of each. It also covers branch distance fix-up against
 * labels, label lookup, the version a list needs, and failures when a length field would overflow.
 * Each saved list is read back by the independent reader in ActionTestReader.h. Diagnostics are
 * checked by capturing stderr, and failed saves by the code of the thrown swf::Error. Saved lists
 * end with the End byte 0x00, while a single saved record has no End.
 */
#include "swf/Action.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "swf/Errors.h"
#include "swf/TagHeader.h"
#include "tests/swf/ActionTestReader.h"

namespace {

using action_test::ActionList;
using action_test::Bytes;
using action_test::SaveList;
using action_test::SaveRecord;
using swf::Action;

// Each case checks both free functions for one code. Codes with no known name read "Unknown" with
// version 0 (0x16, 0xFF), and some named codes also report 0.
TEST(ActionCode, names_and_minimum_versions) {
  struct Case {
    int code;
    const char* name;
    uint8_t version;
  };
  const Case cases[] = {
      {0x00, "End", 1},          {0x07, "Stop", 1},           {0x0A, "Add", 4},
      {0x15, "StringExtract", 4}, {0x16, "Unknown", 0},       {0x2A, "Throw", 0},
      {0x37, "MBAsciiToChar", 0}, {0x3A, "Delete", 5},        {0x54, "InstanceOf", 6},
      {0x65, "BitURShift", 5},    {0x68, "StringGreater", 6}, {0x69, "Extends", 0},
      {0x83, "GetURL", 1},        {0x8C, "GoToLabel", 3},     {0x8D, "WaitForFrame2", 4},
      {0x8E, "DefineFunction2", 0}, {0x8F, "Try", 0},         {0x94, "With", 5},
      {0x9B, "DefineFunction", 5}, {0x9F, "GotoFrame2", 4},   {0xFF, "Unknown", 0},
      {swf::kActionLabel, "Label", 1},
  };
  for (const auto& c : cases) {
    EXPECT_STREQ(swf::ActionName(c.code), c.name) << c.code;
    EXPECT_EQ(swf::ActionMinimumVersion(c.code), c.version) << c.code;
    // The label pseudo-code is checked only through the free functions and is never built as a
    // plain Action.
    if (c.code != swf::kActionLabel) {
      EXPECT_EQ(Action(nullptr, c.code).MinimumVersion(), c.version);
    }
  }
}

// Each record class writes its code, the operand length and the operands.
TEST(Action_Save, writes_each_record_class) {
  struct Case {
    const char* what;
    std::function<std::unique_ptr<Action>()> make;
    Bytes bytes;
  };
  // A label record writes no bytes at all, and a code below 0x80 writes only its code byte. Every
  // other record writes its code, a 16-bit little-endian operand length, then the operands.
  const Case cases[] = {
      {"short code", [] { return std::make_unique<Action>(nullptr, 0x07); }, {0x07}},
      {"label", [] { return std::make_unique<swf::ActionLabel>(nullptr, "L1"); }, {}},
      {"GetURL",
       [] {
         auto a = std::make_unique<swf::ActionURL>(nullptr);
         // The URL and the target are each null-terminated, so the length is 5: "u\0" takes 2 and
         // "_b\0" takes 3. With no strings set, each is written empty, which gives a length of 2.
         a->SetURL("u", "_b");
         return a;
       },
       {0x83, 0x05, 0x00, 'u', 0, '_', 'b', 0}},
      {"GetURL without strings", [] { return std::make_unique<swf::ActionURL>(nullptr); },
       {0x83, 0x02, 0x00, 0, 0}},
      {"GoToLabel",
       [] {
         auto a = std::make_unique<swf::ActionGoto>(nullptr);
         a->SetLabel("f");
         return a;
       },
       {0x8C, 0x02, 0x00, 'f', 0}},
      {"SetTarget",
       [] {
         auto a = std::make_unique<swf::ActionSetTarget>(nullptr);
         a->SetTarget("/m");
         return a;
       },
       {0x8B, 0x03, 0x00, '/', 'm', 0}},
      {"ConstantPool",
       [] {
         // The pool holds a 16-bit count of 2, then "a\0", then an empty string for the null
         // entry: 2 + 2 + 1 = 5 bytes.
         auto a = std::make_unique<swf::ActionDictionary>(nullptr);
         a->AddPoolString("a");
         a->AddPoolString(nullptr);
         return a;
       },
       {0x88, 0x05, 0x00, /*count*/ 0x02, 0x00, 'a', 0, 0}},
      {"unknown with one operand",
       [] {
         // Raw operands are written unchanged. With none, the record still carries a zero length
         // field, as the next case shows.
         auto a = std::make_unique<swf::ActionUnknown>(nullptr, 0x87);
         const uint8_t raw[] = {0x03};
         a->SetRawOperands(raw);
         return a;
       },
       {0x87, 0x01, 0x00, 0x03}},
      {"unknown without operands",
       [] { return std::make_unique<swf::ActionUnknown>(nullptr, 0x87); }, {0x87, 0x00, 0x00}},
      {"With around Stop",
       [] {
         // The operand length of 2 covers only the body size field. The body's bytes follow the
         // record and are not counted in that length.
         auto a = std::make_unique<swf::ActionWith>(nullptr);
         a->AddAction(std::make_unique<Action>(nullptr, 0x07));
         return a;
       },
       {0x94, 0x02, 0x00, /*body size*/ 0x01, 0x00, /*body*/ 0x07}},
      {"DefineFunction",
       [] {
         // The length of 8 is "f\0" (2) + parameter count (2) + "x\0" (2) + body size (2). The
         // one-byte body 0x3E follows outside that length.
         auto a = std::make_unique<swf::ActionFunction>(nullptr);
         a->SetName("f");
         a->AddParameter("x");
         a->AddAction(std::make_unique<Action>(nullptr, 0x3E));
         return a;
       },
       {0x9B, 0x08, 0x00, 'f', 0, /*params*/ 0x01, 0x00, 'x', 0, /*body size*/ 0x01, 0x00,
        0x3E}},
      {"DefineFunction2",
       [] {
         // Parameters are written in the order they were added, not sorted by register. The flags
         // 0x0102 go out little-endian as 02 01. The length is 15: name 2, count 2, registers 1,
         // flags 2, two parameters of 3 each (register byte plus string), and body size 2.
         auto a = std::make_unique<swf::ActionFunction2>(nullptr);
         a->SetName("g");
         a->SetRegisterCount(3);
         a->SetFlags(0x0102);
         a->AddParameter(1, "p");
         a->AddParameter(0, "q");
         a->AddAction(std::make_unique<Action>(nullptr, 0x3E));
         return a;
       },
       {0x8E, 0x0F, 0x00, 'g', 0, /*params*/ 0x02, 0x00, /*regs*/ 0x03, /*flags*/ 0x02, 0x01,
        /*r1*/ 0x01, 'p', 0, /*r0*/ 0x00, 'q', 0, /*body size*/ 0x01, 0x00, 0x3E}},
      {"empty DefineFunction", [] { return std::make_unique<swf::ActionFunction>(nullptr); },
       {0x9B, 0x05, 0x00, 0, 0x00, 0x00, 0x00, 0x00}},
  };
  for (const auto& c : cases) {
    auto action = c.make();
    EXPECT_EQ(SaveRecord(*action), c.bytes) << c.what;
    // A copy writes the same bytes, and keeps them after the original is gone.
    auto copy = action->Clone();
    action.reset();
    EXPECT_EQ(SaveRecord(*copy), c.bytes) << c.what << " (clone)";
  }
}

// Distances count from the end of the five-byte branch record to the label's record.
TEST(ActionBranch_FixUp, resolves_distances_and_reports_bad_labels) {
  struct Case {
    const char* what;
    std::function<void(ActionList&)> build;
    Bytes bytes;
    std::string diagnostic;
  };
  // Every distance counts from the end of the 5-byte branch record to the start of the record
  // after the label. The trailing 0x00 in each expected list is the End that SaveActionList
  // appends.
  const Case cases[] = {
      {"to the next record",
       [](ActionList& l) {
         // The branch ends at offset 5 and Stop starts at 5, so the distance is 0.
         l.Branch(swf::kActionJump, "next");
         l.Label("next");
         l.Plain(0x07);
       },
       {0x99, 0x02, 0x00, 0x00, 0x00, 0x07, 0x00},
       ""},
      {"to itself",
       [](ActionList& l) {
         // The label stands at 0 and the branch ends at 5, so the distance is -5, written 0xFB
         // 0xFF.
         l.Label("self");
         l.Branch(swf::kActionJump, "self");
       },
       {0x99, 0x02, 0x00, 0xFB, 0xFF, 0x00},
       ""},
      {"If over a record, label name in another case",
       [](ActionList& l) {
         // "Over" finds "OVER", so label names match without regard to case. The jump skips the
         // one-byte Stop, giving a distance of 1.
         l.Branch(swf::kActionIf, "Over");
         l.Plain(0x07);
         l.Label("OVER");
       },
       {0x9D, 0x02, 0x00, 0x01, 0x00, 0x07, 0x00},
       ""},
      {"missing label",
       [](ActionList& l) {
         // A missing label only prints a diagnostic, and the save goes on with the distance left
         // at 0.
         l.Branch(swf::kActionJump, "nowhere");
         l.Plain(0x07);
       },
       {0x99, 0x02, 0x00, 0x00, 0x00, 0x07, 0x00},
       "ERROR: couldn't find label \"nowhere\" in the list of actions.\n"},
  };
  for (const auto& c : cases) {
    ActionList list;
    c.build(list);
    // Capture covers only the save, so any diagnostic is tied to this case.
    testing::internal::CaptureStderr();
    const Bytes bytes = SaveList(list.list());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.diagnostic) << c.what;
    EXPECT_EQ(bytes, c.bytes) << c.what;
  }
}

TEST(ActionBranch_FixUp, distance_limits) {
  // 40000 bytes of records between a branch and its label cannot be reached and fail the
  // save; a jump of exactly 32767 bytes can.
  struct Case {
    size_t filler;
    bool reachable;
  };
  // filler + 3 is the size of the unknown record (code, 2-byte length, operands), and that size is
  // the jump distance. A filler of 32764 gives exactly the int16 maximum of 32767; one more byte
  // no longer fits.
  for (const Case c : {Case{32767 - 3, true}, Case{32768 - 3, false}, Case{40000, false}}) {
    ActionList list;
    list.Branch(swf::kActionJump, "far");
    auto* unknown = list.Add(std::make_unique<swf::ActionUnknown>(nullptr, 0x80));
    unknown->SetRawOperands(Bytes(c.filler, 0xAA));
    list.Label("far");
    testing::internal::CaptureStderr();
    Bytes bytes;
    // The error code stays -1 when the save does not throw.
    int error = -1;
    try {
      bytes = SaveList(list.list());
    } catch (const swf::Error& e) {
      error = e.Code();
    }
    const std::string err = testing::internal::GetCapturedStderr();
    if (c.reachable) {
      EXPECT_EQ(err, "");
      ASSERT_GE(bytes.size(), 5u);
      // Bytes 3 and 4 hold the distance little-endian, read back as a signed 16-bit value.
      EXPECT_EQ(static_cast<int16_t>(bytes[3] | bytes[4] << 8), static_cast<int>(c.filler + 3));
    } else {
      // The save fails rather than write a branch that goes nowhere.
      EXPECT_EQ(err, "ERROR: label \"far\" is out of bounds.\n");
      // An unreachable label both prints a diagnostic and throws kErrCorrupted, unlike a missing
      // label, which only prints.
      EXPECT_EQ(error, swf::kErrCorrupted);
    }
  }
}

TEST(ActionBranch_FixUp, nested_lists_resolve_their_own_labels) {
  // A branch to the label ending a function body jumps to the end of the body; a branch
  // inside a body cannot see the labels of the enclosing list.
  ActionList list;
  list.Label("outer");
  auto* fn = list.Add(std::make_unique<swf::ActionFunction>(nullptr));
  // The body's fix-up looks only among the body's own labels, so "outer" is not found and that
  // branch stays at distance 0.
  fn->AddAction(std::make_unique<swf::ActionBranch>(nullptr, swf::kActionJump, "outer"));
  fn->AddAction(std::make_unique<swf::ActionBranch>(nullptr, swf::kActionJump, "end"));
  fn->AddAction(std::make_unique<Action>(nullptr, 0x07));
  // A label at the very end of the body stands for the body's end. The second branch ends at
  // offset 10, Stop takes 1 byte, and the end is at 11, so the distance is 1.
  fn->AddAction(std::make_unique<swf::ActionLabel>(nullptr, "end"));
  testing::internal::CaptureStderr();
  const Bytes bytes = SaveList(list.list());
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "ERROR: couldn't find label \"outer\" in the list of actions.\n");
  // The body size 0x0B is two 5-byte branches plus Stop. The function's length of 5 is an empty
  // name (1), a zero parameter count (2) and the body size field (2). The final 0x00 is the
  // top-level End.
  const Bytes expected = {0x9B, 0x05, 0x00, 0, 0x00, 0x00, /*body size*/ 0x0B, 0x00,
                          0x99, 0x02, 0x00, 0x00, 0x00,  // unresolved
                          0x99, 0x02, 0x00, 0x01, 0x00,  // over Stop to the body's end
                          0x07,
                          0x00};
  EXPECT_EQ(bytes, expected);
}

// When label names repeat without regard to case, the last one wins. A nameless label never
// matches, and a null or empty name finds nothing.
TEST(FindActionLabel, finds_the_last_label_of_a_name) {
  ActionList list;
  auto* first = list.Label("a");
  list.Plain(0x07);
  auto* second = list.Label("A");
  list.Add(std::make_unique<swf::ActionLabel>(nullptr));  // a label without a name
  EXPECT_EQ(swf::FindActionLabel(list.list(), "a"), second);
  EXPECT_NE(swf::FindActionLabel(list.list(), "a"), first);
  EXPECT_EQ(swf::FindActionLabel(list.list(), "b"), nullptr);
  EXPECT_EQ(swf::FindActionLabel(list.list(), nullptr), nullptr);
  EXPECT_EQ(swf::FindActionLabel(list.list(), ""), nullptr);
  // The index the fix-ups use answers the same.
  const swf::ActionLabelIndex index(list.list());
  for (const char* name : {"a", "A", "b", "", static_cast<const char*>(nullptr)}) {
    EXPECT_EQ(index.Find(name), swf::FindActionLabel(list.list(), name)) << (name ? name : "null");
  }
}

// Expected results: an empty list or one with only labels gives 1, which appears to be the lowest
// result. A push needs 4. Try reports 0 in the code table, so the list stays at 1. A body counts
// toward the result: InstanceOf (6) inside a DefineFunction (5) lifts the list to 6.
TEST(ActionListVersion, takes_the_highest_of_records_and_bodies) {
  struct Case {
    const char* what;
    std::function<void(ActionList&)> build;
    uint8_t version;
  };
  const Case cases[] = {
      {"empty", [](ActionList&) {}, 1},
      {"labels only", [](ActionList& l) { l.Label("x"); }, 1},
      {"push", [](ActionList& l) { l.Add(std::make_unique<swf::ActionPushData>(nullptr)); }, 4},
      {"version-0 codes", [](ActionList& l) { l.Add(std::make_unique<swf::ActionTry>(nullptr)); }, 1},
      {"function body needing 6",
       [](ActionList& l) {
         auto* fn = l.Add(std::make_unique<swf::ActionFunction>(nullptr));
         fn->AddAction(std::make_unique<Action>(nullptr, 0x54));
       },
       6},
      {"try body needing 5",
       [](ActionList& l) {
         auto* t = l.Add(std::make_unique<swf::ActionTry>(nullptr));
         // The With inside the Try body needs 5, which outranks the top-level Add at 4.
         auto* with = t->AddAction(std::make_unique<swf::ActionWith>(nullptr));
         static_cast<swf::ActionWith*>(with)->AddAction(std::make_unique<Action>(nullptr, 0x07));
         l.Plain(0x0A);
       },
       5},
  };
  for (const auto& c : cases) {
    ActionList list;
    c.build(list);
    EXPECT_EQ(swf::ActionListVersion(list.list()), c.version) << c.what;
  }
}

// The 16-bit length and body size fields cannot describe 65535 bytes or more; such a record
// fails the save with "Movie corrupted." instead of writing a stream a player misreads.
TEST(Action_Save, fails_when_a_length_field_would_overflow) {
  struct Case {
    const char* what;
    std::function<std::unique_ptr<Action>()> make;
    bool fits;
    std::string diagnostic;
  };
  // unknown(size) makes a record whose operand length field equals size exactly.
  const auto unknown = [](size_t size) {
    auto a = std::make_unique<swf::ActionUnknown>(nullptr, 0x87);
    a->SetRawOperands(Bytes(size, 0x55));
    return a;
  };
  // With with(size), the body size field equals size, so with(65535) overflows the body size field
  // instead of the inner record's own length.
  const auto with = [unknown](size_t size) {
    auto a = std::make_unique<swf::ActionWith>(nullptr);
    a->AddAction(unknown(size - 3));  // the inner record adds its code and length
    return a;
  };
  const Case cases[] = {
      {"operands of 65534 bytes", [&] { return unknown(65534); }, true, ""},
      {"operands of 65535 bytes", [&] { return unknown(65535); }, false,
       "ERROR: too many operands in action 0x87; length overflow.\n"},
      {"body of 65534 bytes", [&] { return with(65534); }, true, ""},
      {"body of 65535 bytes", [&] { return with(65535); }, false,
       "ERROR: too many nested instructions; length overflow.\n"},
      {"pool of 65535 bytes",
       [] {
         auto a = std::make_unique<swf::ActionDictionary>(nullptr);
         // The pool's operands are a 2-byte count plus one terminator per empty string: 2 + 65533
         // = 65535 bytes, one past what the length field can hold.
         for (int i = 0; i < 65533; ++i) a->AddPoolString("");
         return a;
       },
       false, "ERROR: too many operands in action 0x88; length overflow.\n"},
  };
  for (const auto& c : cases) {
    auto action = c.make();
    swf::Data data;
    // The marker byte written before the save lets a failed case prove that the buffer still holds
    // only that 1 byte, so a failed save adds nothing.
    data.AppendByte(0xEE);
    testing::internal::CaptureStderr();
    int code = -1;
    try {
      action->Save(data);
    } catch (const swf::Error& e) {
      code = e.Code();
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.diagnostic) << c.what;
    if (c.fits) {
      EXPECT_EQ(code, -1) << c.what;
      // A record that fits writes at least 65534 operand bytes after the marker.
      EXPECT_GT(data.ByteSize(), 65534u) << c.what;
    } else {
      EXPECT_EQ(code, swf::kErrCorrupted) << c.what;
      EXPECT_EQ(data.ByteSize(), 1u) << c.what << ": nothing may be written";
    }
  }
}

// 300 strings exceed what one byte can count; the 16-bit count in bytes 3 and 4 must hold 300, and
// every string must read back.
TEST(ActionDictionary_Save, writes_a_pool_of_more_than_256_strings_whole) {
  swf::ActionDictionary pool(nullptr);
  for (int i = 0; i < 300; ++i) pool.AddPoolString(std::to_string(i).c_str());
  const Bytes bytes = SaveRecord(pool);
  ASSERT_GE(bytes.size(), 5u);
  EXPECT_EQ(bytes[3] | bytes[4] << 8, 300);
  std::string expected = "ConstantPool(";
  for (int i = 0; i < 300; ++i) expected += (i ? ",'" : "'") + std::to_string(i) + "'";
  // A lone record has no End, and the reader's top-level mode requires one, so 0x00 is appended
  // before reading.
  Bytes list = bytes;
  list.push_back(0);
  EXPECT_EQ(action_test::ReadActions(list), expected + ")");
}

// Build a list, write it, read the bytes back independently and compare.
TEST(SaveActionList, round_trips_through_an_independent_reader) {
  struct Case {
    const char* what;
    std::function<void(ActionList&)> build;
  };
  // Each case is described from the model by Describe and from the bytes by ReadActions. Equal
  // text means record kinds, operands, branch targets and try bounds all survived the write.
  const Case cases[] = {
      {"empty", [](ActionList&) {}},
      {"frame script",
       [](ActionList& l) {
         auto* pool = l.Add(std::make_unique<swf::ActionDictionary>(nullptr));
         pool->AddPoolString("go");
         pool->AddPoolString("x");
         auto* push = l.Add(std::make_unique<swf::ActionPushData>(nullptr));
         push->AddLookup(1);
         push->AddInteger(-7);
         // The UTF-8 bytes of "héllo" pass through both sides as plain chars.
         push->AddString("héllo");
         l.Plain(swf::kActionSetVariable);
         l.Label("loop");
         auto* url = l.Add(std::make_unique<swf::ActionURL>(nullptr));
         url->SetURL("http://example.org/a-much-longer-address", "_blank");
         l.Branch(swf::kActionIf, "done");
         l.Branch(swf::kActionJump, "loop");
         l.Label("done");
         auto* go = l.Add(std::make_unique<swf::ActionGoto>(nullptr));
         go->SetLabel("scene2");
         auto* target = l.Add(std::make_unique<swf::ActionSetTarget>(nullptr));
         target->SetTarget("/clip");
         l.Plain(swf::kActionStop);
         // Since the record is an unknown one, the code is written with its raw operands, and both
         // sides print it in the hex form.
         auto* raw = l.Add(std::make_unique<swf::ActionUnknown>(nullptr, swf::kActionGotoFrame));
         const uint8_t frame[] = {0x02, 0x00};
         raw->SetRawOperands(frame);
       }},
      {"nested bodies",
       [](ActionList& l) {
         auto* fn = l.Add(std::make_unique<swf::ActionFunction>(nullptr));
         fn->SetName("outer");
         fn->AddParameter("a");
         fn->AddParameter("b");
         auto* with = static_cast<swf::ActionWith*>(
             fn->AddAction(std::make_unique<swf::ActionWith>(nullptr)));
         // This branch resolves against the With body's own label "w", skipping the Trace record.
         with->AddAction(std::make_unique<swf::ActionBranch>(nullptr, swf::kActionJump, "w"));
         with->AddAction(std::make_unique<Action>(nullptr, swf::kActionTrace));
         with->AddAction(std::make_unique<swf::ActionLabel>(nullptr, "w"));
         auto* fn2 = static_cast<swf::ActionFunction2*>(
             fn->AddAction(std::make_unique<swf::ActionFunction2>(nullptr)));
         fn2->SetName("inner");
         fn2->SetRegisterCount(4);
         fn2->SetFlags(0x002A);
         fn2->AddParameter(2, "r");
         auto* push = static_cast<swf::ActionPushData*>(
             fn2->AddAction(std::make_unique<swf::ActionPushData>(nullptr)));
         push->AddRegister(2);
         push->AddDouble(0x00000000, 0x3FF00000);
         fn2->AddAction(std::make_unique<Action>(nullptr, swf::kActionReturn));
         fn->AddAction(std::make_unique<Action>(nullptr, swf::kActionReturn));
         l.Plain(swf::kActionPlay);
       }},
      {"try with catch and finally",
       [](ActionList& l) {
         auto* t = l.Add(std::make_unique<swf::ActionTry>(nullptr));
         // The catch block starts at label "c" and the finally block at "f", both inside the body.
         // Both sides print these as record indexes within the body: Pop is 1 and Stop is 2.
         t->SetCatch(1);
         t->SetFinally(1);
         t->SetCatchName("e");
         t->AddAction(std::make_unique<Action>(nullptr, swf::kActionThrow));
         t->AddAction(std::make_unique<swf::ActionLabel>(nullptr, "c"));
         t->AddAction(std::make_unique<Action>(nullptr, swf::kActionPop));
         t->AddAction(std::make_unique<swf::ActionLabel>(nullptr, "f"));
         t->AddAction(std::make_unique<Action>(nullptr, swf::kActionStop));
         t->SetBlockLabels("c", "f");
       }},
  };
  for (const auto& c : cases) {
    ActionList list;
    c.build(list);
    const Bytes bytes = SaveList(list.list());
    std::string read;
    // ReadActions throws on any layout it cannot account for, so the text is compared only after
    // it reads cleanly.
    ASSERT_NO_THROW(read = action_test::ReadActions(bytes)) << c.what;
    EXPECT_EQ(read, action_test::Describe(list.list())) << c.what;
  }
}

}  // namespace
