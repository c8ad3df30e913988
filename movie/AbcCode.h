// The code of one ActionScript 3 method body: decoded instruction by instruction, and
// encoded again with pushed strings repointed and every branch, lookupswitch distance and
// exception range moved with the instructions.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "movie/ByteReader.h"

namespace movie {

struct AbcInstruction {
  uint32_t offset = 0;  // from the start of the code
  uint32_t size = 0;    // opcode and operands
  uint8_t opcode = 0;
  // The string pool index the instruction names (pushstring, debugfile, dxns, debug),
  // else 0.
  uint32_t string = 0;
};

class AbcCode {
 public:
  // Old string index to new; indexes it leaves alone map to themselves.
  using Repoint = std::function<uint32_t(uint32_t)>;

  // Decodes every instruction of `code` into `out` (cleared first). False, with `fault`
  // naming the cause, at an unknown opcode or operands cut off by the end of the code.
  static bool Decode(std::span<const uint8_t> code, std::vector<AbcInstruction>& out,
                     const char** fault);

  // Writes `code` (decoded as `ops`) into `out` with the operand of each pushstring
  // mapped by `repoint`; branch and lookupswitch distances are recomputed, and `positions`
  // (exception ranges and targets, as code offsets) are moved to where their instructions
  // went. False, with `fault` set, when a branch or a position falls inside an instruction
  // (positions must also lie within the code), or a distance no longer fits in 24 bits.
  static bool Encode(std::span<const uint8_t> code, const std::vector<AbcInstruction>& ops,
                     const Repoint& repoint, std::span<uint32_t> positions,
                     std::vector<uint8_t>& out, const char** fault);
};

// Variable-length unsigned integers of the format (u30, u32): 7 bits a byte, low first,
// at most five bytes. Bits past 32 are dropped; a value cut off sets the overrun flag.
uint32_t ReadAbcU30(ByteReader& reader);
void AppendAbcU30(std::vector<uint8_t>& out, uint32_t value);
size_t AbcU30Size(uint32_t value);

}  // namespace movie
