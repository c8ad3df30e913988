// DoABC tags: the string values of their ActionScript 3 byte code are offered to the host
// like the strings of older scripts, and a changed one is written back into the byte code.
#include <map>
#include <string>

#include "movie/AbcFile.h"
#include "movie/CSwfProcessor.h"
#include "platform/Encoding.h"
#include "swf/Diagnostics.h"
#include "swf/TagCode.h"
#include "swf/TagUnknown.h"

CSwfProcessor::TagResult CSwfProcessor::ProcessDoAbc(swf::TagBase* parent, TagRecord& record) {
  if (!HookString) return KeepInRun(parent, record);
  movie::ByteReader& body = record.body;
  // A DoABC tag names its byte code after its flags; the older form holds the code alone.
  if (record.code == swf::kTagDoABC) {
    body.ReadU32();  // flags
    body.ReadCString();
    if (body.Overrun()) return KeepInRun(parent, record);
  }
  const size_t codeStart = body.Position();
  const movie::AbcFile abc(body.ReadBytes(body.Remaining()));

  std::map<uint32_t, std::string> changes;
  for (const uint32_t index : abc.ValueStrings()) {
    const std::string_view stored = abc.String(index);
    // A host string has no zero byte and is well-formed text; anything else could not
    // come back unchanged, so it is not offered.
    if (stored.find('\0') != std::string_view::npos || !platform::IsValidUtf8(stored)) continue;
    std::string text(stored);
    if (OfferString(HookString, text) && text != stored) changes.emplace(index, std::move(text));
  }
  // A movie whose values nobody changed keeps its byte code as it was.
  if (changes.empty()) return KeepInRun(parent, record);

  const char* fault = nullptr;
  const auto rewritten = abc.Rewrite(changes, movie::AbcFile::Repoint::kWhenShared, &fault);
  if (!rewritten) {
    swf::Diagnose("WARNING: %s tag at offset %zu: %s; kept as it was, without its substitutions\n",
                  swf::TagName(record.code), record.start, fault);
    return KeepInRun(parent, record);
  }
  std::vector<uint8_t> bytes(body.Bytes().begin(), body.Bytes().begin() + codeStart);
  bytes.insert(bytes.end(), rewritten->begin(), rewritten->end());
  auto* tag = new swf::TagUnknown(parent);
  tag->SetTag(record.code, bytes, record.LongHeaderFor(bytes.size()));
  return TagResult::kRebuilt;
}
