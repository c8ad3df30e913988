// Action byte code of DoAction and DoInitAction tags, parsed into records while every
// replaceable string is offered to the host.
#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>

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
#include "swf/TagCode.h"
#include "swf/TagDoAction.h"
#include "swf/TagFlags.h"
#include "swf/TagScripted.h"
#include "swf/Vectors.h"

namespace {

using movie::ActionParseState;
using movie::ByteReader;
using Push = swf::ActionPushData;

// Real scripts nest a few levels; a hostile stream could nest until the stack runs out.
constexpr int kMaxActionDepth = 64;

// Labels are named by their offset in the movie, so that a branch target computed inside
// any record finds the label of the record it lands on.
std::string LabelAt(size_t offset) { return "L" + std::to_string(offset); }
size_t OffsetOf(const ByteReader& reader) { return reader.Base() + reader.Position(); }

}  // namespace

std::string CSwfProcessor::ModelString(std::string_view bytes) const {
  // Movies before version 6 hold strings in the authoring machine's code page; the model
  // holds UTF-8 and writes them back in the saved movie's form.
  if (version < 6) {
    for (const char c : bytes) {
      if (static_cast<uint8_t>(c) >= 0x80) return platform::Cp1252ToUtf8(bytes);
    }
  }
  return std::string(bytes);
}

bool CSwfProcessor::OfferString(HookStringFn hook, std::string& text, ActionParseState* state) {
  if (!hook) return false;
  CString value(text);
  if (!hook(value, hookContext)) return false;
  if (state) state->hostAnswered = true;
  if (text != value.c_str()) {
    if (state) state->hostChanged = true;
    text = value.c_str();
  }
  return true;
}

// Reads the records of one DoAction or DoInitAction tag, each through a reader over
// exactly its bytes, with one function per record kind that has operands.
class CSwfProcessor::ActionParser {
 public:
  // Appends a record to a list and returns it as stored.
  using Add = std::function<swf::Action*(std::unique_ptr<swf::Action>)>;
  enum class ListKind { kTag, kBody };

  // `owner` is the timeline the records belong to.
  ActionParser(CSwfProcessor& processor, swf::TagBase* owner, ActionParseState& state)
      : processor_(processor), owner_(owner), state_(state) {}

  // The records of `reader` into `list`, each after a label naming its offset: a tag's
  // list ends at its End record, a body at the end of `reader`.
  void ParseActions(ByteReader& reader, const swf::Vectors& list, const Add& add,
                    ListKind kind, int depth);

 private:
  // A record whose body of records follows its operands.
  struct Block {
    std::unique_ptr<swf::ActionContainer> record;
    size_t bodySize = 0;
    swf::ActionTry* tryRecord = nullptr;  // the try record, whose blocks need labels
  };

  std::unique_ptr<swf::Action> ReadRecord(ByteReader& record, uint8_t code,
                                          const swf::Vectors& list);
  std::unique_ptr<swf::Action> ReadGetUrl(ByteReader& record);
  std::unique_ptr<swf::Action> ReadConstantPool(ByteReader& record);
  std::unique_ptr<swf::Action> ReadSetTarget(ByteReader& record);
  std::unique_ptr<swf::Action> ReadGoToLabel(ByteReader& record);
  std::unique_ptr<swf::Action> ReadPush(ByteReader& record);
  std::unique_ptr<swf::Action> ReadBranch(ByteReader& record, uint8_t code,
                                          const swf::Vectors& list);
  Block ReadFunction(ByteReader& record);
  Block ReadFunction2(ByteReader& record);
  Block ReadWith(ByteReader& record);
  Block ReadTry(ByteReader& record);
  // Adds the block record and parses its body, which follows the record in `reader`.
  void ParseBlock(ByteReader& reader, ByteReader& record, uint8_t code, const Add& add,
                  int depth);
  // A string of the record, as the model keeps it (converted from Windows-1252 for movies
  // below version 6). The parse is unfaithful when the record ends before its terminator.
  std::string ReadString(ByteReader& record);
  bool Offer(HookStringFn hook, std::string& text) {
    return processor_.OfferString(hook, text, &state_);
  }

  CSwfProcessor& processor_;
  swf::TagBase* owner_;
  ActionParseState& state_;
};

