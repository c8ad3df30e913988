#include "movie/AbcCode.h"

#include <algorithm>

#include "swf/Abc.h"

namespace movie {
namespace {

// Bounds of a signed 24-bit distance, -8388608 to 8388607. Encode also uses the upper bound to cap
// the size of rewritten code.
constexpr int32_t kMaxDistance = (1 << 23) - 1;
constexpr int32_t kMinDistance = -(1 << 23);
constexpr size_t kDistanceSize = 3;

// Reads three little-endian bytes and sign-extends from bit 23 by shifting it up to bit 31 and
// back. Bytes FF FF FF give -1, and 10 00 00 give 16.
int32_t ReadS24(ByteReader& reader) {
  const uint32_t low = reader.ReadU16();
  const uint32_t high = reader.ReadU8();
  const uint32_t value = low | (high << 16);
  return static_cast<int32_t>(value << 8) >> 8;  // sign from bit 23
}

void AppendS24(std::vector<uint8_t>& out, int32_t value) {
  const auto bits = static_cast<uint32_t>(value);
  out.push_back(static_cast<uint8_t>(bits));
  out.push_back(static_cast<uint8_t>(bits >> 8));
  out.push_back(static_cast<uint8_t>(bits >> 16));
}

// Where each old instruction offset (and the end of the code) lands.
class OffsetMap {
 public:
  // Holds references to Encode's vectors, so the map must not outlive them. `ops` must be sorted
  // by offset for the binary search in Find.
  OffsetMap(const std::vector<AbcInstruction>& ops, const std::vector<uint32_t>& moved,
            uint32_t oldEnd, uint32_t newEnd)
      : ops_(ops), moved_(moved), oldEnd_(oldEnd), newEnd_(newEnd) {}

  // False when `old` is not the start of an instruction nor the end of the code.
  bool Map(int64_t old, uint32_t& to) const {
    if (old == oldEnd_) {
      to = newEnd_;
      return true;
    }
    if (old < 0 || old > oldEnd_) return false;
    return Find(old, to);
  }

  // Branch targets outside the code are seen in real files, in jumps after a return that
  // never run: they keep their distance from the start or the end, so that the code reads
  // as it did.
  bool MapBranch(int64_t old, int64_t& to) const {
    if (old < 0) {
      to = old;
      return true;
    }
    // A target past the old end keeps its distance from the end. With the old code ending at 100
    // and the new at 103, a target of 110 becomes 113.
    if (old > oldEnd_) {
      to = old - oldEnd_ + newEnd_;
      return true;
    }
    uint32_t target = 0;
    if (!Map(old, target)) return false;
    to = target;
    return true;
  }

 private:
  bool Find(int64_t old, uint32_t& to) const {
    const auto it = std::lower_bound(
        ops_.begin(), ops_.end(), old,
        [](const AbcInstruction& op, int64_t offset) { return op.offset < offset; });
    // A lower_bound hit that is not exact means `old` falls inside an instruction.
    if (it == ops_.end() || it->offset != old) return false;
    to = moved_[static_cast<size_t>(it - ops_.begin())];
    return true;
  }

