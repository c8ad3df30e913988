// Test-only helpers for action lists: a holder that owns records, and a small independent
// reader of written byte code. Both sides turn a list into the same text (one entry per
// record, branches and try blocks resolved to record indexes), so a round trip is one
// string comparison.
#pragma once

#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "swf/Action.h"
#include "swf/ActionBranch.h"
#include "swf/ActionDictionary.h"
#include "swf/ActionFunction.h"
#include "swf/ActionFunction2.h"
#include "swf/ActionGoto.h"
#include "swf/ActionLabel.h"
#include "swf/ActionPushData.h"
#include "swf/ActionSetTarget.h"
#include "swf/ActionTry.h"
#include "swf/ActionURL.h"
#include "swf/ActionUnknown.h"
#include "swf/ActionWith.h"
#include "swf/Vectors.h"

namespace action_test {

using Bytes = std::vector<uint8_t>;

// A top-level list whose records are owned by the holder.
class ActionList {
 public:
  // Ownership passes to manager_. The list keeps the raw pointer, and the typed pointer is
  // returned so a caller can keep setting up the record after it is listed.
  template <typename T>
  T* Add(std::unique_ptr<T> action) {
    T* raw = manager_.AttachObject(action.release());
    list_.Set(-1, raw);
    return raw;
  }
  swf::ActionLabel* Label(const char* name) {
    return Add(std::make_unique<swf::ActionLabel>(nullptr, name));
  }
  swf::Action* Plain(int code) { return Add(std::make_unique<swf::Action>(nullptr, code)); }
  swf::ActionBranch* Branch(int code, const char* label) {
    return Add(std::make_unique<swf::ActionBranch>(nullptr, code, label));
  }
  swf::Vectors& list() { return list_; }