void CSwfProcessor::ActionParser::ParseActions(ByteReader& reader, const swf::Vectors& list,
                                               const Add& add, ListKind kind, int depth) {
  for (;;) {
    add(std::make_unique<swf::ActionLabel>(owner_, LabelAt(OffsetOf(reader)).c_str()));
    if (reader.AtEnd()) {
      // A body ends with its bytes; a tag's list should have ended with an End record.
      if (kind == ListKind::kTag) state_.Unfaithful("the byte code has no End record");
      return;
    }
    const uint8_t code = reader.ReadU8();
    if (code == swf::kActionEnd) return;
    const uint16_t length = code >= swf::kActionFirstWithLength ? reader.ReadU16() : 0;
    if (reader.Overrun()) {
      state_.Unfaithful("the tag ends inside a record header");
      return;
    }
    if (length > reader.Remaining()) state_.Unfaithful("a record runs past its tag");
    ByteReader record = reader.Sub(std::min<size_t>(length, reader.Remaining()));
    switch (code) {
      case swf::kActionDefineFunction:
      case swf::kActionDefineFunction2:
      case swf::kActionWith:
      case swf::kActionTry:
        ParseBlock(reader, record, code, add, depth);
        break;
      default:
        add(ReadRecord(record, code, list));
        if (record.Overrun()) state_.Unfaithful("a record's operands run past it");
        else if (!record.AtEnd()) state_.Unfaithful("a record's operands are not used up");
        break;
    }
  }
}

std::unique_ptr<swf::Action> CSwfProcessor::ActionParser::ReadRecord(ByteReader& record,
                                                                     uint8_t code,
                                                                     const swf::Vectors& list) {
  switch (code) {
    case swf::kActionGetURL: return ReadGetUrl(record);
    case swf::kActionConstantPool: return ReadConstantPool(record);
    case swf::kActionSetTarget: return ReadSetTarget(record);
    case swf::kActionGoToLabel: return ReadGoToLabel(record);
    case swf::kActionPush: return ReadPush(record);
    case swf::kActionJump:
    case swf::kActionIf:
      return ReadBranch(record, code, list);
    default:
      if (code < swf::kActionFirstWithLength) return std::make_unique<swf::Action>(owner_, code);
      auto unknown = std::make_unique<swf::ActionUnknown>(owner_, code);
      unknown->SetRawOperands(record.ReadBytes(record.Remaining()));
      return unknown;
  }
}

std::string CSwfProcessor::ActionParser::ReadString(ByteReader& record) {
  // After an earlier read of the record ran out, which the record's check reports, a
  // string reads as empty.
  if (record.Overrun()) return {};
  const std::string_view bytes = record.ReadCString();
  if (record.Overrun()) state_.Unfaithful("a string runs past its record");
  return processor_.ModelString(bytes);
}

std::unique_ptr<swf::Action> CSwfProcessor::ActionParser::ReadGetUrl(ByteReader& record) {
  std::string url = ReadString(record);
  std::string target = ReadString(record);
  if (processor_.HookGetUrl) {
    CString targetValue(target);
    CString urlValue(url);
    if (processor_.HookGetUrl(targetValue, urlValue, processor_.hookContext)) {
      state_.hostAnswered = true;
      if (target != targetValue.c_str() || url != urlValue.c_str()) state_.hostChanged = true;
      target = targetValue.c_str();
      url = urlValue.c_str();
    }
  }
  auto action = std::make_unique<swf::ActionURL>(owner_);
  action->SetURL(url.c_str(), target.c_str());
  return action;
}

std::unique_ptr<swf::Action> CSwfProcessor::ActionParser::ReadConstantPool(ByteReader& record) {
  auto action = std::make_unique<swf::ActionDictionary>(owner_);
  const uint16_t count = record.ReadU16();
  for (unsigned i = 0; i < count && !record.Overrun(); ++i) {
    std::string text = ReadString(record);
    Offer(processor_.HookString, text);
    action->AddPoolString(text.c_str());
  }
  return action;
}

std::unique_ptr<swf::Action> CSwfProcessor::ActionParser::ReadSetTarget(ByteReader& record) {
  std::string target = ReadString(record);
  Offer(processor_.HookSetTarget, target);
  auto action = std::make_unique<swf::ActionSetTarget>(owner_);
  action->SetTarget(target.c_str());
  return action;
}

