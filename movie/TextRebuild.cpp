// Static and edit texts rebuilt with glyphs of a system font.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "fonts/SystemFont.h"
#include "movie/CDefineText.h"
#include "movie/CSwfProcessor.h"
#include "platform/Encoding.h"
#include "swf/Diagnostics.h"
#include "swf/Errors.h"
#include "swf/TagCode.h"
#include "swf/TagEditText.h"
#include "swf/TagFlags.h"
#include "swf/TagFont.h"
#include "swf/TagUnknown.h"

namespace {

// Where a text's font could not be had, for the error's detail.
std::string FontFailure(const char* kind, uint16_t id, size_t offset, std::string_view problem) {
  return swf::Detail("%s %u at offset 0x%zx: ", kind, unsigned{id}, offset) + std::string(problem);
}

std::string FontNotFound(const std::string& name) {
  return name.empty() ? "no default font found" : "font \"" + name + "\" not found";
}

using swf::Raise;

namespace EditTextFlag = swf::EditTextFlag;
namespace TextRecordFlag = swf::TextRecordFlag;

constexpr char16_t kReplacementCharacter = 0xFFFD;

// The red, green and blue of a 0xAARRGGBB colour, as the text hook takes it.
constexpr uint32_t kRgbBits = 0x00FFFFFF;

// A text entry's colour, 0xAABBGGRR, from the hook's 0x00RRGGBB and alpha.
uint32_t EntryColor(int32_t rgb, int32_t alpha) {
  const auto c = static_cast<uint32_t>(rgb);
  const uint32_t red = static_cast<uint8_t>(c >> 16);
  const uint32_t green = static_cast<uint8_t>(c >> 8);
  const uint32_t blue = static_cast<uint8_t>(c);
  return uint32_t{static_cast<uint8_t>(alpha)} << 24 | blue << 16 | green << 8 | red;
}

swf::TagBase* Root(swf::TagBase* tag) {
  while (tag && tag->Parent()) tag = tag->Parent();
  return tag;
}

// Depth first from `tag`: each tag, its children, then its next sibling.
template <typename Match>
swf::TagBase* Search(swf::TagBase* tag, const Match& match) {
  for (; tag; tag = tag->Next()) {
    if (match(tag)) return tag;
    if (swf::TagBase* hit = Search(tag->Children(), match)) return hit;
  }
  return nullptr;
}

// One glyph record as stored, before the host sees it.
struct RawRun {
  int32_t fontId;
  uint32_t color;  // 0xAARRGGBB
  int32_t x;
  int32_t y;
  int32_t height;
  std::vector<uint32_t> glyphs;
};

// The text records of a DefineText or DefineText2 body, from its glyph and advance bit
// counts on. False when the records are damaged (cut off, no end record, impossible bit
// counts); the runs read until then are kept.
bool ReadTextRecords(movie::ByteReader& reader, int code, std::vector<RawRun>& runs) {
  const uint8_t glyphBits = reader.ReadU8();
  const uint8_t advanceBits = reader.ReadU8();
  if (reader.Overrun() || glyphBits > 32 || advanceBits > 32) return false;
  int32_t fontId = -1;
  uint32_t color = 0xFFFFFFFF;
  // A run starts where the player's pen stands: the last x offset moved on by the
  // advances of the glyphs since, and the last y offset. Offsets a style record leaves
  // out keep the pen where it is; taking them as 0 or as the previous record's offset
  // would stack rebuilt runs on top of each other.
  int64_t x = 0;
  int32_t y = 0, height = 0;
  for (;;) {
    const uint8_t flags = reader.ReadU8();
    if (reader.Overrun()) return false;  // no end record
    if (flags == TextRecordFlag::kEndOfRecords) return true;
    if (flags & TextRecordFlag::kStyleRecord) {
      if (flags & TextRecordFlag::kHasFont) fontId = reader.ReadU16();
      if (flags & TextRecordFlag::kHasColor) {
        color = reader.ReadColor(code == swf::kTagDefineText2);
      }
      if (flags & TextRecordFlag::kHasXOffset) x = static_cast<int16_t>(reader.ReadU16());
      if (flags & TextRecordFlag::kHasYOffset) y = static_cast<int16_t>(reader.ReadU16());
      if (flags & TextRecordFlag::kHasFont) height = reader.ReadU16();
    } else {
      RawRun run{fontId, color, static_cast<int32_t>(x), y, height, {}};
      const unsigned count = flags & TextRecordFlag::kGlyphCount;
      for (unsigned i = 0; i < count; ++i) {
        run.glyphs.push_back(reader.ReadBits(glyphBits));
        x += reader.ReadSignedBits(advanceBits);
      }
      // Clamped after every record, so no number of records can overflow the sum.
      x = std::clamp<int64_t>(x, INT32_MIN, INT32_MAX);
      runs.push_back(std::move(run));
    }
    if (reader.Overrun()) return false;
  }
}

movie::ByteReader BodyReader(const swf::TagUnknown& tag) {
  return movie::ByteReader(
      std::span<const uint8_t>(tag.Body(), static_cast<size_t>(std::max(tag.BodySize(), 0))));
}

// The fonts a text kept as it was draws with (DefineText, DefineText2, DefineEditText).
void FontsOfRawText(const swf::TagUnknown& tag, std::set<uint16_t>& fonts) {
  movie::ByteReader reader = BodyReader(tag);
  reader.ReadU16();
  reader.ReadRect();
  if (tag.Code() == swf::kTagDefineEditText) {
    uint16_t flags = reader.ReadU8();
    flags |= static_cast<uint16_t>(reader.ReadU8() << 8);
    const uint16_t font = reader.ReadU16();
    if ((flags & EditTextFlag::kHasFont) && !reader.Overrun()) fonts.insert(font);
    return;
  }
  reader.ReadMatrix();
  std::vector<RawRun> runs;
  ReadTextRecords(reader, tag.Code(), runs);  // a damaged text still names its fonts
  for (const RawRun& run : runs) {
    if (run.fontId >= 0 && !run.glyphs.empty()) fonts.insert(static_cast<uint16_t>(run.fontId));
  }
}

// The ids of imported characters (ImportAssets, ImportAssets2).
void ImportedIds(const swf::TagUnknown& tag, std::set<uint16_t>& ids) {
  movie::ByteReader reader = BodyReader(tag);
  reader.ReadCString();  // URL
  if (tag.Code() == swf::kTagImportAssets2) reader.ReadU16();  // reserved bytes
  const uint16_t count = reader.ReadU16();
  for (uint16_t i = 0; i < count && !reader.Overrun(); ++i) {
    const uint16_t id = reader.ReadU16();
    reader.ReadCString();
    if (!reader.Overrun()) ids.insert(id);
  }
}

// Fonts still needed by raw texts, and every character id defined or imported.
void CollectIds(swf::TagBase* tag, std::set<uint16_t>& neededFonts, std::set<uint16_t>& ids) {
  for (; tag; tag = tag->Next()) {
    if (tag->IsA("unknown")) {
      const auto& raw = static_cast<const swf::TagUnknown&>(*tag);
      const int code = raw.Code();
      if (code == swf::kTagDefineText || code == swf::kTagDefineText2 ||
          code == swf::kTagDefineEditText) {
        FontsOfRawText(raw, neededFonts);
      }
      if (code == swf::kTagImportAssets || code == swf::kTagImportAssets2) ImportedIds(raw, ids);
      if (swf::DefinesCharacter(code)) {
        movie::ByteReader body = BodyReader(raw);
        const uint16_t id = body.ReadU16();
        if (!body.Overrun()) ids.insert(id);
      }
    } else if (const auto* defined = dynamic_cast<const swf::TagBaseID*>(tag)) {
      if (defined->IdSet()) ids.insert(defined->Id());
    }
    CollectIds(tag->Children(), neededFonts, ids);
  }
}

// Above every id in use when possible, else the lowest free one.
std::optional<uint16_t> UnusedId(const std::set<uint16_t>& ids) {
  if (ids.empty()) return 1;
  if (*ids.rbegin() < 0xFFFF) return static_cast<uint16_t>(*ids.rbegin() + 1);
  for (uint32_t id = 1; id <= 0xFFFF; ++id) {
    if (!ids.count(static_cast<uint16_t>(id))) return static_cast<uint16_t>(id);
  }
  return std::nullopt;
}

std::string Narrow(std::u16string_view text) { return platform::Utf16ToUtf8(text); }

std::u16string Wide(const char* text) { return platform::Utf8ToUtf16OrBytes(text ? text : ""); }

uint16_t Height(int32_t height) {
  return static_cast<uint16_t>(height < 0 ? 0 : height > 0xFFFF ? 0xFFFF : height);
}

}  // namespace