 private:
  // manager_ is declared before list_, so list_ is destroyed first, while the records it points to
  // still exist.
  swf::MemoryManager manager_;
  swf::Vectors list_;
};

inline Bytes ToBytes(swf::Data& data) {
  const auto span = data.Bytes();
  return {span.begin(), span.end()};
}

// Writes the single record with no End, unlike SaveList, whose output ends with End.
inline Bytes SaveRecord(swf::Action& action) {
  swf::Data data;
  action.Save(data);
  return ToBytes(data);
}

inline Bytes SaveList(swf::Vectors& list) {
  swf::Data data;
  swf::SaveActionList(list, data);
  return ToBytes(data);
}

// Prints uppercase with no padding, for example 7 gives "0x7". The 16-byte buffer fits "0x" plus
// eight digits and the terminator.
inline std::string Hex(uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%X", value);
  return text;
}

// A null string prints as '', the same as an empty one, which matches the writer turning null
// strings into empty ones.
inline std::string Quoted(const char* text) { return "'" + std::string(text ? text : "") + "'"; }

// ---- model side ----

// Index, among the records that write bytes, of the record a label stands before.
inline int RecordIndexOfLabel(swf::Vectors& list, const char* name) {
  // Only records that write bytes are counted, which mirrors the reader, because it indexes
  // records by their byte positions. A label with nothing after it gets the count of all records,
  // matching the reader's entry for the list's end. A missing label gives -1.
  const swf::Action* label = swf::FindActionLabel(list, name);
  if (!label) return -1;
  int index = 0;
  for (int32_t i = 0; i < list.Count(); ++i) {
    const auto* record = list.GetAs<swf::Action>(i);
    if (record == label) return index;
    if (!record->IsLabel()) ++index;
  }
  return -1;
}

// Declared ahead because DescribeRecord describes bodies by calling back into Describe.
inline std::string Describe(swf::Vectors& list);

inline std::string DescribeRecord(swf::Vectors& list, swf::Action& a) {
  using namespace swf;
  std::string out;
  if (auto* b = dynamic_cast<ActionBranch*>(&a)) {
    // For example, a Jump to a label before the third record prints as the code's name followed by
    // (#2).
    out = std::string(ActionName(a.Code())) + "(#" +
          std::to_string(RecordIndexOfLabel(list, b->Label())) + ")";
  } else if (auto* u = dynamic_cast<ActionURL*>(&a)) {
    out = "GetURL(" + Quoted(u->URL()) + "," + Quoted(u->Target()) + ")";
  } else if (auto* g = dynamic_cast<ActionGoto*>(&a)) {
    out = "GoToLabel(" + Quoted(g->Label()) + ")";
  } else if (auto* t = dynamic_cast<ActionSetTarget*>(&a)) {
    out = "SetTarget(" + Quoted(t->Target()) + ")";
  } else if (auto* d = dynamic_cast<ActionDictionary*>(&a)) {
    out = "ConstantPool(";
    for (int32_t i = 0; i < d->StringCount(); ++i) out += (i ? "," : "") + Quoted(d->PoolString(i));
    out += ")";
  } else if (auto* p = dynamic_cast<ActionPushData*>(&a)) {
    out = "Push(";
    for (int32_t i = 0; i < p->ValueCount(); ++i) {
      const auto& v = p->Value(i);
      out += i ? "," : "";
      switch (v.type) {
        case ActionPushData::kString: out += "str " + Quoted(v.text); break;
        // The float prints as its raw 32-bit pattern. The double prints payload[0] then
        // payload[1], high word first, the same order the reader uses.
        case ActionPushData::kFloat: out += "float " + Hex(v.payload[0]); break;
        case ActionPushData::kNull: out += "null"; break;
        case ActionPushData::kUndefined: out += "undef"; break;
        case ActionPushData::kRegister: out += "reg " + std::to_string(v.payload[0]); break;
        case ActionPushData::kBoolean: out += "bool " + std::to_string(v.payload[0]); break;
        case ActionPushData::kDouble:
          out += "double " + Hex(v.payload[0]) + ":" + Hex(v.payload[1]);
          break;
        case ActionPushData::kInteger:
          out += "int " + std::to_string(static_cast<int32_t>(v.payload[0]));
          break;
        // Both lookup forms print alike, because the reader also folds its one-byte and two-byte
        // lookups into "lookup N".
        default: out += "lookup " + std::to_string(v.payload[0]); break;
      }
    }
    out += ")";
  } else if (auto* f = dynamic_cast<ActionFunction*>(&a)) {
    out = "DefineFunction(" + Quoted(f->Name());
    for (int32_t i = 0; i < f->ParameterCount(); ++i) out += "," + Quoted(f->Parameter(i));
    out += ")";
  } else if (auto* f2 = dynamic_cast<ActionFunction2*>(&a)) {
    out = "DefineFunction2(" + Quoted(f2->Name()) + ",regs " +
          std::to_string(f2->RegisterCount()) + ",flags " + Hex(f2->Flags());
    for (int32_t i = 0; i < f2->ParameterCount(); ++i) {
      out += ",r" + std::to_string(f2->Parameter(i).reg) + " " + Quoted(f2->Parameter(i).name);
    }
    out += ")";
  } else if (dynamic_cast<ActionWith*>(&a)) {
    out = "With";
  } else if (auto* t2 = dynamic_cast<ActionTry*>(&a)) {
    // The three digits are catch-in-register, finally, catch, the same as bits 2, 1 and 0 in the
    // reader. The catch and finally labels are looked up in the Try's own body.
    out = "Try(" + std::to_string(t2->CatchInRegister() ? 1 : 0) +
          std::to_string(t2->Finally() ? 1 : 0) + std::to_string(t2->Catch() ? 1 : 0) + "," +
          (t2->CatchInRegister() ? "reg " + std::to_string(t2->CatchRegister())
                                 : Quoted(t2->CatchName())) +
          ",#" + std::to_string(RecordIndexOfLabel(*t2->SubActions(), t2->CatchLabel())) +
          ",#" + std::to_string(RecordIndexOfLabel(*t2->SubActions(), t2->FinallyLabel())) + ")";
  } else if (auto* x = dynamic_cast<ActionUnknown*>(&a)) {
    out = Hex(static_cast<uint32_t>(a.Code())) + "[";
    for (size_t i = 0; i < x->RawOperands().size(); ++i) {
      out += (i ? " " : "") + Hex(x->RawOperands()[i]);
    }
    out += "]";
  } else {
    out = ActionName(a.Code());
  }
  // Any record with a body gets that body's description appended in braces.
  if (swf::Vectors* body = a.SubActions()) out += "{" + Describe(*body) + "}";
  return out;
}

inline std::string Describe(swf::Vectors& list) {
  std::string out;
  for (int32_t i = 0; i < list.Count(); ++i) {
    auto* record = list.GetAs<swf::Action>(i);
    // Labels write no bytes, so they get no entry.
    if (record->IsLabel()) continue;
    if (!out.empty()) out += ";";
    out += DescribeRecord(list, *record);
  }
  return out;
}

// ---- byte side ----

// Reads exactly the bytes it is given; running past them throws.
class Reader {
 public:
  // Holds a view only, so the bytes must outlive the reader and any reader taken from it by Sub.
  explicit Reader(std::span<const uint8_t> bytes) : bytes_(bytes) {}

