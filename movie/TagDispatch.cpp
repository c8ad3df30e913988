// The tag walk's handlers for the items a host may personalise outside scripts: frame
// labels, the background colour, clip instance names; and the font and text-renderer
// information that text rebuilding needs later in the walk.
#include <algorithm>
#include <cstring>

#include "movie/CSwfProcessor.h"
#include "swf/SimpleTags.h"
#include "swf/TagUnknown.h"

void CSwfProcessor::ProcessFrameLabel(swf::TagBase* parent) {
  const size_t outer = reader_.SetLimit(tagEnd_);
  const std::string_view stored = reader_.ReadCString();
  const bool terminated = !reader_.Overrun();
  // The label and its zero fill a plain label's body; a named anchor has one byte more.
  const bool anchor = terminated && reader_.Position() < tagEnd_;
  reader_.SetLimit(outer);
  reader_.ClearOverrun();
  if (!terminated) {
    KeepRaw(parent);
    return;
  }
  const std::string read = (anchor ? "#" : "") + ModelString(stored);
  std::string value = read;
  const bool substitute = OfferString(HookFrameLabel, value);
  // A label of an old movie converted to UTF-8 is rewritten even when the host kept it.
  const bool converted = ModelString(stored) != stored;
  if ((substitute && value != read) || converted) {
    new swf::TagFrameLabel(parent, value.c_str());
    return;
  }
  KeepRaw(parent);
}

void CSwfProcessor::ProcessBackgroundColor(swf::TagBase* parent) {
  const size_t outer = reader_.SetLimit(tagEnd_);
  uint32_t color = reader_.ReadColor(false);
  const bool complete = !reader_.Overrun();
  reader_.SetLimit(outer);
  reader_.ClearOverrun();
  if (complete && HookBackgroundColor && HookBackgroundColor(&color, hookContext)) {
    auto* tag = new swf::TagSetBackgroundColor(parent);
    tag->SetColor(static_cast<uint8_t>(color >> 16), static_cast<uint8_t>(color >> 8),
                  static_cast<uint8_t>(color), static_cast<uint8_t>(color >> 24));
    return;
  }
  KeepRaw(parent);
}

void CSwfProcessor::ProcessPlaceObject(swf::TagBase* parent, int code) {
  const size_t outer = reader_.SetLimit(tagEnd_);
  const uint8_t flags = reader_.ReadU8();
  uint8_t flags2 = 0;
  if (code == 70) flags2 = reader_.ReadU8();
  reader_.ReadU16();  // depth
  // PlaceObject3 may name an ActionScript class before the character id.
  if (code == 70 && (flags2 & 0x08)) reader_.ReadCString();
  if (flags & 0x02) reader_.ReadU16();
  if (flags & 0x04) reader_.ReadMatrix();
  if (flags & 0x08) reader_.ReadColorTransform(true);
  if (flags & 0x10) reader_.ReadU16();
  std::string_view stored;
  size_t nameStart = 0;
  size_t nameEnd = 0;
  if (flags & 0x20) {
    nameStart = reader_.Position();
    stored = reader_.ReadCString();
    nameEnd = reader_.Position();
  }
  const bool complete = !reader_.Overrun();
  reader_.SetLimit(outer);
  reader_.ClearOverrun();
  if (!(flags & 0x20) || !complete) {
    KeepRaw(parent);
    return;
  }

  std::string name = ModelString(stored);
  const bool converted = name != stored;
  const bool substitute = OfferString(HookClipName, name);
  if (!substitute && !converted) {
    KeepRaw(parent);
    return;
  }
  // The tag stays raw with the new name spliced in; what follows the name is unchanged.
  const auto before = reader_.Slice(tagBodyStart_, nameStart);
  const auto after = reader_.Slice(nameEnd, tagEnd_);
  std::vector<uint8_t> body(before.begin(), before.end());
  body.insert(body.end(), name.begin(), name.end());
  body.push_back(0);
  body.insert(body.end(), after.begin(), after.end());
  auto* tag = new swf::TagUnknown(parent);
  tag->SetTag(code, body, tagLongForm_ && body.size() < 63);
}