std::unique_ptr<swf::Action> CSwfProcessor::ActionParser::ReadGoToLabel(ByteReader& record) {
  std::string label = ReadString(record);
  Offer(processor_.HookGotoFrame, label);
  auto action = std::make_unique<swf::ActionGoto>(owner_);
  action->SetLabel(label.c_str());
  return action;
}

std::unique_ptr<swf::Action> CSwfProcessor::ActionParser::ReadPush(ByteReader& record) {
  auto push = std::make_unique<swf::ActionPushData>(owner_);
  while (!record.AtEnd() && !record.Overrun()) {
    const uint8_t type = record.ReadU8();
    switch (type) {
      case Push::kString: {
        std::string text = ReadString(record);
        Offer(processor_.HookString, text);
        push->AddString(text.c_str());
        break;
      }
      case Push::kFloat: push->AddFloat32(record.ReadU32()); break;
      case Push::kNull: push->AddNull(); break;
      case Push::kUndefined: push->AddUndefined(); break;
      case Push::kRegister: push->AddRegister(record.ReadU8()); break;
      case Push::kBoolean: {
        const uint8_t value = record.ReadU8();
        if (value > 1) state_.Unfaithful("a pushed boolean is neither 0 nor 1");
        push->AddBoolean(value);
        break;
      }
      case Push::kDouble: {
        const uint32_t high = record.ReadU32();
        const uint32_t low = record.ReadU32();
        push->AddDouble(low, high);
        break;
      }
      case Push::kInteger: push->AddInteger(static_cast<int32_t>(record.ReadU32())); break;
      case Push::kLookup8: push->AddLookup(record.ReadU8()); break;
      case Push::kLookup16: push->AddLookup(record.ReadU16()); break;
      default: {
        const long left = static_cast<long>(record.Remaining());
        std::printf("\n    WARNING: unknown push data type #%d (0x%02X) -- skip %ld bytes\n",
                    static_cast<int8_t>(type), type, left);
        state_.Unfaithful("a push value has an unknown type");
        record.Skip(record.Remaining());
        return push;
      }
    }
  }
  return push;
}

std::unique_ptr<swf::Action> CSwfProcessor::ActionParser::ReadBranch(ByteReader& record,
                                                                     uint8_t code,
                                                                     const swf::Vectors& list) {
  const auto offset = static_cast<int16_t>(record.ReadU16());
  // The distance counts from the end of the operand, wherever the record ends.
  const auto target = static_cast<int64_t>(OffsetOf(record)) + offset;
  std::string label = LabelAt(static_cast<size_t>(std::max<int64_t>(target, 0)));
  auto action = std::make_unique<swf::ActionBranch>(owner_, code, label.c_str());
  if (target < 0) state_.Unfaithful("a jump leaves the movie");
  state_.requiredLabels.emplace_back(&list, std::move(label));
  return action;
}

CSwfProcessor::ActionParser::Block CSwfProcessor::ActionParser::ReadFunction(
    ByteReader& record) {
  auto function = std::make_unique<swf::ActionFunction>(owner_);
  std::string name = ReadString(record);
  Offer(processor_.HookFunctionName, name);
  function->SetName(name.c_str());
  const uint16_t count = record.ReadU16();
  for (unsigned i = 0; i < count && !record.Overrun(); ++i) {
    std::string parameter = ReadString(record);
    Offer(processor_.HookParameterName, parameter);
    function->AddParameter(parameter.c_str());
  }
  const uint16_t bodySize = record.ReadU16();
  return {std::move(function), bodySize};
}

CSwfProcessor::ActionParser::Block CSwfProcessor::ActionParser::ReadFunction2(
    ByteReader& record) {
  auto function = std::make_unique<swf::ActionFunction2>(owner_);
  std::string name = ReadString(record);
  Offer(processor_.HookFunctionName, name);
  function->SetName(name.c_str());
  const uint16_t count = record.ReadU16();
  function->SetRegisterCount(record.ReadU8());
  function->SetFlags(record.ReadU16());
  for (unsigned i = 0; i < count && !record.Overrun(); ++i) {
    const uint8_t reg = record.ReadU8();
    std::string parameter = ReadString(record);
    Offer(processor_.HookParameterName, parameter);
    function->AddParameter(reg, parameter.c_str());
  }
  const uint16_t bodySize = record.ReadU16();
  return {std::move(function), bodySize};
}

