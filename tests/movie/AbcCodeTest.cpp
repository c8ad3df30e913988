// Method body code: decoded instruction by instruction and re-encoded with pushed strings
// repointed and every distance and exception position moved with its instructions.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "movie/AbcSamples.h"
#include "movie/AbcCode.h"

namespace {

using abc_samples::Bytes;
using abc_samples::Cat;
using abc_samples::PushString;
using abc_samples::S24;
using abc_samples::U8;
using abc_samples::V;

// Opcodes used by the cases: 0x29 and 0x26 are one-byte instructions; 0x11 and 0x10 take a signed
// 24-bit distance counted from the end of the four-byte branch.
const Bytes kPop = {0x29};
const Bytes kPushTrue = {0x26};
Bytes IfTrue(int32_t d) { return Cat({U8(0x11), S24(d)}); }
Bytes Jump(int32_t d) { return Cat({U8(0x10), S24(d)}); }

// String 5 moves to 200 (two bytes instead of one); others stay.
uint32_t Move5(uint32_t index) { return index == 5 ? 200 : index; }

// Layout traced: pushstring 5 at 0 (2 bytes), debugfile 7 at 2 (2 bytes), debug at 4 (opcode,
// kind, name 9, register, extra: 5 bytes), pushbyte at 9 (2 bytes), lookupswitch at 11.
TEST(AbcCode, Decode_finds_every_instruction_and_the_strings_it_names) {
  const Bytes code = Cat({PushString(5), U8(0xF1), V(7) /* debugfile */, U8(0xEF), U8(1), V(9),
                          U8(2), V(0) /* debug */, U8(0x24), U8(0x80) /* pushbyte */,
                          U8(0x1B), S24(0), V(1), S24(0), S24(0) /* lookupswitch */});
  std::vector<movie::AbcInstruction> ops;
  const char* fault = nullptr;
  ASSERT_TRUE(movie::AbcCode::Decode(code, ops, &fault));
  ASSERT_EQ(ops.size(), 5u);
  const uint32_t offsets[] = {0, 2, 4, 9, 11};
  // Only instructions whose operand is a string index report one; pushbyte's and lookupswitch's
  // operands are not strings, so they report 0.
  const uint32_t strings[] = {5, 7, 9, 0, 0};
  for (size_t i = 0; i < ops.size(); ++i) {
    EXPECT_EQ(ops[i].offset, offsets[i]);
    EXPECT_EQ(ops[i].string, strings[i]);
  }
  // A lookupswitch holds count + 1 case distances: V(1) gives two three-byte cases, so 1 + 3 + 1 +
  // 6 = 11 bytes.
  EXPECT_EQ(ops[4].size, 1 + 3 + 1 + 6u);
}

// Each damaged input must make Decode fail and set a fault whose text contains the expected
// phrase.
TEST(AbcCode, Decode_stops_at_damage) {
  const struct {
    const char* what;
    Bytes code;
    const char* fault;
  } cases[] = {
      {"an unknown opcode", {0x02, 0xFF}, "unknown instruction"},
      {"a cut-off u30", {0x2C, 0x80}, "runs past"},
      {"a cut-off branch", {0x10, 0x00, 0x00}, "runs past"},
      {"a lookupswitch with more cases than bytes", Cat({U8(0x1B), S24(0), V(1000), S24(0)}),
       "lookupswitch runs past"},
      {"a lookupswitch with the largest count", Cat({U8(0x1B), S24(0), V(0xFFFFFFFF)}),
       "lookupswitch runs past"},
  };
  // SCOPED_TRACE names the case in any failure message from this iteration.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<movie::AbcInstruction> ops;
    const char* fault = nullptr;
    EXPECT_FALSE(movie::AbcCode::Decode(c.code, ops, &fault));
    ASSERT_NE(fault, nullptr);
    EXPECT_NE(std::string(fault).find(c.fault), std::string::npos) << fault;
  }
}

