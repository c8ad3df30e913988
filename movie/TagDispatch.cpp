// The tag walk's handlers for the items a host may personalise outside scripts: frame
// labels, the background colour, clip instance names; and the font and text-renderer
// information that text rebuilding needs later in the walk.
#include <algorithm>
#include <cstring>

#include "movie/CSwfProcessor.h"
#include "swf/SimpleTags.h"
#include "swf/TagCode.h"
#include "swf/TagFlags.h"
#include "swf/TagUnknown.h"

CSwfProcessor::TagResult CSwfProcessor::ProcessFrameLabel(swf::TagBase* parent,
                                                           TagRecord& tag) {
  movie::ByteReader& body = tag.body;
  const std::string_view stored = body.ReadCString();
  if (body.Overrun()) return KeepRaw(parent, tag);
  // The label and its zero fill a plain label's body; a named anchor has one byte more.
  const bool anchor = !body.AtEnd();
  if (anchor) body.ReadU8();  // the anchor flag
  const std::string read = (anchor ? "#" : "") + ModelString(stored);
  std::string value = read;
  if (OfferString(HookFrameLabel, value) && value != read) {
    new swf::TagFrameLabel(parent, value.c_str());
    return TagResult::kRebuilt;
  }
  return KeepRaw(parent, tag);
}

CSwfProcessor::TagResult CSwfProcessor::ProcessBackgroundColor(swf::TagBase* parent,
                                                                TagRecord& tag) {
  uint32_t color = tag.body.ReadColor(false);
  if (!tag.body.Overrun() && HookBackgroundColor && HookBackgroundColor(&color, hookContext)) {
    auto* rebuilt = new swf::TagSetBackgroundColor(parent);
    rebuilt->SetColor(static_cast<uint8_t>(color >> 16), static_cast<uint8_t>(color >> 8),
                      static_cast<uint8_t>(color), static_cast<uint8_t>(color >> 24));
    return TagResult::kRebuilt;
  }
  return KeepRaw(parent, tag);
}

CSwfProcessor::TagResult CSwfProcessor::ProcessPlaceObject(swf::TagBase* parent,
                                                            TagRecord& tag) {
  movie::ByteReader& body = tag.body;
  const bool place3 = tag.code == swf::kTagPlaceObject3;
  const uint8_t flags = body.ReadU8();
  uint8_t flags2 = 0;
  if (place3) flags2 = body.ReadU8();
  body.ReadU16();  // depth
  // PlaceObject3 may name an ActionScript class before the character id.
  if (place3 && (flags2 & swf::Place3Flag::kHasClassName)) body.ReadCString();
  if (flags & swf::PlaceFlag::kHasCharacter) body.ReadU16();
  if (flags & swf::PlaceFlag::kHasMatrix) body.ReadMatrix();
  if (flags & swf::PlaceFlag::kHasColorTransform) body.ReadColorTransform(true);
  if (flags & swf::PlaceFlag::kHasRatio) body.ReadU16();
  if (body.Overrun()) return KeepRaw(parent, tag);
  const bool hasName = (flags & swf::PlaceFlag::kHasName) != 0;
  const size_t nameStart = body.Position();
  std::string read;
  std::string name;
  if (hasName) {
    const std::string_view stored = body.ReadCString();
    if (body.Overrun()) return KeepRaw(parent, tag);
    read = name = ModelString(stored);
    OfferString(HookClipName, name);
  }
  if ((flags & swf::PlaceFlag::kHasClipActions) && ScriptsHooked() &&
      ParseClipEvents(parent, tag, flags, flags2, nameStart, hasName ? &name : nullptr)) {
    return TagResult::kRebuilt;
  }
  if (!hasName || name == read) return KeepRaw(parent, tag);
  // The tag stays as it was with the new name written in place of the old one at save, in
  // the form of the saved movie's version; what follows the name is unchanged, so it counts
  // as kept.
  auto* spliced = new swf::TagSpliced(parent);
  spliced->SetTag(tag.code, body.Bytes(), tag.longForm);
  spliced->SetSplice(nameStart, name.c_str());
  return TagResult::kKept;
}