CSwfProcessor::ActionParser::Block CSwfProcessor::ActionParser::ReadWith(ByteReader& record) {
  const uint16_t bodySize = record.ReadU16();
  return {std::make_unique<swf::ActionWith>(owner_), bodySize};
}

CSwfProcessor::ActionParser::Block CSwfProcessor::ActionParser::ReadTry(ByteReader& record) {
  auto action = std::make_unique<swf::ActionTry>(owner_);
  const uint8_t flags = record.ReadU8();
  action->SetCatchInRegister((flags & swf::ActionTry::kCatchInRegister) != 0);
  action->SetFinally((flags & swf::ActionTry::kHasFinally) != 0);
  action->SetCatch((flags & swf::ActionTry::kHasCatch) != 0);
  action->SetTrySize(record.ReadU16());
  action->SetCatchSize(record.ReadU16());
  action->SetFinallySize(record.ReadU16());
  if (action->CatchInRegister()) {
    action->SetCatchRegister(record.ReadU8());
  } else {
    action->SetCatchName(ReadString(record).c_str());
  }
  const size_t bodySize =
      size_t{action->TrySize()} + action->CatchSize() + action->FinallySize();
  swf::ActionTry* tryRecord = action.get();
  return {std::move(action), bodySize, tryRecord};
}

void CSwfProcessor::ActionParser::ParseBlock(ByteReader& reader, ByteReader& record,
                                             uint8_t code, const Add& add, int depth) {
  Block block;
  switch (code) {
    case swf::kActionDefineFunction: block = ReadFunction(record); break;
    case swf::kActionDefineFunction2: block = ReadFunction2(record); break;
    case swf::kActionWith: block = ReadWith(record); break;
    default: block = ReadTry(record); break;
  }
  if (record.Overrun()) state_.Unfaithful("a record's operands run past it");
  if (!record.AtEnd()) state_.Unfaithful("a record's operands are not used up");

  // The body starts where the operands stopped reading: operand bytes left over are read
  // again as the body's first bytes, as the parse has always taken them.
  reader.Seek(reader.Position() - record.Remaining());
  if (block.bodySize > reader.Remaining()) state_.Unfaithful("a body runs past its tag");
  ByteReader body = reader.Sub(std::min(block.bodySize, reader.Remaining()));
  std::string catchLabel;
  std::string finallyLabel;
  if (swf::ActionTry* t = block.tryRecord) {
    catchLabel = LabelAt(body.Base() + t->TrySize());
    finallyLabel = LabelAt(body.Base() + t->TrySize() + t->CatchSize());
    t->SetBlockLabels(catchLabel.c_str(), finallyLabel.c_str());
  }
  swf::ActionContainer* container = block.record.get();
  add(std::move(block.record));
  if (depth + 1 >= kMaxActionDepth) {
    // The body is left unread; the tag goes back as it was.
    state_.rewritable = false;
    state_.Unfaithful("scripts nest too deeply");
    return;
  }
  const swf::Vectors& list = container->Body();
  auto addToBody = [container](std::unique_ptr<swf::Action> action) {
    return container->AddAction(std::move(action));
  };
  ParseActions(body, list, addToBody, ListKind::kBody, depth + 1);
  if (!body.AtEnd()) state_.Unfaithful("a body's last record runs past it");
  if (block.tryRecord) {
    state_.requiredLabels.emplace_back(&list, catchLabel);
    state_.requiredLabels.emplace_back(&list, finallyLabel);
  }
}

bool CSwfProcessor::ScriptsHooked() const {
  return HookGetUrl || HookGotoFrame || HookSetTarget || HookString || HookFunctionName ||
         HookParameterName;
}

void CSwfProcessor::ParseScript(swf::TagBase* parent, ByteReader code, swf::TagDoAction& script,
                                ActionParseState& state) {
  auto add = [&script](std::unique_ptr<swf::Action> action) {
    return script.AddAction(std::move(action));
  };
  ActionParser(*this, parent, state)
      .ParseActions(code, script.Actions(), add, ActionParser::ListKind::kTag, 0);
  if (!code.AtEnd()) state.Unfaithful("bytes follow the End record");
  if (code.Overrun()) state.Unfaithful("the tag ends inside a record");
}