swf::TagFont* FindFontTag(swf::TagBase* any, uint16_t id) {
  // A font compares its id only, whatever the code.
  return static_cast<swf::TagFont*>(Search(Root(any), [id](swf::TagBase* tag) {
    return tag->IsA("font") && tag->Identifies(0, id);
  }));
}

swf::TagUnknown* FindRawTag(swf::TagBase* any, int code, uint16_t id) {
  return static_cast<swf::TagUnknown*>(Search(Root(any), [code, id](swf::TagBase* tag) {
    return tag->IsA("unknown") && tag->Identifies(code, id);
  }));
}

swf::TagFont* CSwfProcessor::ResolveFont(swf::TagBase* parent, uint16_t fontId) {
  if (swf::TagFont* font = FindFontTag(parent, fontId)) return font;
  ReplacedFont replaced{};
  swf::TagUnknown* raw = FindRawTag(parent, swf::kTagDefineFont, fontId);
  if (raw) {
    swf::TagUnknown* info = FindRawTag(parent, swf::kTagDefineFontInfo, fontId);
    if (!info) info = FindRawTag(parent, swf::kTagDefineFontInfo2, fontId);
    if (info) {
      info->Detach();
      info->ClearLinks();
    }
    // Kept until the walk ends, in case a text left as it was still needs the font.
    replaced.info.reset(info);
  } else {
    raw = FindRawTag(parent, swf::kTagDefineFont2, fontId);
    if (!raw) raw = FindRawTag(parent, swf::kTagDefineFont3, fontId);
  }
  auto* font = new swf::TagFont(parent);
  font->SetId(fontId);
  if (raw) {
    raw->ReplaceWith(font);
    raw->ClearLinks();
    replaced.definition.reset(raw);
    replaced.font = font;
    replacedFonts_.push_back(std::move(replaced));
  }
  return font;
}

