/*
 * Rebuilds a tag body from parts kept in file order: raw byte runs, strings, clip-event flags and
 * scripts, each script owning its TagDoAction. Save writes every part into a separate body,
 * recomputing each script's size field from the bytes that follow it and its serialized actions.
 * It then writes a header sized to that body.
 */
#include "swf/TagScripted.h"

#include <algorithm>

#include "swf/Action.h"

namespace swf {

TagScripted::TagScripted(TagBase* parent, int code, bool longHeader)
    : TagBase("scripted", parent), code_(code), longHeader_(longHeader) {}

TagScripted::~TagScripted() = default;

void TagScripted::AddBytes(std::span<const uint8_t> bytes) {
  if (bytes.empty()) return;
  // Consecutive byte runs merge into one part, so repeated AddBytes calls between other parts add
  // no extra entries.
  if (!parts_.empty() && parts_.back().kind == Part::Kind::kBytes) {
    parts_.back().bytes.insert(parts_.back().bytes.end(), bytes.begin(), bytes.end());
    return;
  }
  parts_.push_back({Part::Kind::kBytes, {bytes.begin(), bytes.end()}, {}, {}, false, nullptr});
}

void TagScripted::AddString(const std::string& text) {
  parts_.push_back({Part::Kind::kString, {}, text, {}, false, nullptr});
}

void TagScripted::AddEventFlags(std::span<const uint8_t> flags) {
  parts_.push_back({Part::Kind::kEventFlags, {flags.begin(), flags.end()}, {}, {}, false, nullptr});
}

TagDoAction& TagScripted::AddScript(SizeField size, std::span<const uint8_t> afterSize,
                                    bool last) {
  // Not linked into the tree: the script is written as part of this tag only.
  auto script = std::make_unique<TagDoAction>(nullptr);
  script->SetReadFromMovie();
  TagDoAction& stored = *script;
  parts_.push_back({Part::Kind::kScript, {afterSize.begin(), afterSize.end()}, {}, size, last,
                    std::move(script)});
  return stored;
}

size_t TagScripted::ScriptCount() const {
  return static_cast<size_t>(std::count_if(parts_.begin(), parts_.end(), [](const Part& part) {
    return part.kind == Part::Kind::kScript;
  }));
}

int TagScripted::Save(Data& data) {
  Data body;
  const bool wideEvents = Version() >= 6;
  for (Part& part : parts_) {
    switch (part.kind) {
      case Part::Kind::kBytes:
        body.AppendBytes(part.bytes.data(), part.bytes.size());
        break;
      case Part::Kind::kString:
        body.AppendCString(part.text.c_str());
        break;
      case Part::Kind::kEventFlags:
        body.AppendBytes(part.bytes.data(), part.bytes.size());
        // Two-byte flags read from an older movie gain two zero bytes when the movie is saved at
        // version 6 or later.
        if (wideEvents && part.bytes.size() == 2) body.AppendU16(0);
        break;
      case Part::Kind::kScript: {
        Data script;
        SaveActionList(part.script->Actions(), script);
        const uint64_t measured = uint64_t{part.bytes.size()} + script.ByteSize();
        if (part.size == SizeField::kCondition) {
          // Example: a 2-byte condition and 10 bytes of actions measure 12, so the field holds 14
          // and reaches from itself to the next record; the last record holds 0 instead.
          const uint64_t size = part.last ? 0 : measured + 2;  // with the size field
          // Returning here leaves data untouched, since only body has been written so far.
          if (size > 0xFFFF) return 1;
          body.AppendU16(static_cast<uint16_t>(size));
        } else if (part.size == SizeField::kClipEvent) {
          if (measured > UINT32_MAX) return 1;
          body.AppendU32(static_cast<uint32_t>(measured));
        }
        body.AppendBytes(part.bytes.data(), part.bytes.size());
        body.AppendData(script);
        break;
      }
    }
  }
  WriteTagHeader(data, code_, body.ByteSize(), longHeader_);
  data.AppendData(body);
  return 0;
}

}  // namespace swf