namespace {

// A tag whose script containers do not parse stays as it was; a change the host made to a
// script read before the damage is lost, and said so.
void WarnLost(const ActionParseState& state, int code, size_t start, const char* why) {
  if (!state.hostChanged) return;
  swf::Diagnose("WARNING: %s tag at offset %zu: %s; kept as it was, without its substitutions\n",
               swf::TagName(code), start, why);
}

}  // namespace

bool CSwfProcessor::UseParsedScripts(ActionParseState& state, const TagRecord& record) {
  // One index per list: a script may hold thousands of branches.
  std::unordered_map<const swf::Vectors*, swf::ActionLabelIndex> indexes;
  for (const auto& [list, label] : state.requiredLabels) {
    const auto& index = indexes.try_emplace(list, *list).first->second;
    if (!index.Find(label.c_str())) {
      state.Unfaithful("a jump or block boundary does not land on a record");
      break;
    }
  }
  if (state.faithful && state.rewritable) return state.hostAnswered;
  const char* name = swf::TagName(record.code);
  if (state.rewritable && state.hostChanged) {
    swf::Diagnose("WARNING: %s tag at offset %zu: %s; rewritten with the substituted strings\n",
                 name, record.start, state.reason.c_str());
    return true;
  }
  if (state.hostChanged) {
    swf::Diagnose("WARNING: %s tag at offset %zu: %s; kept as it was, without its substitutions\n",
                 name, record.start, state.reason.c_str());
  }
  return false;
}

CSwfProcessor::TagResult CSwfProcessor::ProcessDoAction(swf::TagBase* parent, TagRecord& record) {
  // With no script hook to call, parsing could change nothing: the tag goes back as it is,
  // which also spares the cost of building its records.
  if (!ScriptsHooked()) return KeepRaw(parent, record);
  movie::ByteReader& body = record.body;
  auto* tag = new swf::TagDoAction(parent);
  tag->SetReadFromMovie();
  tag->SetLongHeader(record.LongHeaderFor(body.Size()));
  if (record.code == swf::kTagDoInitAction) tag->SetSpriteId(body.ReadU16());

  ActionParseState state;
  ParseScript(parent, body.Sub(body.Remaining()), *tag, state);
  if (UseParsedScripts(state, record)) return TagResult::kRebuilt;
  // Nothing the host asked for is lost: the tag goes back byte for byte.
  delete tag;
  return KeepRaw(parent, record);
}