void CSwfProcessor::RestoreFontsOfRawTexts() {
  if (replacedFonts_.empty()) return;
  std::set<uint16_t> needed;
  std::set<uint16_t> ids;
  CollectIds(model_->Children(), needed, ids);
  for (ReplacedFont& replaced : replacedFonts_) {
    const uint16_t id = replaced.font->Id();
    if (!needed.count(id)) continue;
    const std::optional<uint16_t> fresh = UnusedId(ids);
    if (!fresh) {
      swf::Diagnose("WARNING: font %d is still used by texts kept as they were, but no "
                   "character id is free for the rebuilt font\n",
                   id);
      continue;
    }
    replaced.font->InsertBefore(replaced.definition.release());
    if (replaced.info) replaced.font->InsertBefore(replaced.info.release());
    replaced.font->SetId(*fresh);
    ids.insert(*fresh);
  }
  replacedFonts_.clear();
}

CSwfProcessor::TagResult CSwfProcessor::ProcessText(swf::TagBase* parent, TagRecord& tag) {
  if (!HookBeforeSubText || !HookBeforeSubText(hookContext)) return KeepRaw(parent, tag);

  movie::ByteReader& body = tag.body;
  CDefineText definition;
  std::vector<RawRun> runs;
  const uint16_t id = body.ReadU16();
  const movie::RawRect bounds = body.ReadRect();
  definition.xmin = bounds.xmin, definition.ymin = bounds.ymin;
  definition.xmax = bounds.xmax, definition.ymax = bounds.ymax;
  const movie::RawMatrix raw = body.ReadMatrix();
  const double scaleX = raw.hasScale ? raw.scaleX / 65536.0 : 1.0;
  const double scaleY = raw.hasScale ? raw.scaleY / 65536.0 : 1.0;
  const double skew0 = raw.hasRotate ? raw.rotateSkew0 / 65536.0 : 0.0;
  // Without a skew there is no rotation, even when the vertical scale is 0.
  const double angle = skew0 != 0.0 ? std::atan(skew0 / scaleY) : 0.0;
  definition.matrix.SetRotation(angle);
  definition.matrix.scaleX = scaleX / std::cos(angle);
  definition.matrix.scaleY = scaleY / std::cos(angle);
  definition.matrix.translateX = raw.translateX;
  definition.matrix.translateY = raw.translateY;

  const bool damaged = !ReadTextRecords(body, tag.code, runs);
  // Nothing to draw (no glyph record) or nothing trustworthy: the record is kept as it was.
  if (damaged || runs.empty()) return KeepRaw(parent, tag);

  // A text whose font is defined only after it (players accept this) cannot be offered:
  // nothing is known of its glyphs yet, so it stays as it was rather than failing the load.
  for (const RawRun& run : runs) {
    if (run.fontId >= 0 && !FontInfoTable.Find(static_cast<uint32_t>(run.fontId))) {
      swf::Diagnose("WARNING: text at offset %zu uses font %d before its definition; "
                   "kept as it was\n",
                   tag.start, run.fontId);
      return KeepRaw(parent, tag);
    }
  }

  for (const RawRun& run : runs) {
    // A run drawn with no font cannot be written as a record a player can show.
    if (run.fontId < 0) {
      Raise(swf::kErrLoadFont, FontFailure("text", id, tag.start, "a run has no font"));
    }
    const FontInfoRecord* info = FontInfoTable.Find(static_cast<uint32_t>(run.fontId));
    std::u16string characters;
    for (const uint32_t glyph : run.glyphs) {
      characters.push_back(glyph < info->codes.size() ? static_cast<char16_t>(info->codes[glyph])
                                                      : kReplacementCharacter);
    }
    CString text(Narrow(characters));
    CString fontName(ModelString(std::string_view(info->name)));
    int32_t bold = info->bold, italic = info->italic, height = run.height;
    int32_t rgb = static_cast<int32_t>(run.color & kRgbBits);
    int32_t alpha = static_cast<int32_t>(run.color >> 24);
    int32_t runX = run.x, runY = run.y;
    int32_t advance = CDefineText::kNoAdvance;
    if (HookText) {
      HookText(text, fontName, &bold, &italic, &height, &rgb, &alpha, &runX, &runY, &advance,
               hookContext);
    }
    definition.AddEntry(Wide(text.c_str()), Height(height), EntryColor(rgb, alpha), runX, runY,
                        advance);
    definition.SetFont(fontName.c_str(), bold != 0, italic != 0);
  }

  swf::TagFont* font = ResolveFont(parent, static_cast<uint16_t>(runs.back().fontId));
  auto* rebuilt = new swf::TagText(parent);
  // Texts that share a font id keep the first text's choice of face.
  if (font->Referenced()) {
    definition.SetFont(font->GetName() ? font->GetName() : "", font->Bold(), font->Italic());
  }
  if (const std::string wanted = definition.fontName;
      !fonts::LoadSystemFont(*font, definition)) {
    Raise(swf::kErrLoadFont, FontFailure("text", id, tag.start, FontNotFound(wanted)));
  }
  rebuilt->SetFont(font, definition.entries.front().height);
  rebuilt->FillFromDefinition(definition);
  rebuilt->SetId(id);
  RewrittenTextIds.Set(id, std::make_unique<uint8_t>(1));
  return TagResult::kRebuilt;
}