CSwfProcessor::TagResult CSwfProcessor::ProcessFontInfo(swf::TagBase* parent, TagRecord& tag) {
  movie::ByteReader& body = tag.body;
  auto record = std::make_unique<FontInfoRecord>();
  record->fontId = body.ReadU16();
  const uint8_t nameLength = body.ReadU8();
  const auto name = body.ReadBytes(nameLength);
  std::memcpy(record->name, name.data(), std::min<size_t>(name.size(), 255));
  const uint8_t flags = body.ReadU8();
  record->bold = (flags & swf::FontInfoFlag::kBold) != 0;
  record->italic = (flags & swf::FontInfoFlag::kItalic) != 0;
  const bool wide = (flags & swf::FontInfoFlag::kWideCodes) != 0;
  if (tag.code == swf::kTagDefineFontInfo2) body.ReadU8();  // language
  if (!body.Overrun()) {
    while (body.Remaining() >= (wide ? 2u : 1u)) {
      record->codes.push_back(wide ? body.ReadU16() : body.ReadU8());
    }
    record->glyphCount = static_cast<int32_t>(record->codes.size());
    const auto key = static_cast<uint32_t>(record->fontId);
    FontInfoTable.Set(key, std::move(record));  // the latest for its id, one per id
  }
  return KeepFontRecord(parent, tag);
}

CSwfProcessor::TagResult CSwfProcessor::ProcessFont2(swf::TagBase* parent, TagRecord& tag) {
  movie::ByteReader& body = tag.body;
  auto record = std::make_unique<FontInfoRecord>();
  record->fontId = body.ReadU16();
  const uint8_t flags = body.ReadU8();
  record->bold = (flags & swf::Font2Flag::kBold) != 0;
  record->italic = (flags & swf::Font2Flag::kItalic) != 0;
  const bool wideCodes = (flags & swf::Font2Flag::kWideCodes) != 0;
  const bool wideOffsets = (flags & swf::Font2Flag::kWideOffsets) != 0;
  body.ReadU8();  // language
  const uint8_t nameLength = body.ReadU8();
  const auto name = body.ReadBytes(nameLength);
  std::memcpy(record->name, name.data(), std::min<size_t>(name.size(), 255));
  const uint16_t glyphs = body.ReadU16();
  bool complete = !body.Overrun();
  if (complete && glyphs > 0) {
    const size_t table = body.Position();
    body.Skip(size_t{glyphs} * (wideOffsets ? 4 : 2));
    const uint32_t codeTable = wideOffsets ? body.ReadU32() : body.ReadU16();
    // The code table's offset counts from the offset table; one past the body is damage.
    const bool inside = codeTable <= body.Size() - table;
    body.Seek(inside ? table + codeTable : body.Size());
    for (unsigned i = 0; i < glyphs && !body.Overrun(); ++i) {
      record->codes.push_back(wideCodes ? body.ReadU16() : body.ReadU8());
    }
    complete = !body.Overrun() && inside;
  }
  if (complete) {
    record->glyphCount = static_cast<int32_t>(record->codes.size());
    const auto key = static_cast<uint32_t>(record->fontId);
    FontInfoTable.Set(key, std::move(record));  // the latest for its id, one per id
  }
  return KeepFontRecord(parent, tag);
}

CSwfProcessor::TagResult CSwfProcessor::ProcessCSMTextSettings(swf::TagBase* parent,
                                                                TagRecord& tag) {
  movie::ByteReader& body = tag.body;
  const uint16_t textId = body.ReadU16();
  uint8_t flags = body.ReadU8();
  const uint32_t thickness = body.ReadU32();
  const uint32_t sharpness = body.ReadU32();
  const uint8_t reserved = body.ReadU8();
  const bool exact = !body.Overrun() && body.AtEnd();
  const uint8_t* rewritten = RewrittenTextIds.Find(textId);
  // Only glyphs of a system face lose what the advanced renderer was tuned for; a text
  // drawn with the movie's own glyphs keeps it.
  const bool systemGlyphs = rewritten && *rewritten == kRebuiltWithSystemGlyphs;
  // A record of another size, or with its reserved byte set, is kept as it was unless the
  // renderer bits must change.
  if (!systemGlyphs && (!exact || reserved != 0 || tag.longForm)) return KeepRaw(parent, tag);
  if (systemGlyphs) flags &= static_cast<uint8_t>(~swf::CSMTextFlag::kUseFlashType);
  new swf::TagCSMTextSettings(parent, textId, flags, thickness, sharpness);
  return TagResult::kRebuilt;
}