CSwfProcessor::TagResult CSwfProcessor::ProcessButton(swf::TagBase* parent, TagRecord& record) {
  if (!ScriptsHooked()) return KeepRaw(parent, record);
  ByteReader& body = record.body;
  std::unique_ptr<swf::TagScripted> tag(new swf::TagScripted(parent, record.code, record.longForm));
  ActionParseState state;
  body.ReadU16();  // id
  if (record.code == swf::kTagDefineButton) {
    // Button records up to their zero end byte; a DefineButton's have no colour transform
    // and, from a movie that follows the format, no filters or blend mode.
    for (;;) {
      const uint8_t flags = body.ReadU8();
      if (flags == 0 || body.Overrun()) break;
      if (flags & 0b0011'0000) return KeepRaw(parent, record);
      body.ReadU16();  // character
      body.ReadU16();  // depth
      body.ReadMatrix();
    }
    if (body.Overrun()) return KeepRaw(parent, record);
    tag->AddBytes(body.Slice(0, body.Position()));
    ParseScript(parent, body.Sub(body.Remaining()),
                tag->AddScript(swf::TagScripted::SizeField::kNone, {}), state);
  } else {
    body.ReadU8();  // track as menu
    const size_t offsetAt = body.Position();
    const uint16_t offset = body.ReadU16();
    // The offset counts from its own field to the first condition record.
    if (offset == 0 || body.Overrun() || offsetAt + offset > body.Size()) {
      return KeepRaw(parent, record);
    }
    tag->AddBytes(body.Slice(0, offsetAt + offset));
    body.Seek(offsetAt + offset);
    while (!body.AtEnd()) {
      const uint16_t size = body.ReadU16();
      const auto conditions = body.ReadBytes(2);
      const bool last = size == 0;
      if (body.Overrun() || (!last && (size < 4 || size - 4u > body.Remaining()))) {
        WarnLost(state, record.code, record.start, "a condition record runs past the tag");
        return KeepRaw(parent, record);
      }
      const ByteReader code = body.Sub(last ? body.Remaining() : size - 4u);
      ParseScript(parent, code,
                  tag->AddScript(swf::TagScripted::SizeField::kCondition, conditions, last),
                  state);
      if (last) break;
    }
  }
  if (!UseParsedScripts(state, record)) return KeepRaw(parent, record);
  tag.release();  // linked into the tree
  return TagResult::kRebuilt;
}

namespace {

// Skips a PlaceObject3's filter list; false when a filter is of no known kind.
bool SkipFilters(ByteReader& body) {
  const uint8_t count = body.ReadU8();
  for (unsigned i = 0; i < count && !body.Overrun(); ++i) {
    switch (body.ReadU8()) {
      case 0: body.Skip(23); break;  // drop shadow
      case 1: body.Skip(9); break;   // blur
      case 2: body.Skip(15); break;  // glow
      case 3: body.Skip(27); break;  // bevel
      case 4:                        // gradient glow
      case 7: {                      // gradient bevel
        const uint8_t colors = body.ReadU8();
        body.Skip(5u * colors + 19);
        break;
      }
      case 5: {  // convolution
        const uint8_t x = body.ReadU8();
        const uint8_t y = body.ReadU8();
        body.Skip(8 + 4u * x * y + 5);
        break;
      }
      case 6: body.Skip(80); break;  // colour matrix
      default: return false;
    }
  }
  return !body.Overrun();
}

}  // namespace

swf::TagScripted* CSwfProcessor::ParseClipEvents(swf::TagBase* parent, TagRecord& record,
                                                 uint8_t flags, uint8_t flags2,
                                                 size_t nameStart, const std::string* name) {
  ByteReader& body = record.body;
  std::unique_ptr<swf::TagScripted> tag(new swf::TagScripted(parent, record.code, record.longForm));
  if (name) {
    tag->AddBytes(body.Slice(0, nameStart));
    tag->AddString(*name);
  }
  const size_t keptFrom = name ? body.Position() : 0;
  if (flags & swf::PlaceFlag::kHasClipDepth) body.ReadU16();
  if (record.code == swf::kTagPlaceObject3) {
    if ((flags2 & swf::Place3Flag::kHasFilterList) && !SkipFilters(body)) return nullptr;
    if (flags2 & swf::Place3Flag::kHasBlendMode) body.ReadU8();
    if (flags2 & swf::Place3Flag::kHasCacheAsBitmap) body.ReadU8();
    if (flags2 & swf::Place3Flag::kHasVisible) body.ReadU8();
    if (flags2 & swf::Place3Flag::kOpaqueBackground) body.ReadU32();
  }
  body.ReadU16();  // reserved
  if (body.Overrun()) return nullptr;
  tag->AddBytes(body.Slice(keptFrom, body.Position()));
  // Event flags take 16 bits below version 6 and 32 from 6 on.
  const size_t width = version >= 6 ? 4 : 2;
  tag->AddEventFlags(body.ReadBytes(width));  // every event the clip handles
  ActionParseState state;
  for (;;) {
    const auto events = body.ReadBytes(width);
    const bool end = std::all_of(events.begin(), events.end(), [](uint8_t b) { return b == 0; });
    const uint32_t size = end ? 0 : body.ReadU32();
    if (body.Overrun() || size > body.Remaining()) {
      WarnLost(state, record.code, record.start, "a clip event runs past the tag");
      return nullptr;
    }
    tag->AddEventFlags(events);
    if (end) break;
    ByteReader event = body.Sub(size);
    // A key-press event names its key in one byte before the script.
    constexpr uint8_t kKeyPress = 0b0000'0010;  // in the third byte of the flags
    const bool keyPress = width == 4 && (events[2] & kKeyPress);
    const auto key = keyPress ? event.ReadBytes(1) : std::span<const uint8_t>{};
    ParseScript(parent, event.Sub(event.Remaining()),
                tag->AddScript(swf::TagScripted::SizeField::kClipEvent, key), state);
  }
  tag->AddBytes(body.ReadBytes(body.Remaining()));
  if (!UseParsedScripts(state, record)) return nullptr;
  return tag.release();
}

