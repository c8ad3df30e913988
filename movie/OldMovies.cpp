#include "movie/OldMovies.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "movie/ByteReader.h"
#include "platform/Encoding.h"
#include "swf/Action.h"
#include "swf/ActionPushData.h"
#include "swf/ActionTry.h"
#include "swf/Diagnostics.h"
#include "swf/TagCode.h"
#include "swf/TagFlags.h"
#include "swf/TagHeader.h"
#include "swf/TagUnknown.h"

namespace movie {
namespace {

using Bytes = std::vector<uint8_t>;

// Sprites nest a few levels in real movies; a hostile one could nest until the stack ends.
constexpr int kMaxSpriteDepth = 32;

void PutU16(Bytes& out, uint16_t value) {
  out.push_back(static_cast<uint8_t>(value));
  out.push_back(static_cast<uint8_t>(value >> 8));
}

void PutU32(Bytes& out, uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<uint8_t>(value >> shift));
}

void PatchU16(Bytes& out, size_t at, uint16_t value) {
  out[at] = static_cast<uint8_t>(value);
  out[at + 1] = static_cast<uint8_t>(value >> 8);
}

void PatchU32(Bytes& out, size_t at, uint32_t value) {
  for (int k = 0; k < 4; ++k) out[at + k] = static_cast<uint8_t>(value >> (8 * k));
}

void PutBytes(Bytes& out, std::span<const uint8_t> bytes) {
  out.insert(out.end(), bytes.begin(), bytes.end());
}

// Copies the zero-terminated string at the reader's position, converted to UTF-8; false
// when it has no terminator before the reader's end.
bool CopyString(ByteReader& in, Bytes& out) {
  const std::string_view text = in.ReadCString();
  if (in.Overrun()) return false;
  const std::string utf8 = platform::Cp1252ToUtf8(text);
  out.insert(out.end(), utf8.begin(), utf8.end());
  out.push_back(0);
  return true;
}

// The rest of the reader, copied as it stands.
void CopyRest(ByteReader& in, Bytes& out) { PutBytes(out, in.ReadBytes(in.Remaining())); }

class ActionConverter {
 public:
  explicit ActionConverter(std::span<const uint8_t> code) : code_(code) {}

  std::optional<Bytes> Run() {
    ByteReader in(code_);
    while (!in.AtEnd()) {
      starts_.push_back({in.Position(), out_.size()});
      const uint8_t op = in.ReadU8();
      out_.push_back(op);
      if (op == swf::kActionEnd) break;
      if (op < swf::kActionFirstWithLength) continue;
      const uint16_t length = in.ReadU16();
      ByteReader operands = in.Sub(length);
      if (in.Overrun()) return std::nullopt;
      const size_t lengthAt = out_.size();
      PutU16(out_, 0);
      if (!Operands(op, operands, in.Position())) return std::nullopt;
      const size_t written = out_.size() - lengthAt - 2;
      if (written > 0xFFFF) return std::nullopt;
      PatchU16(out_, lengthAt, static_cast<uint16_t>(written));
    }
    // Records end here; bytes after the End record go back as they were.
    starts_.push_back({in.Position(), out_.size()});
    CopyRest(in, out_);
    for (const Fix& fix : fixes_) {
      const auto from = NewOffset(fix.oldFrom);
      const auto to = NewOffset(fix.oldTo);
      if (!from || !to) return std::nullopt;
      const int64_t value = static_cast<int64_t>(*to) - static_cast<int64_t>(*from);
      const bool fits = fix.isBranch ? value >= INT16_MIN && value <= INT16_MAX
                                     : value >= 0 && value <= UINT16_MAX;
      if (!fits) return std::nullopt;
      PatchU16(out_, fix.at, static_cast<uint16_t>(value));
    }
    return std::move(out_);
  }

 private:
  struct Start {
    size_t oldOffset;
    size_t newOffset;
  };
  // A 16-bit field written at `at` that measures the distance from `oldFrom` to `oldTo` of
  // the old byte code: a branch offset (signed) or a block size.
  struct Fix {
    size_t at;
    size_t oldFrom;
    size_t oldTo;
    bool isBranch;
  };