  size_t Position() const { return pos_; }
  bool AtEnd() const { return pos_ >= bytes_.size(); }
  uint8_t U8() {
    Need(1);
    return bytes_[pos_++];
  }
  uint16_t U16() {
    const uint16_t lo = U8();
    // Little-endian: the low byte comes first. The same holds for U32, whose low 16 bits are read
    // first.
    return static_cast<uint16_t>(lo | U8() << 8);
  }
  uint32_t U32() {
    const uint32_t lo = U16();
    return lo | uint32_t{U16()} << 16;
  }
  std::string String() {
    std::string text;
    while (uint8_t c = U8()) text += static_cast<char>(c);
    return text;
  }
  // Splits off the next size bytes into a reader of their own and skips past them here, so a
  // record's fields cannot spill into the next record.
  Reader Sub(size_t size) {
    Need(size);
    Reader sub(bytes_.subspan(pos_, size));
    pos_ += size;
    return sub;
  }

 private:
  void Need(size_t n) const {
    // Written as a subtraction so that pos_ + n cannot overflow; pos_ never exceeds the size.
    if (bytes_.size() - pos_ < n) throw std::runtime_error("read past the end");
  }
  std::span<const uint8_t> bytes_;
  size_t pos_ = 0;
};

struct ReadResult {
  std::string text;
  // Position of each record start, and of the list's end, to its record index.
  std::map<int64_t, size_t> indexAt;

