// Action byte code of DoAction and DoInitAction tags, parsed into records while every
// replaceable string is offered to the host.
#include <algorithm>
#include <unordered_map>
#include <cstdio>

#include "movie/CSwfProcessor.h"
#include "platform/Encoding.h"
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
#include "swf/Diagnostics.h"
#include "swf/TagDoAction.h"
#include "swf/Vectors.h"

namespace {

using movie::ActionParseState;

constexpr int kKindTag = 0;
constexpr int kKindFunction = 1;
constexpr int kKindWith = 2;
constexpr int kKindFunction2 = 3;
constexpr int kKindTry = 4;

// Real scripts nest a few levels; a hostile stream could nest until the stack runs out.
constexpr int kMaxActionDepth = 64;

std::string LabelAt(size_t position) { return "L" + std::to_string(position); }

// Whether a string of the byte code has a byte above 0x7F, which for a movie before
// version 6 means a string to convert. Only the string operands are looked at; anything
// that does not parse cleanly counts as yes, so the full parse decides.
class EightBitScan {
 public:
  explicit EightBitScan(std::span<const uint8_t> bytes) : bytes_(bytes) {}

  bool Found(int tagCode) {
    pos_ = tagCode == 59 ? 2 : 0;
    while (pos_ < bytes_.size()) {
      const uint8_t code = bytes_[pos_++];
      if (code < 0x80) continue;
      if (pos_ + 2 > bytes_.size()) return true;
      const size_t length = bytes_[pos_] | bytes_[pos_ + 1] << 8;
      pos_ += 2;
      end_ = pos_ + length;
      if (end_ > bytes_.size()) return true;
      if (Operands(code)) return true;
      pos_ = end_;  // a nested body follows as ordinary records
    }
    return false;
  }

 private:
  bool Operands(uint8_t code) {
    switch (code) {
      case 0x83: return String() || String();
      case 0x8B: case 0x8C: return String();
      case 0x88: {
        const size_t count = Number(2);
        for (size_t i = 0; i < count && !bad_; ++i) {
          if (String()) return true;
        }
        return bad_;
      }
      case 0x9B: {
        if (String()) return true;
        const size_t count = Number(2);
        for (size_t i = 0; i < count && !bad_; ++i) {
          if (String()) return true;
        }
        return bad_;
      }
      case 0x8E: {
        if (String()) return true;
        const size_t count = Number(2);
        Number(1);
        Number(2);
        for (size_t i = 0; i < count && !bad_; ++i) {
          Number(1);
          if (String()) return true;
        }
        return bad_;
      }
      case 0x8F: {
        const size_t flags = Number(1);
        Number(6);
        return (flags & 0x04) ? bad_ : String();
      }
      case 0x96:
        while (pos_ < end_ && !bad_) {
          switch (Number(1)) {
            case 0: if (String()) return true; break;
            case 1: case 7: Number(4); break;
            case 2: case 3: break;
            case 4: case 5: case 8: Number(1); break;
            case 6: Number(8); break;
            case 9: Number(2); break;
            default: return true;
          }
        }
        return bad_;
      default:
        return false;
    }
  }

  // Skips a string; true when it has a byte above 0x7F or is not terminated.
  bool String() {
    while (pos_ < end_) {
      const uint8_t b = bytes_[pos_++];
      if (b == 0) return false;
      if (b >= 0x80) return true;
    }
    return bad_ = true;
  }

  size_t Number(size_t width) {
    if (pos_ + width > end_) {
      bad_ = true;
      pos_ = end_;
      return 0;
    }
    size_t value = 0;
    for (size_t i = 0; i < width && i < sizeof(size_t); ++i) value |= size_t{bytes_[pos_ + i]} << (8 * i);
    pos_ += width;
    return value;
  }

  std::span<const uint8_t> bytes_;
  size_t pos_ = 0;
  size_t end_ = 0;
  bool bad_ = false;
};

bool HasEightBitStrings(std::span<const uint8_t> body, int tagCode) {
  return EightBitScan(body).Found(tagCode);
}

}  // namespace

std::string CSwfProcessor::ModelString(std::string_view bytes) const {
  // Movies before version 6 hold strings in the authoring machine's code page; the saved
  // movie is version 6 or later and so UTF-8.
  if (version < 6) {
    for (const char c : bytes) {
      if (static_cast<uint8_t>(c) >= 0x80) return platform::Cp1252ToUtf8(bytes);
    }
  }
  return std::string(bytes);
}

std::string CSwfProcessor::ReadActionString(ActionParseState& state) {
  const bool before = reader_.Overrun();
  const std::string_view bytes = reader_.ReadCString();
  if (reader_.Overrun() && !before) state.Unfaithful("a string runs past its record");
  return ModelString(bytes);
}