void CSwfProcessor::ProcessFontInfo(int code) {
  const size_t outer = reader_.SetLimit(tagEnd_);
  auto record = std::make_unique<FontInfoRecord>();
  record->fontId = reader_.ReadU16();
  const uint8_t nameLength = reader_.ReadU8();
  const auto name = reader_.Slice(reader_.Position(), reader_.Position() + nameLength);
  std::memcpy(record->name, name.data(), std::min<size_t>(name.size(), 255));
  reader_.Skip(nameLength);
  const uint8_t flags = reader_.ReadU8();
  record->bold = (flags & 0x02) != 0;
  record->italic = (flags & 0x04) != 0;
  const bool wide = (flags & 0x01) != 0;
  if (code == 62) reader_.ReadU8();  // language
  if (!reader_.Overrun()) {
    while (reader_.Remaining() >= (wide ? 2u : 1u)) {
      record->codes.push_back(wide ? reader_.ReadU16() : reader_.ReadU8());
    }
    record->glyphCount = static_cast<int32_t>(record->codes.size());
    const auto key = static_cast<uint32_t>(record->fontId);
    FontInfoTable.Insert(key, std::move(record));
  }
  reader_.SetLimit(outer);
  reader_.ClearOverrun();
}

void CSwfProcessor::ProcessFont2() {
  const size_t outer = reader_.SetLimit(tagEnd_);
  auto record = std::make_unique<FontInfoRecord>();
  record->fontId = reader_.ReadU16();
  const uint8_t flags = reader_.ReadU8();
  record->bold = (flags & 0x01) != 0;
  record->italic = (flags & 0x02) != 0;
  const bool wideCodes = (flags & 0x04) != 0;
  const bool wideOffsets = (flags & 0x08) != 0;
  reader_.ReadU8();  // language
  const uint8_t nameLength = reader_.ReadU8();
  const auto name = reader_.Slice(reader_.Position(), reader_.Position() + nameLength);
  std::memcpy(record->name, name.data(), std::min<size_t>(name.size(), 255));
  reader_.Skip(nameLength);
  const uint16_t glyphs = reader_.ReadU16();
  bool complete = !reader_.Overrun();
  if (complete && glyphs > 0) {
    const size_t table = reader_.Position();
    reader_.Skip(size_t{glyphs} * (wideOffsets ? 4 : 2));
    const uint32_t codeTable = wideOffsets ? reader_.ReadU32() : reader_.ReadU16();
    reader_.Seek(table + codeTable);
    for (unsigned i = 0; i < glyphs && !reader_.Overrun(); ++i) {
      record->codes.push_back(wideCodes ? reader_.ReadU16() : reader_.ReadU8());
    }
    complete = !reader_.Overrun() && table + codeTable <= tagEnd_;
  }
  if (complete) {
    record->glyphCount = static_cast<int32_t>(record->codes.size());
    const auto key = static_cast<uint32_t>(record->fontId);
    FontInfoTable.Insert(key, std::move(record));
  }
  reader_.SetLimit(outer);
  reader_.ClearOverrun();
}

void CSwfProcessor::ProcessCSMTextSettings(swf::TagBase* parent) {
  const size_t outer = reader_.SetLimit(tagEnd_);
  const uint16_t textId = reader_.ReadU16();
  uint8_t flags = reader_.ReadU8();
  const uint32_t thickness = reader_.ReadU32();
  const uint32_t sharpness = reader_.ReadU32();
  const uint8_t reserved = reader_.ReadU8();
  const bool exact = !reader_.Overrun() && reader_.Position() == tagEnd_;
  reader_.SetLimit(outer);
  reader_.ClearOverrun();
  const bool rewritten = RewrittenTextIds.Find(textId) != nullptr;
  // A record of another size, or with its reserved byte set, is kept as it was unless the
  // renderer bits must change.
  if (!rewritten && (!exact || reserved != 0 || tagLongForm_)) {
    KeepRaw(parent);
    return;
  }
  // Rebuilt glyphs come from system fonts: the advanced renderer bits no longer apply.
  if (rewritten) flags &= 0x3F;
  new swf::TagCSMTextSettings(parent, textId, flags, thickness, sharpness);
}
