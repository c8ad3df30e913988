/*
 * Scans one ActionScript 3 byte-code block, once, in the constructor. It records each string pool
 * entry and its byte range, whether the entry is used as a name, as a value or both, the byte
 * range of each constant field naming a utf8 string, and where each method body's code and
 * exception table lie. A malformed record calls Fail, and reading stops; Rewrite then refuses the
 * block. Rewrite turns a set of string edits into byte splices: a new string pool, renumbered
 * value fields, and bodies re-encoded through AbcCode. It then stitches these between the
 * untouched original bytes.
 */
#include "movie/AbcFile.h"

#include <algorithm>
#include <unordered_map>

#include "swf/Abc.h"

namespace movie {
namespace {

namespace abc = swf::abc;

// Indexes are u30: the pool cannot grow past this.
constexpr uint64_t kMaxPoolCount = uint64_t{1} << 30;

// Smallest sizes of the file's records, for checking a count against the bytes left
// before anything is allocated or looped over.
constexpr size_t kMinMethodSize = 4;     // parameter count, return type, name, flags
constexpr size_t kMinMetadataSize = 2;   // name, item count
constexpr size_t kMinClassSize = 8;      // an instance (6) and a class (2)
constexpr size_t kMinScriptSize = 2;     // init method, trait count
constexpr size_t kMinBodySize = 8;       // five u30s, code length, two counts
constexpr size_t kMinTraitSize = 4;      // name, kind, two u30s
constexpr size_t kMinNamespaceSize = 2;  // kind, name
constexpr size_t kDoubleSize = 8;
constexpr size_t kExceptionFields = 5;   // from, to, target, type, variable name

// Replaces bytes [start, end) of the original block with `bytes`. Rewrite sorts splices by start
// and needs them not to overlap.
struct Splice {
  size_t start;
  size_t end;
  std::vector<uint8_t> bytes;
};

}  // namespace

// Entry 0 of the pool is never stored, so an empty placeholder keeps indexes aligned with
// strings_. After reading, values_ lists in ascending order every index that a constant or a
// pushstring uses as a value. The decode buffer shared by every ReadBody call is then dropped.
AbcFile::AbcFile(std::span<const uint8_t> abc) : abc_(abc) {
  strings_.emplace_back();
  uses_.push_back(0);
  Read();
  for (uint32_t i = 1; i < uses_.size(); ++i) {
    if (uses_[i] & kValue) values_.push_back(i);
  }
  scratch_ = {};
}

// Index 0 and any out-of-range index both read as an empty view.
std::string_view AbcFile::String(uint32_t index) const {
  return index < strings_.size() ? strings_[index] : std::string_view();
}

bool AbcFile::UsedAsName(uint32_t index) const {
  return index < uses_.size() && (uses_[index] & kName);
}

// Divides instead of multiplying, so a huge count cannot overflow. With 10 bytes left and records
// of at least 4 bytes, at most 2 records pass. A count that does not fit fails the whole read.
bool AbcFile::FitCount(const ByteReader& reader, uint64_t count, size_t minSize) {
  if (count <= reader.Remaining() / minSize) return true;
  Fail("a count of records runs past the byte code");
  return false;
}

// Flags are ORed, so one entry can be both a name and a value. An index past the pool fails the
// read.
void AbcFile::NoteString(uint32_t index, Use kind) {
  if (index == 0) return;  // no name ("*"), or no value
  if (index >= strings_.size()) {
    Fail("a string index runs past the string pool");
    return;
  }
  uses_[index] |= kind;
}

// Only utf8 constants refer to the string pool. The byte range of the u30 index is kept so Rewrite
// can overwrite it with a repointed index of another length. The bounds check keeps an index that
// failed out of fields_.
void AbcFile::NoteValue(uint32_t index, uint8_t kind, size_t start, size_t end) {
  if (kind != abc::kConstantUtf8 || index == 0) return;
  NoteString(index, kValue);
  if (index < strings_.size()) {
    fields_.push_back({index, static_cast<uint32_t>(start), static_cast<uint32_t>(end)});
  }
}

// Reads the sections in file order: version, constant pool, methods, metadata, classes, scripts
// and bodies. A section's records are read only while no fault is set and its count fits the bytes
// left.
void AbcFile::Read() {
  ByteReader reader(abc_);
  reader.ReadU16();  // minor version
  const uint16_t major = reader.ReadU16();
  if (reader.Overrun()) return Fail("the byte code ends inside its version");
  if (major != abc::kMajorVersion) return Fail("the byte code is of a version not known here");
  ReadConstantPool(reader);

  const uint32_t methods = ReadAbcU30(reader);
  if (!fault_ && FitCount(reader, methods, kMinMethodSize)) {
    for (uint32_t i = 0; i < methods && !fault_ && !reader.Overrun(); ++i) ReadMethod(reader);
  }
  const uint32_t metadata = ReadAbcU30(reader);
  if (!fault_ && FitCount(reader, metadata, kMinMetadataSize)) {
    for (uint32_t i = 0; i < metadata && !fault_ && !reader.Overrun(); ++i) ReadMetadata(reader);
  }
  const uint32_t classes = ReadAbcU30(reader);
  if (!fault_ && FitCount(reader, classes, kMinClassSize)) {
    // All instance records come before all class records, so the classes count is walked twice.
    for (uint32_t i = 0; i < classes && !fault_ && !reader.Overrun(); ++i) ReadInstance(reader);
    for (uint32_t i = 0; i < classes && !fault_ && !reader.Overrun(); ++i) {
      ReadAbcU30(reader);  // static initialiser
      ReadTraits(reader);
    }
  }
  const uint32_t scripts = ReadAbcU30(reader);
  if (!fault_ && FitCount(reader, scripts, kMinScriptSize)) {
    for (uint32_t i = 0; i < scripts && !fault_ && !reader.Overrun(); ++i) {
      ReadAbcU30(reader);  // initialiser
      ReadTraits(reader);
    }
  }
  const uint32_t bodies = ReadAbcU30(reader);
  if (!fault_ && FitCount(reader, bodies, kMinBodySize)) {
    for (uint32_t i = 0; i < bodies && !fault_ && !reader.Overrun(); ++i) ReadBody(reader);
  }
  // Bytes after the last body are kept as they are; players ignore them.
  if (reader.Overrun()) Fail("the byte code is cut off");
}

void AbcFile::ReadConstantPool(ByteReader& reader) {
  // Each pool's count includes the entry 0 that is not stored.
  const uint32_t ints = ReadAbcU30(reader);
  // A count of 0 and a count of 1 both mean an empty pool. Ints and uints are u30-encoded, at
  // least one byte each.
  if (ints > 0 && !FitCount(reader, ints - 1, 1)) return;
  for (uint32_t i = 1; i < ints && !reader.Overrun(); ++i) ReadAbcU30(reader);
  const uint32_t uints = ReadAbcU30(reader);
  if (uints > 0 && !FitCount(reader, uints - 1, 1)) return;
  for (uint32_t i = 1; i < uints && !reader.Overrun(); ++i) ReadAbcU30(reader);
  const uint32_t doubles = ReadAbcU30(reader);
  if (doubles > 0 && !FitCount(reader, doubles - 1, kDoubleSize)) return;
  if (doubles > 0) reader.Skip(size_t{doubles - 1} * kDoubleSize);

  // The pool splice in Rewrite starts here, at the string count itself.
  poolStart_ = static_cast<uint32_t>(reader.Position());
  const uint32_t strings = ReadAbcU30(reader);
  if (strings > 0 && !FitCount(reader, strings - 1, 1)) return;
  if (reader.Overrun()) return Fail("the byte code is cut off");
  strings_.reserve(std::max<uint32_t>(strings, 1));
  entryStart_.reserve(std::max<uint32_t>(strings, 1));
  // entryStart_[i - 1] is where entry i's length begins. The final push of poolEnd_ makes entry i
  // span entryStart_[i - 1] to entryStart_[i]. With a count of 3, the list holds the starts of
  // entries 1 and 2, then poolEnd_.
  for (uint32_t i = 1; i < strings; ++i) {
    entryStart_.push_back(static_cast<uint32_t>(reader.Position()));
    const uint32_t size = ReadAbcU30(reader);
    const auto text = reader.ReadBytes(size);
    if (reader.Overrun()) return Fail("a string runs past the byte code");
    strings_.emplace_back(reinterpret_cast<const char*>(text.data()), text.size());
  }
  poolEnd_ = static_cast<uint32_t>(reader.Position());
  entryStart_.push_back(poolEnd_);
  // Holds one flag byte per entry, entry 0 included, sized only once the pool length is known.
  uses_.assign(strings_.size(), 0);

  const uint32_t namespaces = ReadAbcU30(reader);
  if (namespaces > 0 && !FitCount(reader, namespaces - 1, kMinNamespaceSize)) return;
  for (uint32_t i = 1; i < namespaces && !reader.Overrun(); ++i) {
    reader.ReadU8();  // kind
    NoteString(ReadAbcU30(reader), kName);
  }
  const uint32_t sets = ReadAbcU30(reader);
  if (sets > 0 && !FitCount(reader, sets - 1, 1)) return;
  for (uint32_t i = 1; i < sets && !reader.Overrun(); ++i) {
    const uint32_t count = ReadAbcU30(reader);
    if (!FitCount(reader, count, 1)) return;
    for (uint32_t n = 0; n < count && !reader.Overrun(); ++n) ReadAbcU30(reader);
  }
  const uint32_t multinames = ReadAbcU30(reader);
  if (multinames > 0 && !FitCount(reader, multinames - 1, 1)) return;
  // Multiname kinds differ in the fields they carry. Only the name fields refer to strings;
  // namespace and set indexes refer to other pools.
  for (uint32_t i = 1; i < multinames && !fault_ && !reader.Overrun(); ++i) {
    switch (reader.ReadU8()) {
      case abc::kQName:
      case abc::kQNameA:
        ReadAbcU30(reader);  // namespace
        NoteString(ReadAbcU30(reader), kName);
        break;
      case abc::kRTQName:
      case abc::kRTQNameA:
        NoteString(ReadAbcU30(reader), kName);
        break;
      case abc::kRTQNameL:
      case abc::kRTQNameLA:
        break;
      case abc::kMultiname:
      case abc::kMultinameA:
        NoteString(ReadAbcU30(reader), kName);
        ReadAbcU30(reader);  // namespace set
        break;
      case abc::kMultinameL:
      case abc::kMultinameLA:
        ReadAbcU30(reader);  // namespace set
        break;
      case abc::kTypeName: {
        ReadAbcU30(reader);  // the generic type
        const uint32_t count = ReadAbcU30(reader);
        if (!FitCount(reader, count, 1)) return;
        for (uint32_t n = 0; n < count && !reader.Overrun(); ++n) ReadAbcU30(reader);
        break;
      }
      default:
        // When the kind byte itself was cut off, Read reports the overrun instead.
        if (!reader.Overrun()) Fail("a multiname is of an unknown kind");
        return;
    }
  }
}

// Parameter types and the return type are multiname indexes, so only the method name and the
// parameter names touch the string pool.
void AbcFile::ReadMethod(ByteReader& reader) {
  const uint32_t parameters = ReadAbcU30(reader);
  if (!FitCount(reader, parameters, 1)) return;
  ReadAbcU30(reader);  // return type
  for (uint32_t i = 0; i < parameters && !reader.Overrun(); ++i) ReadAbcU30(reader);
  NoteString(ReadAbcU30(reader), kName);
  const uint8_t flags = reader.ReadU8();
  if (flags & abc::kMethodHasOptional) {
    const uint32_t options = ReadAbcU30(reader);
    // Each option holds at least a one-byte index and a kind byte.
    if (!FitCount(reader, options, 2)) return;
    for (uint32_t i = 0; i < options && !reader.Overrun(); ++i) {
      const size_t start = reader.Position();
      const uint32_t value = ReadAbcU30(reader);
      const size_t end = reader.Position();
      const uint8_t kind = reader.ReadU8();
      // An option whose kind byte was cut off is not recorded, so no field range points past the
      // block.
      if (!reader.Overrun()) NoteValue(value, kind, start, end);
    }
  }
  if (flags & abc::kMethodHasParamNames) {
    for (uint32_t i = 0; i < parameters && !reader.Overrun(); ++i) {
      NoteString(ReadAbcU30(reader), kName);
    }
  }
}

void AbcFile::ReadMetadata(ByteReader& reader) {
  NoteString(ReadAbcU30(reader), kName);
  const uint32_t items = ReadAbcU30(reader);
  if (!FitCount(reader, items, 2)) return;
  // Keys and values alike: changing either changes what a framework reads as a name.
  for (uint64_t i = 0; i < uint64_t{items} * 2 && !reader.Overrun(); ++i) {
    NoteString(ReadAbcU30(reader), kName);
  }
}

// The name, super class, protected namespace and interfaces are indexes into other pools, so only
// the traits can note strings.
void AbcFile::ReadInstance(ByteReader& reader) {
  ReadAbcU30(reader);  // name
  ReadAbcU30(reader);  // super class
  const uint8_t flags = reader.ReadU8();
  if (flags & abc::kInstanceProtectedNs) ReadAbcU30(reader);
  const uint32_t interfaces = ReadAbcU30(reader);
  if (!FitCount(reader, interfaces, 1)) return;
  for (uint32_t i = 0; i < interfaces && !reader.Overrun(); ++i) ReadAbcU30(reader);
  ReadAbcU30(reader);  // instance initialiser
  ReadTraits(reader);
}

void AbcFile::ReadTraits(ByteReader& reader) {
  const uint32_t traits = ReadAbcU30(reader);
  if (!FitCount(reader, traits, kMinTraitSize)) return;
  for (uint32_t i = 0; i < traits && !fault_ && !reader.Overrun(); ++i) {
    ReadAbcU30(reader);  // name
    const uint8_t kind = reader.ReadU8();
    switch (kind & abc::kTraitKindMask) {
      case abc::kTraitSlot:
      case abc::kTraitConst: {
        ReadAbcU30(reader);  // slot id
        ReadAbcU30(reader);  // type
        const size_t start = reader.Position();
        const uint32_t value = ReadAbcU30(reader);
        const size_t end = reader.Position();
        // A zero value index has no kind byte after it.
        if (value != 0) {
          const uint8_t valueKind = reader.ReadU8();
          if (!reader.Overrun()) NoteValue(value, valueKind, start, end);
        }
        break;
      }
      case abc::kTraitMethod:
      case abc::kTraitGetter:
      case abc::kTraitSetter:
      case abc::kTraitClass:
      case abc::kTraitFunction:
        // These traits hold a slot or disp id, then a method or class index; neither refers to the
        // string pool.
        ReadAbcU30(reader);
        ReadAbcU30(reader);
        break;
      default:
        if (!reader.Overrun()) Fail("a trait is of an unknown kind");
        return;
    }
    if (kind & abc::kTraitHasMetadata) {
      const uint32_t count = ReadAbcU30(reader);
      if (!FitCount(reader, count, 1)) return;
      for (uint32_t n = 0; n < count && !reader.Overrun(); ++n) ReadAbcU30(reader);
    }
  }
}

void AbcFile::ReadBody(ByteReader& reader) {
  for (int i = 0; i < 5; ++i) ReadAbcU30(reader);  // method, stack, locals, scope depths
  Body body{};
  // codeLengthAt marks the u30 code length, so a body splice can replace the length together with
  // the code and the exception table.
  body.codeLengthAt = static_cast<uint32_t>(reader.Position());
  const uint32_t length = ReadAbcU30(reader);
  body.codeStart = static_cast<uint32_t>(reader.Position());
  const auto code = reader.ReadBytes(length);
  if (reader.Overrun()) return Fail("a method body runs past the byte code");
  body.codeEnd = static_cast<uint32_t>(reader.Position());
  const uint32_t exceptions = ReadAbcU30(reader);
  // Each exception entry holds five u30 fields, at least one byte each.
  if (!FitCount(reader, exceptions, kExceptionFields)) return;
  for (uint64_t i = 0; i < uint64_t{exceptions} * kExceptionFields && !reader.Overrun(); ++i) {
    ReadAbcU30(reader);
  }
  body.exceptionsEnd = static_cast<uint32_t>(reader.Position());

  const char* fault = nullptr;
  // The instructions before an unknown one are still read for the strings they use.
  if (!AbcCode::Decode(code, scratch_, &fault)) Fail(fault);
  // pushesStrings lets Rewrite skip decoding bodies that hold no pushstring.
  body.pushesStrings = false;
  for (const AbcInstruction& op : scratch_) {
    switch (swf::AbcOperandsOf(op.opcode)) {
      case swf::AbcOperands::kStringValue:
        NoteString(op.string, kValue);
        body.pushesStrings = true;
        break;
      case swf::AbcOperands::kStringName:
      case swf::AbcOperands::kDebug:
        NoteString(op.string, kName);
        break;
      default:
        break;
    }
  }
  // The body's own traits follow the exception table and stay outside the recorded span.
  bodies_.push_back(body);
  ReadTraits(reader);
}

std::optional<std::vector<uint8_t>> AbcFile::Rewrite(
    const std::map<uint32_t, std::string>& changes, Repoint mode, const char** fault) const {
  // A block that failed to read is never rewritten, and its stored fault is handed back.
  if (fault_) {
    *fault = fault_;
    return std::nullopt;
  }
  std::unordered_map<uint32_t, const std::string*> replaced;
  std::unordered_map<uint32_t, uint32_t> repointed;
  std::vector<const std::string*> appended;
  // Entries also used as names, or every entry in kAlways mode, keep their old text and get a new
  // entry at the end of the pool, numbered in ascending index order. Value-only entries are
  // rewritten in place. With 9 entries (count 10) and name entries 3 and 7 changed, 3 becomes 10
  // and 7 becomes 11. Index 0 and indexes past the pool are ignored.
  for (const auto& [index, text] : changes) {
    if (index == 0 || index >= strings_.size()) continue;
    if (mode == Repoint::kAlways || UsedAsName(index)) {
      repointed[index] = static_cast<uint32_t>(strings_.size() + appended.size());
      appended.push_back(&text);
    } else {
      replaced[index] = &text;
    }
  }
  // Every new index must stay below 2^30 to remain a u30.
  if (strings_.size() + appended.size() >= kMaxPoolCount) {
    *fault = "the string pool would grow past its largest count";
    return std::nullopt;
  }
  std::vector<Splice> splices;

  Splice pool{poolStart_, poolEnd_, {}};
  const uint32_t firstEntry = entryStart_.empty() ? poolEnd_ : entryStart_.front();
  // With nothing appended, the count keeps its original bytes.
  if (appended.empty()) {
    pool.bytes.assign(abc_.begin() + poolStart_, abc_.begin() + firstEntry);
  } else {
    AppendAbcU30(pool.bytes, static_cast<uint32_t>(strings_.size() + appended.size()));
  }
  auto appendText = [&pool](const std::string& text) {
    AppendAbcU30(pool.bytes, static_cast<uint32_t>(text.size()));
    pool.bytes.insert(pool.bytes.end(), text.begin(), text.end());
  };
  // Each untouched entry is copied as its original length and bytes. A replaced entry is
  // re-encoded with its new length.
  for (uint32_t i = 1; i < strings_.size(); ++i) {
    if (const auto it = replaced.find(i); it != replaced.end()) {
      appendText(*it->second);
    } else {
      pool.bytes.insert(pool.bytes.end(), abc_.begin() + entryStart_[i - 1],
                        abc_.begin() + entryStart_[i]);
    }
  }
  for (const std::string* text : appended) appendText(*text);
  splices.push_back(std::move(pool));

  if (!repointed.empty()) {
    // Indexes that are not repointed map to themselves, as AbcCode::Repoint requires.
    const AbcCode::Repoint repoint = [&repointed](uint32_t index) {
      const auto it = repointed.find(index);
      return it == repointed.end() ? index : it->second;
    };
    // Value fields in method options and slot traits are rewritten to the new index, and the
    // splice absorbs any change in u30 length.
    for (const ValueField& field : fields_) {
      if (!repointed.count(field.string)) continue;
      Splice splice{field.start, field.end, {}};
      AppendAbcU30(splice.bytes, repoint(field.string));
      splices.push_back(std::move(splice));
    }
    std::vector<AbcInstruction> ops;
    std::vector<uint8_t> code;
    // Only bodies with a pushstring naming a repointed index are re-encoded. The others keep their
    // bytes, since no other instruction changes size.
    for (const Body& body : bodies_) {
      if (!body.pushesStrings) continue;
      const auto oldCode = abc_.subspan(body.codeStart, body.codeEnd - body.codeStart);
      if (!AbcCode::Decode(oldCode, ops, fault)) return std::nullopt;
      const bool touched = std::any_of(ops.begin(), ops.end(), [&](const AbcInstruction& op) {
        return swf::AbcOperandsOf(op.opcode) == swf::AbcOperands::kStringValue &&
               repointed.count(op.string);
      });
      if (!touched) continue;
      // The exception table: its count, then five fields each, the first three code offsets.
      ByteReader table(abc_.subspan(body.codeEnd, body.exceptionsEnd - body.codeEnd));
      const uint32_t count = ReadAbcU30(table);
      const size_t countSize = table.Position();
      std::vector<uint32_t> positions;
      std::vector<std::span<const uint8_t>> names;  // the type and variable fields, as read
      for (uint32_t e = 0; e < count; ++e) {
        // From, to and target go through Encode so they follow their instructions. The type and
        // variable name are copied as read.
        for (int f = 0; f < 3; ++f) positions.push_back(ReadAbcU30(table));
        const size_t from = table.Position();
        ReadAbcU30(table);
        ReadAbcU30(table);
        names.push_back(table.Bytes().subspan(from, table.Position() - from));
      }
      if (!AbcCode::Encode(oldCode, ops, repoint, positions, code, fault)) return std::nullopt;
      // Replaces the code length, the code and the exception table in one piece, since the new
      // length may need a different number of bytes.
      Splice splice{body.codeLengthAt, body.exceptionsEnd, {}};
      AppendAbcU30(splice.bytes, static_cast<uint32_t>(code.size()));
      splice.bytes.insert(splice.bytes.end(), code.begin(), code.end());
      const auto countBytes = table.Bytes().first(countSize);
      splice.bytes.insert(splice.bytes.end(), countBytes.begin(), countBytes.end());
      for (uint32_t e = 0; e < count; ++e) {
        // `positions` holds three entries per exception, in table order.
        for (int f = 0; f < 3; ++f) AppendAbcU30(splice.bytes, positions[e * 3 + f]);
        splice.bytes.insert(splice.bytes.end(), names[e].begin(), names[e].end());
      }
      splices.push_back(std::move(splice));
    }
  }

  // The pool comes before methods and bodies, and value fields lie in method records and traits
  // outside every body's span, so sorting by start orders disjoint splices.
  std::sort(splices.begin(), splices.end(),
            [](const Splice& a, const Splice& b) { return a.start < b.start; });
  std::vector<uint8_t> out;
  size_t at = 0;
  // Original bytes between splices are copied unchanged. Everything after the last splice,
  // trailing bytes included, is copied at the end.
  for (const Splice& splice : splices) {
    out.insert(out.end(), abc_.begin() + at, abc_.begin() + splice.start);
    out.insert(out.end(), splice.bytes.begin(), splice.bytes.end());
    at = splice.end;
  }
  out.insert(out.end(), abc_.begin() + at, abc_.end());
  return out;
}

}  // namespace movie