bool CSwfProcessor::OfferString(HookStringFn hook, std::string& text, ActionParseState* state) {
  if (!hook) return false;
  CString value(text);
  if (!hook(value, hookContext)) return false;
  if (text != value.c_str()) {
    if (state) state->hostChanged = true;
    text = value.c_str();
  }
  return true;
}

CSwfProcessor::TagResult CSwfProcessor::ProcessDoAction(swf::TagBase* parent, TagRecord& record) {
  const int code = record.code;
  // With no script hook to call and no string to convert, parsing could change nothing:
  // the tag goes back as it is, which also spares the cost of building its records.
  const bool hooked = HookGetUrl || HookGotoFrame || HookSetTarget || HookString ||
                      HookFunctionName || HookParameterName;
  if (!hooked) {
    if (version >= 6 || !HasEightBitStrings(record.body.Bytes(), code)) {
      return KeepRaw(parent, record);
    }
  }
  auto* tag = new swf::TagDoAction(parent);
  tag->SetLongHeader(record.LongHeaderFor(record.body.Size()));
  const size_t tagEnd_ = record.body.Base() + record.body.Size();
  reader_.Seek(record.body.Base());
  const size_t outer = reader_.SetLimit(tagEnd_);
  if (code == 59) tag->SetSpriteId(reader_.ReadU16());

  ActionParseState state;
  auto add = [tag](std::unique_ptr<swf::Action> action) {
    return tag->AddAction(std::move(action));
  };
  ParseActions(parent, tag->Actions(), add, kKindTag, 0, state, 0);
  record.body.Seek(reader_.Position() - record.body.Base());
  if (reader_.Position() != tagEnd_) state.Unfaithful("bytes follow the End record");
  if (reader_.Overrun()) state.Unfaithful("the tag ends inside a record");
  // One index per list: a script may hold thousands of branches.
  std::unordered_map<const swf::Vectors*, swf::ActionLabelIndex> indexes;
  for (const auto& [list, label] : state.requiredLabels) {
    const auto& index = indexes.try_emplace(list, *list).first->second;
    if (!index.Find(label.c_str())) {
      state.Unfaithful("a jump or block boundary does not land on a record");
      break;
    }
  }
  reader_.SetLimit(outer);
  reader_.ClearOverrun();

  if (state.faithful && state.rewritable) return TagResult::kRebuilt;
  const char* name = code == 59 ? "DoInitAction" : "DoAction";
  if (state.rewritable && state.hostChanged) {
    swf::Diagnose("WARNING: %s tag at offset %zu: %s; rewritten with the substituted strings\n",
                 name, record.start, state.reason.c_str());
    return TagResult::kRebuilt;
  }
  if (state.hostChanged) {
    swf::Diagnose("WARNING: %s tag at offset %zu: %s; kept as it was, without its substitutions\n",
                 name, record.start, state.reason.c_str());
  }
  // Nothing the host asked for is lost: the tag goes back byte for byte.
  delete tag;
  return KeepRaw(parent, record);
}