  // The new offset of a record that began at `old`; none when no record began there.
  std::optional<size_t> NewOffset(size_t old) const {
    const auto it = std::lower_bound(
        starts_.begin(), starts_.end(), old,
        [](const Start& start, size_t value) { return start.oldOffset < value; });
    if (it == starts_.end() || it->oldOffset != old) return std::nullopt;
    return it->newOffset;
  }

  // A block size or branch offset as stored, written back once every record has moved.
  void Measure(uint16_t stored, size_t oldFrom, bool isBranch) {
    const int64_t delta = isBranch ? int64_t{static_cast<int16_t>(stored)} : int64_t{stored};
    const int64_t to = static_cast<int64_t>(oldFrom) + delta;
    fixes_.push_back({out_.size(), oldFrom, to < 0 ? SIZE_MAX : static_cast<size_t>(to),
                      isBranch});
    PutU16(out_, stored);
  }

  // Converts the operands of one record, which ends at `recordEnd` of the old byte code.
  bool Operands(uint8_t op, ByteReader& in, size_t recordEnd) {
    switch (op) {
      case swf::kActionGetURL:
        if (!CopyString(in, out_) || !CopyString(in, out_)) return false;
        break;
      case swf::kActionGoToLabel:
      case swf::kActionSetTarget:
        if (!CopyString(in, out_)) return false;
        break;
      case swf::kActionConstantPool: {
        const uint16_t count = in.ReadU16();
        PutU16(out_, count);
        for (unsigned i = 0; i < count; ++i) {
          if (!CopyString(in, out_)) return false;
        }
        break;
      }
      case swf::kActionPush:
        while (!in.AtEnd()) {
          if (!PushValue(in)) return false;
        }
        break;
      case swf::kActionDefineFunction: {
        if (!CopyString(in, out_)) return false;
        const uint16_t count = in.ReadU16();
        PutU16(out_, count);
        for (unsigned i = 0; i < count; ++i) {
          if (!CopyString(in, out_)) return false;
        }
        Measure(in.ReadU16(), recordEnd, false);
        break;
      }
      case swf::kActionDefineFunction2: {
        if (!CopyString(in, out_)) return false;
        const uint16_t count = in.ReadU16();
        PutU16(out_, count);
        PutBytes(out_, in.ReadBytes(3));  // register count, flags
        for (unsigned i = 0; i < count; ++i) {
          out_.push_back(in.ReadU8());  // register
          if (!CopyString(in, out_)) return false;
        }
        Measure(in.ReadU16(), recordEnd, false);
        break;
      }
      case swf::kActionWith:
        Measure(in.ReadU16(), recordEnd, false);
        break;
      case swf::kActionTry: {
        const uint8_t flags = in.ReadU8();
        out_.push_back(flags);
        // The try, catch and finally blocks follow the record one after the other.
        const uint16_t sizes[3] = {in.ReadU16(), in.ReadU16(), in.ReadU16()};
        size_t from = recordEnd;
        for (const uint16_t size : sizes) {
          Measure(size, from, false);
          from += size;
        }
        if (flags & swf::ActionTry::kCatchInRegister) {
          out_.push_back(in.ReadU8());
        } else if (!CopyString(in, out_)) {
          return false;
        }
        break;
      }
      case swf::kActionJump:
      case swf::kActionIf:
        Measure(in.ReadU16(), recordEnd, true);
        break;
      default:
        break;
    }
    if (in.Overrun()) return false;
    CopyRest(in, out_);
    return true;
  }

  bool PushValue(ByteReader& in) {
    using Push = swf::ActionPushData;
    const uint8_t type = in.ReadU8();
    out_.push_back(type);
    size_t size = 0;
    switch (type) {
      case Push::kString: return CopyString(in, out_);
      case Push::kNull: case Push::kUndefined: size = 0; break;
      case Push::kRegister: case Push::kBoolean: case Push::kLookup8: size = 1; break;
      case Push::kLookup16: size = 2; break;
      case Push::kFloat: case Push::kInteger: size = 4; break;
      case Push::kDouble: size = 8; break;
      default: return false;
    }
    PutBytes(out_, in.ReadBytes(size));
    return !in.Overrun();
  }