  const std::vector<AbcInstruction>& ops_;
  const std::vector<uint32_t>& moved_;
  uint32_t oldEnd_;
  uint32_t newEnd_;
};

}  // namespace

// Reads at most five bytes, at shifts 0 to 28; bits of the fifth byte above bit 31 fall off the
// shift. Bytes 96 01 give 0x16 | 1 << 7 = 150. Reading stops early once the reader has overrun.
uint32_t ReadAbcU30(ByteReader& reader) {
  uint32_t value = 0;
  for (unsigned shift = 0; shift < 35; shift += 7) {
    const uint8_t byte = reader.ReadU8();
    value |= static_cast<uint32_t>(byte & 0x7F) << shift;
    if (!(byte & 0x80) || reader.Overrun()) break;
  }
  return value;
}

size_t AbcU30Size(uint32_t value) {
  size_t size = 1;
  while (value >= 0x80) {
    value >>= 7;
    ++size;
  }
  return size;
}

// Writes seven bits at a time, with the high bit set on every byte but the last, so 150 becomes 96
// 01.
void AppendAbcU30(std::vector<uint8_t>& out, uint32_t value) {
  while (value >= 0x80) {
    out.push_back(static_cast<uint8_t>(value | 0x80));
    value >>= 7;
  }
  out.push_back(static_cast<uint8_t>(value));
}

bool AbcCode::Decode(std::span<const uint8_t> code, std::vector<AbcInstruction>& out,
                     const char** fault) {
  out.clear();
  ByteReader reader(code);
  while (!reader.AtEnd()) {
    AbcInstruction op;
    op.offset = static_cast<uint32_t>(reader.Position());
    op.opcode = reader.ReadU8();
    if (!swf::AbcKnownOpcode(op.opcode)) {
      *fault = "a method body holds an unknown instruction";
      return false;
    }
    switch (swf::AbcOperandsOf(op.opcode)) {
      case swf::AbcOperands::kNone: break;
      case swf::AbcOperands::kU8: reader.ReadU8(); break;
      case swf::AbcOperands::kU30: ReadAbcU30(reader); break;
      case swf::AbcOperands::kU30U30:
        ReadAbcU30(reader);
        ReadAbcU30(reader);
        break;
      case swf::AbcOperands::kBranch: reader.Skip(kDistanceSize); break;
      // The layout is a 3-byte default distance, a u30 case count, then count + 1 distances. With
      // 9 bytes left after the count, at most 2 cases pass the check, and their three distances
      // need exactly 9 bytes.
      case swf::AbcOperands::kLookupSwitch: {
        reader.Skip(kDistanceSize);
        const uint32_t cases = ReadAbcU30(reader);
        // The count is checked against the bytes left before it is multiplied.
        if (reader.Overrun() || cases >= reader.Remaining() / kDistanceSize) {
          *fault = "a lookupswitch runs past its method body";
          return false;
        }
        reader.Skip((size_t{cases} + 1) * kDistanceSize);
        break;
      }
      case swf::AbcOperands::kStringValue:
      case swf::AbcOperands::kStringName: op.string = ReadAbcU30(reader); break;
      // A debug instruction holds a type byte, a string index, a register byte and one more u30,
      // which is skipped.
      case swf::AbcOperands::kDebug:
        reader.ReadU8();
        op.string = ReadAbcU30(reader);
        reader.ReadU8();
        ReadAbcU30(reader);
        break;
    }
    // A single check after the operands covers a cut-off in any of them.
    if (reader.Overrun()) {
      *fault = "an instruction runs past its method body";
      return false;
    }
    op.size = static_cast<uint32_t>(reader.Position()) - op.offset;
    out.push_back(op);
  }
  return true;
}

bool AbcCode::Encode(std::span<const uint8_t> code, const std::vector<AbcInstruction>& ops,
                     const Repoint& repoint, std::span<uint32_t> positions,
                     std::vector<uint8_t>& out, const char** fault) {
  // Only a repointed pushstring changes size; every distance keeps its three bytes.
  std::vector<uint32_t> moved(ops.size());
  std::vector<uint32_t> strings(ops.size());
  uint64_t at = 0;
  // The first pass computes each instruction's new offset and each pushstring's new string index.
  // `at` is 64-bit so the sum cannot wrap before the size check.
  for (size_t i = 0; i < ops.size(); ++i) {
    const AbcInstruction& op = ops[i];
    moved[i] = static_cast<uint32_t>(at);
    uint32_t size = op.size;
    if (swf::AbcOperandsOf(op.opcode) == swf::AbcOperands::kStringValue) {
      strings[i] = repoint(op.string);
      if (strings[i] != op.string) size = static_cast<uint32_t>(1 + AbcU30Size(strings[i]));
    }
    at += size;
  }
  // Capping the new size at the largest s24 also keeps every later uint32_t cast of an offset
  // exact.
  if (at > kMaxDistance) {
    *fault = "a method body grows too large";
    return false;
  }
  const OffsetMap map(ops, moved, static_cast<uint32_t>(code.size()), static_cast<uint32_t>(at));
  for (uint32_t& position : positions) {
    if (!map.Map(position, position)) {
      *fault = "an exception range does not fall on an instruction";
      return false;
    }
  }

  out.clear();
  out.reserve(static_cast<size_t>(at));
  // The new distance from `from` to where the old target landed.
  auto distance = [&](int64_t oldTarget, uint32_t from, int32_t& value) {
    int64_t target = 0;
    if (!map.MapBranch(oldTarget, target)) {
      *fault = "a branch does not land on an instruction";
      return false;
    }
    const int64_t d = target - from;
    if (d < kMinDistance || d > kMaxDistance) {
      *fault = "a branch no longer fits in 24 bits";
      return false;
    }
    value = static_cast<int32_t>(d);
    return true;
  };
  for (size_t i = 0; i < ops.size(); ++i) {
    const AbcInstruction& op = ops[i];
    const auto bytes = code.subspan(op.offset, op.size);
    ByteReader operands(bytes.subspan(1));
    int32_t value = 0;
    switch (swf::AbcOperandsOf(op.opcode)) {
      case swf::AbcOperands::kBranch: {
        // A branch distance counts from the end of the branch, whose size never changes, so the
        // new base is moved[i] + op.size. For example, a jump at 10 with distance 6 targets 20. If
        // a pushstring between them grew by one byte, the target lands at 21 and the new distance
        // is 21 - 14 = 7.
        const int64_t target = int64_t{op.offset} + op.size + ReadS24(operands);
        if (!distance(target, moved[i] + op.size, value)) return false;
        out.push_back(op.opcode);
        AppendS24(out, value);
        break;
      }
      case swf::AbcOperands::kLookupSwitch: {
        out.push_back(op.opcode);
        // Lookupswitch distances count from the opcode itself, not from the end of the
        // instruction.
        const int64_t defaultTarget = int64_t{op.offset} + ReadS24(operands);
        if (!distance(defaultTarget, moved[i], value)) return false;
        AppendS24(out, value);
        const size_t countStart = operands.Position();
        const uint32_t cases = ReadAbcU30(operands);
        const auto count = operands.Bytes().subspan(countStart, operands.Position() - countStart);
        out.insert(out.end(), count.begin(), count.end());
        // `c` runs up to `cases` inclusive, covering all count + 1 case distances.
        for (uint64_t c = 0; c <= cases; ++c) {
          const int64_t target = int64_t{op.offset} + ReadS24(operands);
          if (!distance(target, moved[i], value)) return false;
          AppendS24(out, value);
        }
        break;
      }
      case swf::AbcOperands::kStringValue:
        if (strings[i] != op.string) {
          out.push_back(op.opcode);
          AppendAbcU30(out, strings[i]);
          break;
        }
        // An unchanged pushstring is copied as it was, like every instruction without a distance.
        [[fallthrough]];
      default:
        out.insert(out.end(), bytes.begin(), bytes.end());
        break;
    }
  }
  return true;
}

}  // namespace movie