CSwfProcessor::TagResult CSwfProcessor::ProcessEditText(swf::TagBase* parent, TagRecord& tag) {
  if (!HookBeforeSubText || !HookBeforeSubText(hookContext)) return KeepRaw(parent, tag);

  movie::ByteReader& body = tag.body;
  const uint16_t id = body.ReadU16();
  const movie::RawRect bounds = body.ReadRect();
  uint16_t flags = body.ReadU8();
  flags |= static_cast<uint16_t>(body.ReadU8() << 8);
  int32_t fontId = -1, fontHeight = 0, color = 0, maxLength = 0;
  int32_t align = 0, leftMargin = 0, rightMargin = 0, indent = 0, leading = 0;
  if (flags & EditTextFlag::kHasFont) {
    fontId = body.ReadU16();
    fontHeight = body.ReadU16();
  }
  if (flags & EditTextFlag::kHasTextColor) color = static_cast<int32_t>(body.ReadColor(true));
  if (flags & EditTextFlag::kHasMaxLength) maxLength = body.ReadU16();
  if (flags & EditTextFlag::kHasLayout) {
    align = body.ReadU8();
    leftMargin = body.ReadU16();
    rightMargin = body.ReadU16();
    indent = body.ReadU16();
    leading = static_cast<int16_t>(body.ReadU16());
  }
  // Old movies hold these strings in the authoring code page; the saved movie is UTF-8.
  CString varName(ModelString(body.ReadCString()));
  CString text;
  if (flags & EditTextFlag::kHasText) text = CString(ModelString(body.ReadCString()));
  if (body.Overrun()) return KeepRaw(parent, tag);

  auto* field = new swf::TagEditText(parent);
  field->SetId(id);
  CString fontName, fontChars;
  int32_t bold = 0, italic = 0;
  if ((flags & EditTextFlag::kHasFont) && fontId >= 0) {
    if (const FontInfoRecord* info = FontInfoTable.Find(static_cast<uint32_t>(fontId))) {
      fontName = CString(ModelString(std::string_view(info->name)));
      bold = info->bold, italic = info->italic;
    }
  }
  if (HookEditText) {
    HookEditText(&flags, fontName, fontChars, &bold, &italic, &fontHeight, &maxLength, &color,
                 &align, &leftMargin, &rightMargin, &indent, &leading, varName, text,
                 hookContext);
  }

  if ((flags & EditTextFlag::kHasFont) && fontId >= 0) {
    swf::TagFont* font = ResolveFont(parent, static_cast<uint16_t>(fontId));
    CDefineText definition;
    definition.SetFont(fontName.c_str(), bold != 0, italic != 0);
    // The field's own text is drawn with this font too, so its characters need glyphs.
    std::u16string characters = Wide(fontChars.c_str());
    if (flags & EditTextFlag::kHasText) characters += Wide(text.c_str());
    definition.AddEntry(characters, Height(fontHeight), static_cast<uint32_t>(color), 0, 0,
                        CDefineText::kNoAdvance);
    if (font->Referenced()) {
      definition.SetFont(font->GetName() ? font->GetName() : "", font->Bold(), font->Italic());
    }
    if (const std::string wanted = definition.fontName;
        !fonts::LoadSystemFont(*font, definition)) {
      Raise(swf::kErrLoadFont, FontFailure("edit text", id, tag.start, FontNotFound(wanted)));
    }
    font->SetNeededByEditText(true);
    field->SetFont(font, Height(fontHeight));
  }

  if (flags & EditTextFlag::kHasText) field->SetInitialText(text.c_str());
  field->SetWordWrap(flags & EditTextFlag::kWordWrap);
  field->SetMultiline(flags & EditTextFlag::kMultiline);
  field->SetPassword(flags & EditTextFlag::kPassword);
  field->SetReadOnly(flags & EditTextFlag::kReadOnly);
  if (flags & EditTextFlag::kHasTextColor) {
    const auto c = static_cast<uint32_t>(color);
    field->SetColor(swf::Color{static_cast<uint8_t>(c >> 16), static_cast<uint8_t>(c >> 8),
                             static_cast<uint8_t>(c), static_cast<uint8_t>(c >> 24)});
  }
  if (flags & EditTextFlag::kHasMaxLength) field->SetMaxLength(maxLength);
  field->SetAutoSize(flags & EditTextFlag::kAutoSize);
  if (flags & EditTextFlag::kHasLayout) {
    field->SetAlign(align);
    field->SetMargins(leftMargin, rightMargin);
    field->SetIndent(indent);
    field->SetLeading(leading);
  }
  field->SetNoSelect(flags & EditTextFlag::kNoSelect);
  field->SetBorder(flags & EditTextFlag::kBorder);
  field->SetHtml(flags & EditTextFlag::kHTML);
  field->SetUseOutlines(flags & EditTextFlag::kUseOutlines);
  field->SetBounds(swf::Rectangle{bounds.xmin, bounds.xmax, bounds.ymin, bounds.ymax});
  field->SetVariableName(varName.c_str());
  RewrittenTextIds.Set(id, std::make_unique<uint8_t>(1));
  return TagResult::kRebuilt;
}