  std::span<const uint8_t> code_;
  Bytes out_;
  std::vector<Start> starts_;
  std::vector<Fix> fixes_;
};

std::optional<Bytes> RaiseRecords(std::span<const uint8_t> records, int depth);

// Everything of `in` up to its position has been copied to `out`; a converted string of
// `in` follows, then the rest of the body.
std::optional<Bytes> RaiseFrameLabel(ByteReader& in) {
  Bytes out;
  if (!CopyString(in, out)) return std::nullopt;
  CopyRest(in, out);
  return out;
}

// A name of one length byte and at most 255 bytes (font names).
bool CopyShortName(ByteReader& in, Bytes& out) {
  const uint8_t length = in.ReadU8();
  const auto name = in.ReadBytes(length);
  if (in.Overrun()) return false;
  const std::string utf8 = platform::Cp1252ToUtf8(
      std::string_view(reinterpret_cast<const char*>(name.data()), name.size()));
  const size_t kept = std::min<size_t>(utf8.size(), 255);
  out.push_back(static_cast<uint8_t>(kept));
  out.insert(out.end(), utf8.begin(), utf8.begin() + static_cast<ptrdiff_t>(kept));
  return true;
}

std::optional<Bytes> RaiseFontName(int code, ByteReader& in) {
  Bytes out;
  PutBytes(out, in.ReadBytes(code == swf::kTagDefineFont2 ? 4 : 2));  // id (flags, language)
  if (!CopyShortName(in, out)) return std::nullopt;
  CopyRest(in, out);
  return out;
}

std::optional<Bytes> RaiseNamedAssets(int code, ByteReader& in) {
  Bytes out;
  if (code == swf::kTagImportAssets && !CopyString(in, out)) return std::nullopt;  // the URL
  const uint16_t count = in.ReadU16();
  PutU16(out, count);
  for (unsigned i = 0; i < count; ++i) {
    PutU16(out, in.ReadU16());
    if (!CopyString(in, out)) return std::nullopt;
  }
  if (in.Overrun()) return std::nullopt;
  CopyRest(in, out);
  return out;
}

std::optional<Bytes> RaiseEditText(ByteReader& in) {
  using namespace swf::EditTextFlag;
  in.ReadU16();  // id
  in.ReadRect();
  const uint16_t flags = in.ReadU16();
  if (flags & kHasFont) in.ReadU16();
  if (flags & kHasFontClass) in.ReadCString();
  if (flags & (kHasFont | kHasFontClass)) in.ReadU16();  // height
  if (flags & kHasTextColor) in.ReadU32();
  if (flags & kHasMaxLength) in.ReadU16();
  if (flags & kHasLayout) in.Skip(9);
  if (in.Overrun()) return std::nullopt;
  Bytes out;
  PutBytes(out, in.Slice(0, in.Position()));
  if (!CopyString(in, out)) return std::nullopt;  // the variable name
  if ((flags & kHasText) && !CopyString(in, out)) return std::nullopt;
  CopyRest(in, out);
  return out;
}

// Converts the actions at the reader's position up to `end`, appending them to `out`.
bool CopyActions(ByteReader& in, size_t end, Bytes& out) {
  if (end < in.Position() || end > in.Size()) return false;
  const auto code = in.ReadBytes(end - in.Position());
  const auto converted = RaiseActions(code);
  if (!converted) return false;
  PutBytes(out, *converted);
  return true;
}

std::optional<Bytes> RaiseDoAction(int code, ByteReader& in) {
  Bytes out;
  if (code == swf::kTagDoInitAction) PutU16(out, in.ReadU16());  // sprite id
  if (in.Overrun() || !CopyActions(in, in.Size(), out)) return std::nullopt;
  return out;
}

std::optional<Bytes> RaiseButton(ByteReader& in) {
  in.ReadU16();  // id
  // Button records up to their zero end byte; a DefineButton's have no colour transform.
  for (;;) {
    const uint8_t flags = in.ReadU8();
    if (in.Overrun()) return std::nullopt;
    if (flags == 0) break;
    // Filters and blend modes came with version 8: such a record is not an old movie's.
    if (flags & 0b0011'0000) return std::nullopt;
    in.ReadU16();  // character
    in.ReadU16();  // depth
    in.ReadMatrix();
  }
  if (in.Overrun()) return std::nullopt;
  Bytes out;
  PutBytes(out, in.Slice(0, in.Position()));
  if (!CopyActions(in, in.Size(), out)) return std::nullopt;
  return out;
}

std::optional<Bytes> RaiseButton2(ByteReader& in) {
  in.ReadU16();  // id
  in.ReadU8();   // track as menu
  const size_t offsetAt = in.Position();
  const uint16_t offset = in.ReadU16();
  if (in.Overrun()) return std::nullopt;
  if (offset == 0) return Bytes(in.Bytes().begin(), in.Bytes().end());
  // The characters stay; only the condition actions after them change size.
  in.Seek(offsetAt + offset);
  if (in.Position() != offsetAt + offset) return std::nullopt;
  Bytes out;
  PutBytes(out, in.Slice(0, in.Position()));
  for (;;) {
    const size_t start = in.Position();
    const uint16_t size = in.ReadU16();
    const uint16_t conditions = in.ReadU16();
    if (in.Overrun()) return std::nullopt;
    const size_t end = size == 0 ? in.Size() : start + size;
    const size_t sizeAt = out.size();
    PutU16(out, 0);
    PutU16(out, conditions);
    if (!CopyActions(in, end, out)) return std::nullopt;
    if (size == 0) break;
    const size_t written = out.size() - sizeAt;
    if (written > 0xFFFF) return std::nullopt;
    PatchU16(out, sizeAt, static_cast<uint16_t>(written));
  }
  return out;
}

std::optional<Bytes> RaisePlaceObject2(ByteReader& in) {
  using namespace swf::PlaceFlag;
  const uint8_t flags = in.ReadU8();
  in.ReadU16();  // depth
  if (flags & kHasCharacter) in.ReadU16();
  if (flags & kHasMatrix) in.ReadMatrix();
  if (flags & kHasColorTransform) in.ReadColorTransform(true);
  if (flags & kHasRatio) in.ReadU16();
  if (in.Overrun()) return std::nullopt;
  Bytes out;
  PutBytes(out, in.Slice(0, in.Position()));
  if ((flags & kHasName) && !CopyString(in, out)) return std::nullopt;
  if (flags & kHasClipDepth) PutU16(out, in.ReadU16());
  if (flags & kHasClipActions) {
    PutU16(out, in.ReadU16());  // reserved
    // Event flags grow from 16 to 32 bits: the events of version 6 follow the old ones.
    PutU16(out, in.ReadU16());
    PutU16(out, 0);
    for (;;) {
      const uint16_t events = in.ReadU16();
      if (in.Overrun()) return std::nullopt;
      PutU16(out, events);
      PutU16(out, 0);
      if (events == 0) break;
      const uint32_t size = in.ReadU32();
      if (in.Overrun() || size > in.Remaining()) return std::nullopt;
      const size_t sizeAt = out.size();
      PutU32(out, 0);
      if (!CopyActions(in, in.Position() + size, out)) return std::nullopt;
      PatchU32(out, sizeAt, static_cast<uint32_t>(out.size() - sizeAt - 4));
    }
  }
  if (in.Overrun()) return std::nullopt;
  CopyRest(in, out);
  return out;
}

std::optional<Bytes> RaiseSprite(ByteReader& in, int depth) {
  Bytes out;
  PutBytes(out, in.ReadBytes(4));  // id, frame count
  if (in.Overrun() || depth >= kMaxSpriteDepth) return std::nullopt;
  const auto records = RaiseRecords(in.ReadBytes(in.Remaining()), depth + 1);
  if (!records) return std::nullopt;
  PutBytes(out, *records);
  return out;
}

std::optional<Bytes> RaiseBody(int code, std::span<const uint8_t> body, int depth) {
  ByteReader in(body);
  switch (code) {
    case swf::kTagFrameLabel: return RaiseFrameLabel(in);
    case swf::kTagPlaceObject2: return RaisePlaceObject2(in);
    case swf::kTagDefineEditText: return RaiseEditText(in);
    case swf::kTagDoAction:
    case swf::kTagDoInitAction: return RaiseDoAction(code, in);
    case swf::kTagDefineButton: return RaiseButton(in);
    case swf::kTagDefineButton2: return RaiseButton2(in);
    case swf::kTagExportAssets:
    case swf::kTagImportAssets: return RaiseNamedAssets(code, in);
    case swf::kTagDefineFont2:
    case swf::kTagDefineFontInfo:
    case swf::kTagDefineFontInfo2: return RaiseFontName(code, in);
    case swf::kTagDefineSprite: return RaiseSprite(in, depth);
    // Tags of version 6 and later are an old movie's only by mistake; they and the tags
    // without strings stay as they are.
    default: return Bytes(body.begin(), body.end());
  }
}

// Complete tag records, each converted; a record cut off ends them, as it ends a walk.
std::optional<Bytes> RaiseRecords(std::span<const uint8_t> records, int depth) {
  ByteReader in(records);
  Bytes out;
  while (in.Remaining() >= 2) {
    const uint16_t word = in.ReadU16();
    const int code = word >> swf::kTagCodeShift;
    uint32_t length = word & swf::kTagShortLengthMask;
    const bool longForm = length == swf::kTagLongLength;
    if (longForm) length = in.ReadU32();
    if (in.Overrun() || length > in.Remaining()) return std::nullopt;
    const auto body = RaiseBody(code, in.ReadBytes(length), depth);
    if (!body) return std::nullopt;
    if (body->size() > UINT32_MAX) return std::nullopt;
    const auto size = static_cast<uint32_t>(body->size());
    if (longForm || size >= swf::kTagLongLength) {
      PutU16(out, static_cast<uint16_t>(code << swf::kTagCodeShift | swf::kTagLongLength));
      PutU32(out, size);
    } else {
      PutU16(out, static_cast<uint16_t>(code << swf::kTagCodeShift | size));
    }
    PutBytes(out, *body);
  }
  CopyRest(in, out);
  return out;
}

void RaiseTree(swf::TagBase* parent) {
  for (swf::TagBase* tag = parent->Children(); tag; tag = tag->Next()) {
    if (auto* raw = dynamic_cast<swf::TagUnknown*>(tag)) {
      const std::span<const uint8_t> body(raw->Body(), static_cast<size_t>(raw->BodySize()));
      if (auto raised = RaiseTagBody(raw->Code(), body)) {
        raw->SetTag(raw->Code(), *raised, raw->LongHeader());
      } else {
        swf::Diagnose("WARNING: %s tag: its strings could not be converted to version 6 and "
                      "are written as they were\n",
                      swf::TagName(raw->Code()));
      }
    } else if (auto* chunk = dynamic_cast<swf::TagChunk*>(tag)) {
      const std::span<const uint8_t> records(chunk->Bytes(), static_cast<size_t>(chunk->Size()));
      if (auto raised = RaiseRecords(records, 0)) {
        chunk->SetData(*raised);
      } else {
        swf::Diagnose("WARNING: a run of kept tags could not be converted to version 6 and is "
                      "written as it was\n");
      }
    }
    RaiseTree(tag);
  }
}

}  // namespace

std::optional<Bytes> RaiseActions(std::span<const uint8_t> code) {
  return ActionConverter(code).Run();
}

std::optional<Bytes> RaiseTagBody(int code, std::span<const uint8_t> body) {
  return RaiseBody(code, body, 0);
}

void RaiseKeptTags(swf::TagBase* root) { RaiseTree(root); }

}  // namespace movie