void CSwfProcessor::ParseActions(
    swf::TagBase* owner, swf::Vectors& list,
    const std::function<swf::Action*(std::unique_ptr<swf::Action>)>& add, int kind,
    size_t bound, ActionParseState& state, int depth) {
  const size_t start = reader_.Position();
  for (;;) {
    const size_t position = reader_.Position();
    add(std::make_unique<swf::ActionLabel>(owner, LabelAt(position).c_str()));
    if (kind != kKindTag && position >= start + bound) return;
    if (reader_.AtEnd()) {
      // The stream stops at the end of its tag (or body) without an End record.
      if (kind == kKindTag) state.Unfaithful("the byte code has no End record");
      else state.Unfaithful("a body runs past its tag");
      return;
    }

    const uint8_t code = reader_.ReadU8();
    if (code == 0x00) return;
    const uint16_t length = code >= 0x80 ? reader_.ReadU16() : 0;
    if (reader_.Overrun()) {
      state.Unfaithful("the tag ends inside a record header");
      return;
    }
    const size_t operands = reader_.Position();
    size_t end = operands + length;
    if (end > reader_.Limit()) {
      state.Unfaithful("a record runs past its tag");
      end = reader_.Limit();
    }
    // Operands are read inside their record; a body, when there is one, follows it.
    const size_t outerLimit = reader_.SetLimit(end);
    bool checkOperands = true;

    switch (code) {
      case 0x83: {  // GetURL
        std::string url = ReadActionString(state);
        std::string target = ReadActionString(state);
        if (HookGetUrl) {
          CString targetValue(target);
          CString urlValue(url);
          if (HookGetUrl(targetValue, urlValue, hookContext)) {
            if (target != targetValue.c_str() || url != urlValue.c_str()) state.hostChanged = true;
            target = targetValue.c_str();
            url = urlValue.c_str();
          }
        }
        auto record = std::make_unique<swf::ActionURL>(owner);
        record->SetURL(url.c_str(), target.c_str());
        add(std::move(record));
        break;
      }
      case 0x88: {  // ConstantPool
        auto record = std::make_unique<swf::ActionDictionary>(owner);
        const uint16_t count = reader_.ReadU16();
        for (unsigned i = 0; i < count && !reader_.Overrun(); ++i) {
          std::string text = ReadActionString(state);
          OfferString(HookString, text, &state);
          record->AddPoolString(text.c_str());
        }
        add(std::move(record));
        break;
      }
      case 0x8B: {  // SetTarget
        std::string target = ReadActionString(state);
        OfferString(HookSetTarget, target, &state);
        auto record = std::make_unique<swf::ActionSetTarget>(owner);
        record->SetTarget(target.c_str());
        add(std::move(record));
        break;
      }
      case 0x8C: {  // GoToLabel
        std::string label = ReadActionString(state);
        OfferString(HookGotoFrame, label, &state);
        auto record = std::make_unique<swf::ActionGoto>(owner);
        record->SetLabel(label.c_str());
        add(std::move(record));
        break;
      }
      case 0x96: {  // Push
        auto record = std::make_unique<swf::ActionPushData>(owner);
        ParsePush(*record, end, state);
        add(std::move(record));
        break;
      }
      case 0x99:    // Jump
      case 0x9D: {  // If
        const auto offset = static_cast<int16_t>(reader_.ReadU16());
        const auto target = static_cast<int64_t>(reader_.Position()) + offset;
        auto* record = add(std::make_unique<swf::ActionBranch>(
            owner, code, LabelAt(static_cast<size_t>(std::max<int64_t>(target, 0))).c_str()));
        if (target < 0) state.Unfaithful("a jump leaves the movie");
        state.requiredLabels.emplace_back(&list, static_cast<swf::ActionBranch*>(record)->Label());
        break;
      }
      case 0x9B:    // DefineFunction
      case 0x8E:    // DefineFunction2
      case 0x94:    // With
      case 0x8F: {  // Try
        checkOperands = false;
        std::unique_ptr<swf::Action> record;
        int bodyKind = kKindWith;
        size_t bodySize = 0;
        const char* catchBoundary = nullptr;
        std::string catchLabel;
        std::string finallyLabel;
        uint16_t trySize = 0;
        uint16_t catchSize = 0;
        if (code == 0x9B) {
          auto fn = std::make_unique<swf::ActionFunction>(owner);
          std::string name = ReadActionString(state);
          OfferString(HookFunctionName, name, &state);
          fn->SetName(name.c_str());
          const uint16_t count = reader_.ReadU16();
          for (unsigned i = 0; i < count && !reader_.Overrun(); ++i) {
            std::string parameter = ReadActionString(state);
            OfferString(HookParameterName, parameter, &state);
            fn->AddParameter(parameter.c_str());
          }
          bodySize = reader_.ReadU16();
          bodyKind = kKindFunction;
          record = std::move(fn);
        } else if (code == 0x8E) {
          auto fn = std::make_unique<swf::ActionFunction2>(owner);
          std::string name = ReadActionString(state);
          OfferString(HookFunctionName, name, &state);
          fn->SetName(name.c_str());
          const uint16_t count = reader_.ReadU16();
          fn->SetRegisterCount(reader_.ReadU8());
          fn->SetFlags(reader_.ReadU16());
          for (unsigned i = 0; i < count && !reader_.Overrun(); ++i) {
            const uint8_t reg = reader_.ReadU8();
            std::string parameter = ReadActionString(state);
            OfferString(HookParameterName, parameter, &state);
            fn->AddParameter(reg, parameter.c_str());
          }
          bodySize = reader_.ReadU16();
          bodyKind = kKindFunction2;
          record = std::move(fn);
        } else if (code == 0x94) {
          bodySize = reader_.ReadU16();
          record = std::make_unique<swf::ActionWith>(owner);
        } else {
          auto tryRecord = std::make_unique<swf::ActionTry>(owner);
          reader_.ReadBits(5);
          tryRecord->SetCatchInRegister(static_cast<uint8_t>(reader_.ReadBits(1)));
          tryRecord->SetFinally(static_cast<uint8_t>(reader_.ReadBits(1)));
          tryRecord->SetCatch(static_cast<uint8_t>(reader_.ReadBits(1)));
          trySize = reader_.ReadU16();
          catchSize = reader_.ReadU16();
          const uint16_t finallySize = reader_.ReadU16();
          tryRecord->SetTrySize(trySize);
          tryRecord->SetCatchSize(catchSize);
          tryRecord->SetFinallySize(finallySize);
          if (tryRecord->CatchInRegister()) {
            tryRecord->SetCatchRegister(reader_.ReadU8());
          } else {
            tryRecord->SetCatchName(ReadActionString(state).c_str());
          }
          bodySize = size_t{trySize} + catchSize + finallySize;
          bodyKind = kKindTry;
          catchBoundary = "try";
          record = std::move(tryRecord);
        }
        if (reader_.Overrun()) state.Unfaithful("a record's operands run past it");
        if (reader_.Position() != end) state.Unfaithful("a record's operands are not used up");

        // The body follows the operands, inside the enclosing stream.
        const size_t bodyStart = reader_.Position();
        reader_.SetLimit(outerLimit);
        reader_.ClearOverrun();
        size_t bodyEnd = bodyStart + bodySize;
        if (bodyEnd > reader_.Limit()) {
          state.Unfaithful("a body runs past its tag");
          bodyEnd = reader_.Limit();
        }
        if (catchBoundary) {
          catchLabel = LabelAt(bodyStart + trySize);
          finallyLabel = LabelAt(bodyStart + trySize + catchSize);
          static_cast<swf::ActionTry*>(record.get())
              ->SetBlockLabels(catchLabel.c_str(), finallyLabel.c_str());
        }
        swf::Action* stored = add(std::move(record));
        if (depth + 1 >= kMaxActionDepth) {
          state.rewritable = false;
          state.Unfaithful("scripts nest too deeply");
          end = bodyEnd;
          break;
        }
        swf::Vectors& body = *stored->SubActions();
        auto addToBody = [stored, code](std::unique_ptr<swf::Action> action) -> swf::Action* {
          switch (code) {
            case 0x9B: return static_cast<swf::ActionFunction*>(stored)->AddAction(std::move(action));
            case 0x8E: return static_cast<swf::ActionFunction2*>(stored)->AddAction(std::move(action));
            case 0x94: return static_cast<swf::ActionWith*>(stored)->AddAction(std::move(action));
            default: return static_cast<swf::ActionTry*>(stored)->AddAction(std::move(action));
          }
        };
        const size_t limit = reader_.SetLimit(bodyEnd);
        reader_.Seek(bodyStart);
        ParseActions(owner, body, addToBody, bodyKind, bodyEnd - bodyStart, state, depth + 1);
        if (reader_.Position() != bodyEnd) state.Unfaithful("a body's last record runs past it");
        if (catchBoundary) {
          state.requiredLabels.emplace_back(&body, catchLabel);
          state.requiredLabels.emplace_back(&body, finallyLabel);
        }
        reader_.SetLimit(limit);
        reader_.ClearOverrun();
        end = bodyEnd;
        break;
      }
      default:
        if (code >= 0x80) {
          auto record = std::make_unique<swf::ActionUnknown>(owner, code);
          record->SetRawOperands(reader_.Slice(operands, end));
          add(std::move(record));
          reader_.Seek(end);
        } else {
          add(std::make_unique<swf::Action>(owner, code));
        }
        break;
    }

    if (checkOperands) {
      if (reader_.Overrun()) state.Unfaithful("a record's operands run past it");
      else if (reader_.Position() != end) state.Unfaithful("a record's operands are not used up");
      reader_.SetLimit(outerLimit);
    }
    reader_.ClearOverrun();
    reader_.Seek(end);
  }
}