// Worked case, backward branch: pushstring (2) + pop (1) + jump (4) ends at 7, and -7 lands at 0;
// once the string takes 3 bytes the jump ends at 8, so -8.
TEST(AbcCode, Encode_moves_branches_switches_and_exception_positions) {
  const struct {
    const char* what;
    Bytes in;
    std::vector<uint32_t> positions;
    Bytes out;
    std::vector<uint32_t> moved;
  } cases[] = {
      {"nothing repointed", Cat({PushString(4), IfTrue(2), kPop, kPop}), {0, 6, 8},
       Cat({PushString(4), IfTrue(2), kPop, kPop}), {0, 6, 8}},
      {"a forward branch over the string", Cat({kPushTrue, IfTrue(2), PushString(5), kPop}),
       {}, Cat({kPushTrue, IfTrue(3), PushString(200), kPop}), {}},
      {"a backward branch over the string", Cat({PushString(5), kPop, Jump(-7)}), {},
       Cat({PushString(200), kPop, Jump(-8)}), {}},
      {"a branch to the end of the code", Cat({Jump(2), PushString(5)}), {},
       Cat({Jump(3), PushString(200)}), {}},
      {"a lookupswitch around the string",
       Cat({U8(0x1B), S24(11), V(1), S24(-0), S24(13), PushString(5), kPop}), {},
       Cat({U8(0x1B), S24(11), V(1), S24(-0), S24(14), PushString(200), kPop}), {}},
      // Unreachable jumps outside the code keep their distance from its start or end.
      {"a branch before the code", Cat({Jump(-9), PushString(5)}), {},
       Cat({Jump(-9), PushString(200)}), {}},
      {"a branch past the code", Cat({Jump(9), PushString(5)}), {},
       Cat({Jump(10), PushString(200)}), {}},
      {"exception positions after the string",
       Cat({kPop, PushString(5), kPop, kPop}), {0, 3, 4},
       Cat({kPop, PushString(200), kPop, kPop}), {0, 4, 5}},
  };
  // Each case is decoded first because Encode rewrites from the decoded instruction list, not from
  // the raw bytes alone.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<movie::AbcInstruction> ops;
    const char* fault = nullptr;
    ASSERT_TRUE(movie::AbcCode::Decode(c.in, ops, &fault));
    // Positions are copied because Encode moves them in place; for exceptions, pop at 0, string at
    // 1–2, pops at 3 and 4 become 0, 4, 5.
    std::vector<uint32_t> positions = c.positions;
    std::vector<uint8_t> out;
    ASSERT_TRUE(movie::AbcCode::Encode(c.in, ops, Move5, positions, out, &fault)) << fault;
    EXPECT_EQ(out, c.out);
    // Cases listing no positions skip the check on them.
    if (!c.moved.empty()) {
      EXPECT_EQ(positions, c.moved);
    }
  }
}

// Jump(-2) from its end at 4 lands at 2, inside its own distance bytes; position 1 is the operand
// byte of the pushstring at 0.
TEST(AbcCode, Encode_refuses_targets_inside_instructions) {
  const struct {
    const char* what;
    Bytes in;
    std::vector<uint32_t> positions;
    const char* fault;
  } cases[] = {
      {"a branch into an operand", Cat({Jump(-2), PushString(5)}), {}, "branch does not land"},
      {"an exception range inside an operand", Cat({PushString(5), kPop}), {1},
       "exception range"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<movie::AbcInstruction> ops;
    const char* fault = nullptr;
    ASSERT_TRUE(movie::AbcCode::Decode(c.in, ops, &fault));
    std::vector<uint32_t> positions = c.positions;
    std::vector<uint8_t> out;
    EXPECT_FALSE(movie::AbcCode::Encode(c.in, ops, Move5, positions, out, &fault));
    ASSERT_NE(fault, nullptr);
    EXPECT_NE(std::string(fault).find(c.fault), std::string::npos) << fault;
  }
}

// 127/128 and 16383/16384 straddle the one-, two- and three-byte forms of seven bits per byte; (1
// << 30) - 1 is the largest 30-bit value, and 0xFFFFFFFF must still match `V`.
TEST(AbcCode, u30_values_round_trip_in_their_shortest_form) {
  for (const uint32_t v : {0u, 1u, 127u, 128u, 16383u, 16384u, (1u << 30) - 1, 0xFFFFFFFFu}) {
    std::vector<uint8_t> bytes;
    movie::AppendAbcU30(bytes, v);
    EXPECT_EQ(bytes, V(v));
    EXPECT_EQ(bytes.size(), movie::AbcU30Size(v));
    movie::ByteReader reader(bytes);
    EXPECT_EQ(movie::ReadAbcU30(reader), v);
    // AtEnd confirms the reader consumed exactly the bytes written, no more and no fewer.
    EXPECT_TRUE(reader.AtEnd());
  }
}

}  // namespace
