// Constants of the ActionScript 3 byte-code file (abcFile) that DoABC tags carry: the
// kinds and flags its readers and writers test. Instructions are in AbcOpcodes.def.
#pragma once

#include <cstdint>

namespace swf {

// How an instruction's operands follow its opcode.
enum class AbcOperands : uint8_t {
  kNone,
  kU8,
  kU30,
  kU30U30,
  kBranch,        // signed 24-bit distance from the end of the instruction
  kLookupSwitch,  // see AbcOpcodes.def
  kStringValue,   // u30 string index pushed as a value
  kStringName,    // u30 string index used as a name or a file name
  kDebug,         // u8, u30 string index, u8, u30
};

enum AbcOpcode : uint8_t {
#define TALLIS_ABC_OP(name, code, operands) kAbc_##name = code,
#include "swf/AbcOpcodes.def"
#undef TALLIS_ABC_OP
};

// Whether `code` is an instruction of the table, and its operand layout.
bool AbcKnownOpcode(uint8_t code);
AbcOperands AbcOperandsOf(uint8_t code);

namespace abc {

// The only major version of the format players accept without a pool of another kind.
constexpr uint16_t kMajorVersion = 46;

// Kinds of a value (an optional parameter's default, a slot's initial value).
constexpr uint8_t kConstantUtf8 = 0x01;

// Multiname kinds and what follows them.
constexpr uint8_t kQName = 0x07;            // namespace, name
constexpr uint8_t kQNameA = 0x0D;
constexpr uint8_t kRTQName = 0x0F;          // name
constexpr uint8_t kRTQNameA = 0x10;
constexpr uint8_t kRTQNameL = 0x11;         // nothing
constexpr uint8_t kRTQNameLA = 0x12;
constexpr uint8_t kMultiname = 0x09;        // name, namespace set
constexpr uint8_t kMultinameA = 0x0E;
constexpr uint8_t kMultinameL = 0x1B;       // namespace set
constexpr uint8_t kMultinameLA = 0x1C;
constexpr uint8_t kTypeName = 0x1D;         // name, count, parameters

// Method flags.
constexpr uint8_t kMethodHasOptional = 0x08;
constexpr uint8_t kMethodHasParamNames = 0x80;

// Instance flags.
constexpr uint8_t kInstanceProtectedNs = 0x08;

// Trait kinds (low four bits of the kind byte) and attributes (high four).
constexpr uint8_t kTraitKindMask = 0x0F;
constexpr uint8_t kTraitSlot = 0;
constexpr uint8_t kTraitMethod = 1;
constexpr uint8_t kTraitGetter = 2;
constexpr uint8_t kTraitSetter = 3;
constexpr uint8_t kTraitClass = 4;
constexpr uint8_t kTraitFunction = 5;
constexpr uint8_t kTraitConst = 6;
constexpr uint8_t kTraitHasMetadata = 0x40;

// The DoABC tag's flags before its name: scripts run when first needed.
constexpr uint32_t kDoAbcLazyInitialize = 1;

}  // namespace abc
}  // namespace swf