void CSwfProcessor::ParsePush(swf::ActionPushData& push, size_t end, ActionParseState& state) {
  while (reader_.Position() < end && !reader_.Overrun()) {
    const uint8_t type = reader_.ReadU8();
    switch (type) {
      case 0: {
        std::string text = ReadActionString(state);
        OfferString(HookString, text, &state);
        push.AddString(text.c_str());
        break;
      }
      case 1: push.AddFloat32(reader_.ReadU32()); break;
      case 2: push.AddNull(); break;
      case 3: push.AddUndefined(); break;
      case 4: push.AddRegister(reader_.ReadU8()); break;
      case 5: {
        const uint8_t value = reader_.ReadU8();
        if (value > 1) state.Unfaithful("a pushed boolean is neither 0 nor 1");
        push.AddBoolean(value);
        break;
      }
      case 6: {
        const uint32_t high = reader_.ReadU32();
        const uint32_t low = reader_.ReadU32();
        push.AddDouble(low, high);
        break;
      }
      case 7: push.AddInteger(static_cast<int32_t>(reader_.ReadU32())); break;
      case 8: push.AddLookup(reader_.ReadU8()); break;
      case 9: push.AddLookup(reader_.ReadU16()); break;
      default: {
        const long left = static_cast<long>(end - reader_.Position());
        std::printf("\n    WARNING: unknown push data type #%d (0x%02X) -- skip %ld bytes\n",
                    static_cast<int8_t>(type), type, left);
        state.Unfaithful("a push value has an unknown type");
        reader_.Seek(end);
        return;
      }
    }
  }
}
