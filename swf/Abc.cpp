/*
 * Fills a table indexed by opcode byte at compile time from AbcOpcodes.def. Codes absent from the
 * file keep known false and operands kNone, the zero enumerator, so any byte from 0 to 255 is a
 * valid lookup.
 */
#include "swf/Abc.h"

#include <array>

namespace swf {
namespace {

struct OpcodeTable {
  std::array<bool, 256> known{};
  std::array<AbcOperands, 256> operands{};
  constexpr OpcodeTable() {
#define TALLIS_ABC_OP(name, code, layout) \
  known[code] = true;                     \
  operands[code] = AbcOperands::layout;
#include "swf/AbcOpcodes.def"
#undef TALLIS_ABC_OP
  }
};

constexpr OpcodeTable kTable;

}  // namespace

bool AbcKnownOpcode(uint8_t code) { return kTable.known[code]; }
AbcOperands AbcOperandsOf(uint8_t code) { return kTable.operands[code]; }

}  // namespace swf
