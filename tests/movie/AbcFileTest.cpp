// ActionScript 3 byte code: which pool strings are values, and the rewrite of changed
// values in place or through new entries, with damaged files read without harm.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "movie/AbcFile.h"
#include "movie/AbcSamples.h"

namespace {

using abc_samples::Abc;
using abc_samples::Bytes;
using abc_samples::Cat;
using abc_samples::kEnterScope;
using abc_samples::kReturnVoid;
using abc_samples::Parts;
using abc_samples::PushString;
using abc_samples::S24;
using abc_samples::Trace;
using abc_samples::U8;
using abc_samples::V;
using Repoint = movie::AbcFile::Repoint;

// A slot named by multiname 2 whose initial value is string `index`.
Bytes SlotTraits(uint32_t index) {
  // Layout: one trait, name multiname 2, kind 0 (slot), slot id 0, type 0, then the value index
  // and its kind byte.
  return Cat({V(1), V(2), U8(0) /* slot */, V(0), V(0), V(index), U8(0x01) /* string */});
}
// A method of one optional parameter whose default is string `index`.
Bytes OptionalMethod(uint32_t index) {
  // Layout: one parameter, return type 0, parameter type 0, name 0, flags 0x08 marking optional
  // parameters, one default, its index and kind byte 0x01.
  return Cat({V(1), V(0), V(0), V(0), U8(0x08), V(1), V(index), U8(0x01)});
}

// Strings: 1 "", 2 "trace" (also pushed), 3 "message" (a name: multiname 2), 4 "hello"
// (pushed), 5 "slot" (a slot's value), 6 "default" (an optional parameter's default).
Parts Sample() {
  Parts p;
  // Pool index k holds `strings[k - 1]`, so setting `strings[3]` below changes string 4.
  p.strings = {"", "trace", "message", "hello", "slot", "default"};
  p.method = OptionalMethod(6);
  p.scriptTraits = SlotTraits(5);
  p.code = Cat({kEnterScope, Trace(4), Trace(2), kReturnVoid});
  return p;
}

TEST(AbcFile, values_are_told_from_names) {
  const Bytes bytes = Abc(Sample());
  const movie::AbcFile abc(bytes);
  ASSERT_TRUE(abc.Faithful()) << abc.Fault();
  // String 2 counts as a value because Trace(2) pushes it, even though it is also a name; 4 is
  // pushed, 5 is the slot's value and 6 the default.
  EXPECT_EQ(abc.ValueStrings(), (std::vector<uint32_t>{2, 4, 5, 6}));
  EXPECT_EQ(abc.String(4), "hello");
  for (uint32_t i = 1; i <= 6; ++i) {
    SCOPED_TRACE(i);
    // Index 1 is the namespace's string, 2 names `trace` and 3 names multiname 2, so only 1–3 are
    // used as names.
    EXPECT_EQ(abc.UsedAsName(i), i <= 3);  // the namespace, trace, message
  }
}

TEST(AbcFile, Rewrite_replaces_unshared_entries_and_repoints_shared_ones) {
  // 130 fillers before the values push a new entry's index past one byte.
  Parts wide = Sample();
  // 6 strings plus 130 fillers make 136 entries, so the next appended entry is 137, which needs a
  // two-byte index.
  wide.strings.insert(wide.strings.end(), 130, "filler");
  const struct {
    const char* what;
    Parts in;
    std::map<uint32_t, std::string> changes;
    Repoint mode;
    Parts out;
  } cases[] = {
      {"an unshared push", Sample(), {{4, "bye"}}, Repoint::kWhenShared,
       [] {
         Parts p = Sample();
         p.strings[3] = "bye";
         return p;
       }()},
      {"an unshared slot value and default", Sample(), {{5, "S"}, {6, "D"}}, Repoint::kWhenShared,
       [] {
         Parts p = Sample();
         p.strings[4] = "S";
         p.strings[5] = "D";
         return p;
       }()},
      {"a push shared with a name", Sample(), {{2, "T"}}, Repoint::kWhenShared,
       [] {
         Parts p = Sample();
         p.strings.push_back("T");
         p.code = Cat({kEnterScope, Trace(4), Trace(7), kReturnVoid});
         return p;
       }()},
      {"every value repointed", Sample(), {{4, "h"}, {5, "s"}, {6, "d"}}, Repoint::kAlways,
       [] {
         Parts p = Sample();
         p.strings.insert(p.strings.end(), {"h", "s", "d"});
         p.code = Cat({kEnterScope, Trace(7), Trace(2), kReturnVoid});
         p.scriptTraits = SlotTraits(8);
         p.method = OptionalMethod(9);
         return p;
       }()},
      {"a repointed index of two bytes", wide, {{2, "T"}, {5, "s"}}, Repoint::kWhenShared,
       [&wide] {
         Parts p = wide;
         p.strings[4] = "s";
         p.strings.push_back("T");
         p.code = Cat({kEnterScope, Trace(4), Trace(137), kReturnVoid});
         return p;
       }()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Bytes in = Abc(c.in);
    const movie::AbcFile abc(in);
    const char* fault = nullptr;
    const auto out = abc.Rewrite(c.changes, c.mode, &fault);
    // A failed rewrite yields an empty result and sets `fault`, which is printed on failure.
    ASSERT_TRUE(out) << fault;
    EXPECT_EQ(*out, Abc(c.out));
  }
}

// The branch and the exception range both cross the pushed string whose index grows from one byte
// (2) to two (134).
TEST(AbcFile, Rewrite_moves_branches_and_exception_ranges_of_a_grown_body) {
  Parts in;
  in.strings = {"", "trace", "message"};
  in.strings.insert(in.strings.end(), 130, "filler");
  // A branch over trace("trace") inside a try range: the pushed "trace" gains a byte.
  const Bytes body = Cat({U8(0x26), U8(0x11), S24(7), Trace(2)});  // pushtrue, iftrue +7
  in.code = Cat({kEnterScope, body, kReturnVoid});
  // from 2 to 14 (the return), handler at 14; type and name any.
  in.exceptions = Cat({V(1), V(2), V(14), V(14), V(0), V(0)});
  Parts out = in;
  out.strings.push_back("T");
  out.code = Cat({kEnterScope, U8(0x26), U8(0x11), S24(8), abc_samples::FindTrace(),
                  PushString(134), abc_samples::CallTrace(), kReturnVoid});
  // The range's start at 2 lies before the push and stays; its end and handler at 14 lie after it
  // and become 15.
  out.exceptions = Cat({V(1), V(2), V(15), V(15), V(0), V(0)});
  const Bytes bytes = Abc(in);
  const movie::AbcFile abc(bytes);
  const char* fault = nullptr;
  const auto rewritten = abc.Rewrite({{2, "T"}}, Repoint::kWhenShared, &fault);
  ASSERT_TRUE(rewritten) << fault;
  EXPECT_EQ(*rewritten, Abc(out));
}

// Every case must make Rewrite refuse with a fault; cases naming a fault also require Faithful to
// be false and the fault text to match.
TEST(AbcFile, damaged_files_are_read_without_harm_and_not_rewritten) {
  Parts unknownOp;
  unknownOp.code = Cat({kEnterScope, Trace(3), U8(0xFF), kReturnVoid});
  Parts badBranch;
  badBranch.code = Cat({U8(0x10), S24(-2), Trace(2), kReturnVoid});
  const Bytes good = Abc(Sample());
  const struct {
    const char* what;
    Bytes bytes;
    const char* fault;
  } cases[] = {
      {"no bytes", {}, "ends inside its version"},
      {"another major version", Cat({abc_samples::U16(16), abc_samples::U16(47), V(0)}),
       "version not known"},
      {"a string count past the bytes", Cat({abc_samples::U16(16), abc_samples::U16(46), V(0),
                                             V(0), V(0), V((1u << 30) - 1), V(1), U8('a')}),
       "count of records runs past"},
      {"a double count past the bytes", Cat({abc_samples::U16(16), abc_samples::U16(46), V(0),
                                             V(0), V(0xFFFFFFFF)}),
       "count of records runs past"},
      {"an unknown instruction", Abc(unknownOp), "unknown instruction"},
      {"a branch into an operand", Abc(badBranch), nullptr},
      {"a string index past the pool", Abc([] {
         Parts p;
         p.code = Trace(40);
         return p;
       }()), "string index runs past"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const movie::AbcFile abc(c.bytes);
    const char* fault = nullptr;
    EXPECT_FALSE(abc.Rewrite({{2, "x"}, {3, "y"}}, Repoint::kAlways, &fault));
    ASSERT_NE(fault, nullptr);
    if (c.fault) {
      EXPECT_FALSE(abc.Faithful());
      EXPECT_NE(std::string(fault).find(c.fault), std::string::npos) << fault;
    }
  }
  // Every cut of a good file reads as damaged, whatever part the cut falls in.
  for (size_t size = 0; size < good.size(); ++size) {
    SCOPED_TRACE(size);
    const Bytes cut(good.begin(), good.begin() + static_cast<long>(size));
    EXPECT_FALSE(movie::AbcFile(cut).Faithful());
  }
}

// Two bytes appended after the last method body must survive a rewrite at the end of the output.
TEST(AbcFile, bytes_after_the_last_body_are_kept) {
  Parts p = Sample();
  p.after = {0xDE, 0xAD};
  const Bytes bytes = Abc(p);
  const movie::AbcFile abc(bytes);
  ASSERT_TRUE(abc.Faithful()) << abc.Fault();
  const char* fault = nullptr;
  const auto out = abc.Rewrite({{4, "x"}}, Repoint::kAlways, &fault);
  ASSERT_TRUE(out) << fault;
  EXPECT_EQ(Bytes(out->end() - 2, out->end()), p.after);
}

}  // namespace