  // Throws when a branch distance or try size points into the middle of a record instead of at a
  // record start or the list's end.
  size_t IndexAt(int64_t position) const {
    const auto it = indexAt.find(position);
    if (it == indexAt.end()) throw std::runtime_error("position inside a record");
    return it->second;
  }
};

inline std::string ReadPush(Reader& in) {
  std::string out = "Push(";
  for (bool first = true; !in.AtEnd(); first = false) {
    out += first ? "" : ",";
    const uint8_t type = in.U8();
    switch (type) {
      // Each type byte is followed by the payload read below; strings run to their terminator.
      case 0: out += "str " + Quoted(in.String().c_str()); break;
      case 1: out += "float " + Hex(in.U32()); break;
      case 2: out += "null"; break;
      case 3: out += "undef"; break;
      case 4: out += "reg " + std::to_string(in.U8()); break;
      case 5: out += "bool " + std::to_string(in.U8()); break;
      case 6: {
        const uint32_t high = in.U32();
        out += "double " + Hex(high) + ":" + Hex(in.U32());
        break;
      }
      case 7: out += "int " + std::to_string(static_cast<int32_t>(in.U32())); break;
      case 8: out += "lookup " + std::to_string(in.U8()); break;
      case 9: {
        const uint16_t index = in.U16();
        // Rejects a two-byte lookup that the one-byte form could hold, which checks that the
        // writer picks the short form, as with index 255 written as 0x08 0xFF.
        if (index < 256) throw std::runtime_error("16-bit lookup below 256");
        out += "lookup " + std::to_string(index);
        break;
      }
      default: throw std::runtime_error("bad push type " + std::to_string(type));
    }
  }
  return out + ")";
}

// Reads records until the reader is used up (a nested body) or until End (a tag body,
// which must end there). Every operand field must use up its record's length exactly.
inline ReadResult ReadList(Reader& in, bool topLevel) {
  // One record as read. Branch targets and try bounds are byte positions, to be turned into
  // indexes once the whole list is known.
  struct Entry {
    size_t start = 0;
    std::string text;
    std::optional<int64_t> branchTarget;
    std::optional<std::pair<size_t, size_t>> tryBounds;  // catch and finally starts
    std::optional<ReadResult> body;
  };
  std::vector<Entry> entries;
  ReadResult result;
  for (;;) {
    const size_t start = in.Position();
    // A nested body ends when its bytes are used up. Its end position is mapped to the entry
    // count, so a branch to the body's end resolves.
    if (!topLevel && in.AtEnd()) {
      result.indexAt[static_cast<int64_t>(start)] = entries.size();
      break;
    }
    const uint8_t code = in.U8();
    // Code 0 ends only the top level, and only as the last byte. Inside a body, a 0 byte is read
    // as an ordinary record.
    if (code == 0 && topLevel) {
      if (!in.AtEnd()) throw std::runtime_error("bytes after End");
      result.indexAt[static_cast<int64_t>(start)] = entries.size();
      break;
    }
    result.indexAt[static_cast<int64_t>(start)] = entries.size();
    Entry& e = entries.emplace_back();
    e.start = start;
    // Codes below 0x80 have no length field and no operands.
    if (code < 0x80) {
      e.text = swf::ActionName(code);
      continue;
    }
    const uint16_t length = in.U16();
    Reader op = in.Sub(length);
    std::optional<size_t> bodySize;
    switch (code) {
      case 0x83: {
        const std::string url = op.String();
        e.text = "GetURL(" + Quoted(url.c_str()) + "," + Quoted(op.String().c_str()) + ")";
        break;
      }
      case 0x88: {
        const uint16_t count = op.U16();
        e.text = "ConstantPool(";
        for (uint16_t i = 0; i < count; ++i) {
          e.text += (i ? "," : "") + Quoted(op.String().c_str());
        }
        e.text += ")";
        break;
      }
      case 0x8B: e.text = "SetTarget(" + Quoted(op.String().c_str()) + ")"; break;
      case 0x8C: e.text = "GoToLabel(" + Quoted(op.String().c_str()) + ")"; break;
      case 0x96: e.text = ReadPush(op); break;
      case 0x99:
      case 0x9D: {
        const auto distance = static_cast<int16_t>(op.U16());
        e.text = swf::ActionName(code);
        // The distance counts from the reader's position after the operands, that is, from the end
        // of the branch record, just as the writer measures it.
        e.branchTarget = static_cast<int64_t>(in.Position()) + distance;
        break;
      }
      case 0x9B: {
        e.text = "DefineFunction(" + Quoted(op.String().c_str());
        const uint16_t count = op.U16();
        for (uint16_t i = 0; i < count; ++i) e.text += "," + Quoted(op.String().c_str());
        e.text += ")";
        // The body size is the last operand field. The body's bytes follow the record, outside its
        // length, and are read after the switch.
        bodySize = op.U16();
        break;
      }
      case 0x8E: {
        e.text = "DefineFunction2(" + Quoted(op.String().c_str());
        const uint16_t count = op.U16();
        e.text += ",regs " + std::to_string(op.U8());
        e.text += ",flags " + Hex(op.U16());
        for (uint16_t i = 0; i < count; ++i) {
          const uint8_t reg = op.U8();
          e.text += ",r" + std::to_string(reg) + " " + Quoted(op.String().c_str());
        }
        e.text += ")";
        bodySize = op.U16();
        break;
      }
      case 0x94:
        e.text = "With";
        bodySize = op.U16();
        break;
      case 0x8F: {
        const uint8_t flags = op.U8();
        // Only the low three flag bits are expected; any higher bit fails the read.
        if (flags & 0xF8) throw std::runtime_error("reserved try bits set");
        const size_t trySize = op.U16(), catchSize = op.U16(), finallySize = op.U16();
        e.text = "Try(" + std::to_string(flags >> 2 & 1) + std::to_string(flags >> 1 & 1) +
                 std::to_string(flags & 1) + "," +
                 ((flags & 4) ? "reg " + std::to_string(op.U8()) : Quoted(op.String().c_str()));
        // The catch and finally starts are byte offsets within the body. With the one-byte Throw,
        // Pop and Stop blocks, the bounds are (1, 2), which resolve to indexes 1 and 2.
        e.tryBounds = std::pair{trySize, trySize + catchSize};
        bodySize = trySize + catchSize + finallySize;
        break;
      }
      default:
        e.text = Hex(code) + "[";
        for (bool first = true; !op.AtEnd(); first = false) {
          e.text += (first ? "" : " ") + Hex(op.U8());
        }
        e.text += "]";
        break;
    }
    // Fails when a field left operand bytes unread, so every field must use up its record's length
    // exactly.
    if (!op.AtEnd()) throw std::runtime_error("operands of " + e.text + " not used up");
    if (bodySize) {
      Reader body = in.Sub(*bodySize);
      e.body = ReadList(body, false);
    }
  }

  // This second pass is needed because a branch may point forward, and its target is known only
  // once the whole list has been read.
  for (auto& e : entries) {
    if (e.branchTarget) e.text += "(#" + std::to_string(result.IndexAt(*e.branchTarget)) + ")";
    if (e.tryBounds) {
      // The try bounds are resolved in the body's own map. The body always exists here, since a
      // Try always sets a body size.
      e.text += ",#" + std::to_string(e.body->IndexAt(static_cast<int64_t>(e.tryBounds->first))) +
                ",#" + std::to_string(e.body->IndexAt(static_cast<int64_t>(e.tryBounds->second))) +
                ")";
    }
    if (!result.text.empty()) result.text += ";";
    result.text += e.text;
    if (e.body) result.text += "{" + e.body->text + "}";
  }
  return result;
}

// Reads a tag body of byte code (records, then End) into the text Describe gives.
inline std::string ReadActions(std::span<const uint8_t> bytes) {
  // Throws std::runtime_error on any malformed layout; otherwise returns text in the same form
  // Describe gives.
  Reader in(bytes);
  return ReadList(in, true).text;
}

}  // namespace action_test
