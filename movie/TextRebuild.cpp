// Static and edit texts rebuilt with glyphs of a system font.
#include <algorithm>
#include <cctype>
#include <map>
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
  std::vector<int32_t> advances;  // twips, one per glyph
  bool colorGiven;  // a style record gave a colour; else the player's default draws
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
  bool colorGiven = false;
  for (;;) {
    const uint8_t flags = reader.ReadU8();
    if (reader.Overrun()) return false;  // no end record
    if (flags == TextRecordFlag::kEndOfRecords) return true;
    if (flags & TextRecordFlag::kStyleRecord) {
      if (flags & TextRecordFlag::kHasFont) fontId = reader.ReadU16();
      if (flags & TextRecordFlag::kHasColor) {
        color = reader.ReadColor(code == swf::kTagDefineText2);
        colorGiven = true;
      }
      if (flags & TextRecordFlag::kHasXOffset) x = static_cast<int16_t>(reader.ReadU16());
      if (flags & TextRecordFlag::kHasYOffset) y = static_cast<int16_t>(reader.ReadU16());
      if (flags & TextRecordFlag::kHasFont) height = reader.ReadU16();
    } else {
      RawRun run{fontId, color, static_cast<int32_t>(x), y, height, {}, {}, colorGiven};
      const unsigned count = flags & TextRecordFlag::kGlyphCount;
      for (unsigned i = 0; i < count; ++i) {
        run.glyphs.push_back(reader.ReadBits(glyphBits));
        run.advances.push_back(reader.ReadSignedBits(advanceBits));
        x += run.advances.back();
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

bool IsText(int code) {
  return code == swf::kTagDefineText || code == swf::kTagDefineText2 ||
         code == swf::kTagDefineEditText;
}

// The fonts a text kept as it was draws with (DefineText, DefineText2, DefineEditText).
void FontsOfRawText(int code, std::span<const uint8_t> body, std::set<uint16_t>& fonts) {
  movie::ByteReader reader(body);
  reader.ReadU16();
  reader.ReadRect();
  if (code == swf::kTagDefineEditText) {
    uint16_t flags = reader.ReadU8();
    flags |= static_cast<uint16_t>(reader.ReadU8() << 8);
    const uint16_t font = reader.ReadU16();
    if ((flags & EditTextFlag::kHasFont) && !reader.Overrun()) fonts.insert(font);
    return;
  }
  reader.ReadMatrix();
  std::vector<RawRun> runs;
  ReadTextRecords(reader, code, runs);  // a damaged text still names its fonts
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

// The same for a run of kept records: fonts of its texts, ids of its definitions.
void CollectIdsOfRun(const swf::TagChunk& run, std::set<uint16_t>& neededFonts,
                     std::set<uint16_t>& ids) {
  movie::ByteReader records(
      std::span<const uint8_t>(run.Bytes(), static_cast<size_t>(std::max(run.Size(), 0))));
  while (std::optional<movie::TagRecordView> record = movie::NextTagRecord(records)) {
    if (IsText(record->code)) FontsOfRawText(record->code, record->body.Bytes(), neededFonts);
    if (swf::DefinesCharacter(record->code)) {
      const uint16_t id = record->body.ReadU16();
      if (!record->body.Overrun()) ids.insert(id);
    }
  }
}

// Fonts still needed by raw texts, and every character id defined or imported.
void CollectIds(swf::TagBase* tag, std::set<uint16_t>& neededFonts, std::set<uint16_t>& ids) {
  for (; tag; tag = tag->Next()) {
    if (tag->IsA("unknown")) {
      const auto& raw = static_cast<const swf::TagUnknown&>(*tag);
      const int code = raw.Code();
      if (IsText(code)) {
        FontsOfRawText(code, {raw.Body(), static_cast<size_t>(std::max(raw.BodySize(), 0))},
                       neededFonts);
      }
      if (code == swf::kTagImportAssets || code == swf::kTagImportAssets2) ImportedIds(raw, ids);
      if (swf::DefinesCharacter(code)) {
        movie::ByteReader body = BodyReader(raw);
        const uint16_t id = body.ReadU16();
        if (!body.Overrun()) ids.insert(id);
      }
    } else if (tag->IsA("chunk")) {
      CollectIdsOfRun(static_cast<const swf::TagChunk&>(*tag), neededFonts, ids);
    } else if (const auto* defined = dynamic_cast<const swf::TagBaseID*>(tag)) {
      if (defined->IdSet()) ids.insert(defined->Id());
    }
    // A font's children are its glyph shapes, not characters of the movie.
    if (!tag->IsA("font")) CollectIds(tag->Children(), neededFonts, ids);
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

// The characters an HTML field's text draws: its markup left out and its entities read.
std::u16string HtmlCharacters(std::u16string_view html) {
  std::u16string out;
  for (size_t i = 0; i < html.size(); ++i) {
    const char16_t c = html[i];
    if (c == u'<') {
      const size_t end = html.find(u'>', i);
      if (end == std::u16string_view::npos) break;
      i = end;
      continue;
    }
    if (c == u'&') {
      const size_t end = html.find(u';', i);
      if (end != std::u16string_view::npos && end - i <= 10) {
        const std::u16string_view name = html.substr(i + 1, end - i - 1);
        char16_t read = 0;
        if (name == u"amp") read = u'&';
        else if (name == u"lt") read = u'<';
        else if (name == u"gt") read = u'>';
        else if (name == u"quot") read = u'"';
        else if (name == u"apos") read = u'\'';
        else if (name == u"nbsp") read = 0xA0;
        else if (name.size() > 1 && name[0] == u'#') {
          uint32_t value = 0;
          const bool hex = name[1] == u'x' || name[1] == u'X';
          for (size_t k = hex ? 2 : 1; k < name.size() && value <= 0xFFFF; ++k) {
            const char16_t d = name[k];
            const int digit = d >= u'0' && d <= u'9'   ? d - u'0'
                              : hex && d >= u'a' && d <= u'f' ? d - u'a' + 10
                              : hex && d >= u'A' && d <= u'F' ? d - u'A' + 10
                                                              : -1;
            if (digit < 0) {
              value = 0x10000;
              break;
            }
            value = value * (hex ? 16 : 10) + static_cast<uint32_t>(digit);
          }
          if (value <= 0xFFFF) read = static_cast<char16_t>(value);
        }
        if (read != 0) {
          out.push_back(read);
          i = end;
          continue;
        }
      }
    }
    out.push_back(c);
  }
  return out;
}

// Whether `font` has a glyph for every character of `text` that draws one.
bool HasEveryCharacter(const movie::MovieFont& font, std::u16string_view text) {
  return std::all_of(text.begin(), text.end(), [&font](char16_t c) {
    return swf::IsControlCharacter(c) || font.GlyphFor(c) >= 0;
  });
}

// The characters of the movie's definition, for a font rebuilt in its place: scripts and
// later texts may ask for any of them.
std::u16string CharactersOf(const movie::MovieFont& font) {
  std::u16string out;
  for (const uint16_t code : font.codes) {
    if (!swf::IsControlCharacter(code)) out.push_back(static_cast<char16_t>(code));
  }
  return out;
}

// A face name a font may carry as its own: not "system", empty or a file path.
bool IsFaceName(const std::string& name) {
  return !name.empty() && name.find('/') == std::string::npos &&
         !(name.size() == 6 && std::equal(name.begin(), name.end(), "system", [](char a, char b) {
             return std::tolower(static_cast<unsigned char>(a)) == b;
           }));
}

bool SameNameFolded(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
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


void CSwfProcessor::ScanFontDefinitions() {
  movie::ByteReader tags = reader_;
  tags.Seek(firstTagPos_);
  std::map<uint16_t, TagRecord> infos;
  while (std::optional<TagRecord> tag = ReadTagHeader(tags)) {
    if (tag->code == swf::kTagEnd) break;
    const int code = tag->code;
    const bool definition = code == swf::kTagDefineFont || code == swf::kTagDefineFont2 ||
                            code == swf::kTagDefineFont3;
    const bool info = code == swf::kTagDefineFontInfo || code == swf::kTagDefineFontInfo2;
    if ((!definition && !info) || tag->body.Size() < 2) continue;
    const auto body = tag->body.Bytes();
    const auto id = static_cast<uint16_t>(body[0] | body[1] << 8);
    // Players keep the first definition of an id.
    if (info) {
      infos.try_emplace(id, *tag);
    } else if (!movieFonts_.count(id)) {
      movie::MovieFont& font = movieFonts_[id];
      font.id = id;
      font.code = code;
      font.body = body;
      font.longHeader = tag->LongHeaderFor(body.size());
    }
  }
  for (auto& [id, font] : movieFonts_) {
    const auto info = infos.find(id);
    if (font.code != swf::kTagDefineFont || info == infos.end()) continue;
    font.infoCode = info->second.code;
    font.infoBody = info->second.body.Bytes();
    font.infoLongHeader = info->second.LongHeaderFor(font.infoBody.size());
  }
}

const movie::MovieFont* CSwfProcessor::MovieFontOf(uint16_t id) {
  const auto found = movieFonts_.find(id);
  if (found == movieFonts_.end()) return nullptr;
  found->second.Parse();
  return &found->second;
}

CSwfProcessor::TagResult CSwfProcessor::ProcessDefineFont(swf::TagBase* parent,
                                                           TagRecord& tag) {
  return KeepFontRecord(parent, tag);
}

CSwfProcessor::TagResult CSwfProcessor::KeepFontRecord(swf::TagBase* parent,
                                                        const TagRecord& tag) {
  const auto body = tag.body.Bytes();
  if (body.size() < 2) return KeepRaw(parent, tag);
  const auto id = static_cast<uint16_t>(body[0] | body[1] << 8);
  const bool info = tag.code == swf::kTagDefineFontInfo || tag.code == swf::kTagDefineFontInfo2;
  const size_t seen = (info ? 0x10000u : 0u) + id;
  if (seen < keptFonts_.size()) {
    if (keptFonts_[seen]) return KeepInRun(parent, tag);
    keptFonts_[seen] = true;
  }
  const TagResult kept = KeepRaw(parent, tag);
  const auto found = fontSlots_.find(id);
  if (found == fontSlots_.end()) return kept;
  FontSlot& slot = found->second;
  // The rebuilt font already stands before the texts that came first; the record itself
  // is kept aside, in case texts left as they were still need it.
  swf::TagBase* raw = parent->Children();
  while (raw && raw->Next()) raw = raw->Next();
  if (!raw) return kept;
  std::unique_ptr<swf::TagBase>& place = info ? slot.info : slot.definition;
  raw->Detach();
  raw->ClearLinks();
  // A second definition of an id is of no use to anyone: players keep the first.
  if (!place) place.reset(raw);
  else delete raw;
  return kept;
}

// Where a font made for `parent`'s text stands: in place of the movie's definition when it
// is in the tree, else just before the text (the last child of `parent` so far).
namespace {
void PlaceFont(swf::TagBase* parent, swf::TagFont* font, uint16_t fontId,
               std::unique_ptr<swf::TagBase>& definition, std::unique_ptr<swf::TagBase>& info) {
  swf::TagUnknown* raw = FindRawTag(parent, swf::kTagDefineFont, fontId);
  if (raw) {
    swf::TagUnknown* fontInfo = FindRawTag(parent, swf::kTagDefineFontInfo, fontId);
    if (!fontInfo) fontInfo = FindRawTag(parent, swf::kTagDefineFontInfo2, fontId);
    if (fontInfo) {
      fontInfo->Detach();
      fontInfo->ClearLinks();
      info.reset(fontInfo);
    }
  } else {
    raw = FindRawTag(parent, swf::kTagDefineFont2, fontId);
    if (!raw) raw = FindRawTag(parent, swf::kTagDefineFont3, fontId);
  }
  if (!raw) return;
  raw->ReplaceWith(font);
  raw->ClearLinks();
  definition.reset(raw);
}
}  // namespace

swf::TagFont* CSwfProcessor::ResolveFont(swf::TagBase* parent, uint16_t fontId) {
  FontSlot& slot = fontSlots_[fontId];
  if (slot.system) return slot.system;
  auto* font = new swf::TagFont(parent);
  font->SetId(fontId);
  slot.system = font;
  if (!slot.definition) PlaceFont(parent, font, fontId, slot.definition, slot.info);
  return font;
}

swf::TagFont* CSwfProcessor::KeptMovieFont(swf::TagBase* parent, const movie::MovieFont& movie) {
  FontSlot& slot = fontSlots_[movie.id];
  if (slot.movie) return slot.movie;
  auto* font = new swf::TagFont(parent);
  font->SetId(movie.id);
  movie.Keep(*font);
  slot.movie = font;
  if (!slot.definition) PlaceFont(parent, font, movie.id, slot.definition, slot.info);
  return font;
}

void CSwfProcessor::LoadRebuiltFont(swf::TagFont& font, swf::TextDefinition& request,
                                    const movie::MovieFont* movieFont, const char* kind,
                                    uint16_t id, size_t offset) {
  // Texts that share a font id keep the first text's choice of face.
  if (font.Referenced()) {
    request.SetFont(font.GetName() ? font.GetName() : "", font.Bold(), font.Italic());
  }
  const std::string wanted = request.fontName;
  // One face for the whole font: every character the movie's font held comes from it too.
  if (movieFont && movieFont->usable && !font.Referenced()) {
    request.AddEntry(CharactersOf(*movieFont), 0, 0, 0, 0, CDefineText::kNoAdvance);
  }
  if (!fonts::LoadSystemFont(font, request)) {
    Raise(swf::kErrLoadFont, FontFailure(kind, id, offset, FontNotFound(wanted)));
  }
  // The font keeps the name it was asked by, so that fields and scripts that name it (HTML
  // faces, text formats) still find it.
  if (IsFaceName(wanted)) font.SetName(wanted.c_str());
}

void CSwfProcessor::RestoreFontsOfRawTexts() {
  if (fontSlots_.empty()) return;
  std::set<uint16_t> needed;
  std::set<uint16_t> ids;
  CollectIds(model_->Children(), needed, ids);
  for (auto& [id, slot] : fontSlots_) {
    if (!slot.system) continue;
    // The movie's definition keeps its id when texts still draw with it, kept as it was.
    const bool restore = !slot.movie && needed.count(id) && slot.definition;
    if (!slot.movie && !restore) continue;
    const std::optional<uint16_t> fresh = UnusedId(ids);
    if (!fresh) {
      swf::Diagnose("WARNING: font %d is still used by texts kept as they were, but no "
                   "character id is free for the rebuilt font\n",
                   id);
      continue;
    }
    // Texts drawing with either font come after both: the movie's goes first.
    // A structured binding cannot be captured by every compiler we build with.
    const swf::TagBase* system = slot.system;
    const swf::TagBase* own = slot.movie;
    if (own && Search(model_->Children(), [system, own](swf::TagBase* tag) {
          return tag == system || tag == own;
        }) == slot.system) {
      slot.movie->Detach();
      slot.movie->ClearLinks();
      slot.system->InsertBefore(slot.movie);
    }
    if (restore) {
      slot.system->InsertBefore(slot.definition.release());
      if (slot.info) slot.system->InsertBefore(slot.info.release());
    }
    slot.system->SetId(*fresh);
    ids.insert(*fresh);
  }
  fontSlots_.clear();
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

  // A font the movie does not define (wherever it stands; players accept one defined after
  // its text) leaves nothing to offer: the text stays as it was rather than failing the load.
  for (const RawRun& run : runs) {
    const movie::MovieFont* font =
        run.fontId >= 0 ? MovieFontOf(static_cast<uint16_t>(run.fontId)) : nullptr;
    if (!font || !font->usable) {
      swf::Diagnose(run.fontId < 0
                        ? "WARNING: text %u at offset %zu draws glyphs without a font; kept as "
                          "it was\n"
                        : "WARNING: text %u at offset %zu uses font %d, which the movie does "
                          "not define with its characters; kept as it was\n",
                    unsigned{id}, tag.start, run.fontId);
      return KeepRaw(parent, tag);
    }
  }

  // What the host answered for each run, beside what the movie gave it.
  struct Answer {
    const movie::MovieFont* font;
    std::u16string offered;
    std::string fontName;
    bool bold, italic;
    bool sameFace;
  };
  std::vector<Answer> answers;
  for (const RawRun& run : runs) {
    const movie::MovieFont* info = MovieFontOf(static_cast<uint16_t>(run.fontId));
    std::u16string characters;
    for (const uint32_t glyph : run.glyphs) {
      characters.push_back(glyph < info->codes.size() ? static_cast<char16_t>(info->codes[glyph])
                                                      : kReplacementCharacter);
    }
    CString text(Narrow(characters));
    const std::string offeredName = ModelString(info->name);
    CString fontName(offeredName);
    int32_t bold = info->bold, italic = info->italic, height = run.height;
    int32_t rgb = static_cast<int32_t>(run.color & kRgbBits);
    int32_t alpha = static_cast<int32_t>(run.color >> 24);
    int32_t runX = run.x, runY = run.y;
    int32_t advance = CDefineText::kNoAdvance;
    if (HookText) {
      HookText(text, fontName, &bold, &italic, &height, &rgb, &alpha, &runX, &runY, &advance,
               hookContext);
    }
    std::u16string answered = Wide(text.c_str());
    definition.AddEntry(answered, Height(height), EntryColor(rgb, alpha), runX, runY, advance);
    // A text that never named a colour keeps drawing in the player's own, unless the host
    // chose one.
    definition.entries.back().hasColor =
        run.colorGiven || static_cast<uint32_t>(rgb) != (run.color & kRgbBits) ||
        static_cast<uint32_t>(alpha) != run.color >> 24;
    // A string given back as it was, at its size, is drawn with the movie's own record.
    if (answered == characters && Height(height) == run.height &&
        advance == CDefineText::kNoAdvance) {
      for (size_t g = 0; g < run.glyphs.size(); ++g) {
        definition.entries.back().keptGlyphs.push_back({run.glyphs[g], run.advances[g]});
      }
    }
    answers.push_back({info, std::move(characters), fontName.str(), bold != 0, italic != 0,
                       fontName.str() == offeredName && (bold != 0) == info->bold &&
                           (italic != 0) == info->italic});
  }

  // Each font of the text: the movie's own when the host kept its face and it has every
  // character the new strings need, else one rebuilt from a system face.
  bool systemGlyphs = false;
  std::map<uint16_t, swf::TagFont*> chosen;
  for (size_t i = 0; i < runs.size(); ++i) {
    const auto fontId = static_cast<uint16_t>(runs[i].fontId);
    if (chosen.count(fontId)) continue;
    const movie::MovieFont& movieFont = *answers[i].font;
    bool own = true;
    for (size_t k = i; k < runs.size() && own; ++k) {
      if (runs[k].fontId != runs[i].fontId) continue;
      const CDefineText::Entry& entry = definition.entries[k];
      own = answers[k].sameFace &&
            (!entry.keptGlyphs.empty() ||
             (!movieFont.advances.empty() && HasEveryCharacter(movieFont, entry.text)));
    }
    if (own) {
      chosen[fontId] = KeptMovieFont(parent, movieFont);
      continue;
    }
    systemGlyphs = true;
    swf::TagFont* font = ResolveFont(parent, fontId);
    CDefineText request;
    for (size_t k = i; k < runs.size(); ++k) {
      if (runs[k].fontId != runs[i].fontId) continue;
      // The last run of the font decides its face.
      request.SetFont(answers[k].fontName, answers[k].bold, answers[k].italic);
      request.entries.push_back(definition.entries[k]);
    }
    LoadRebuiltFont(*font, request, &movieFont, "text", id, tag.start);
    chosen[fontId] = font;
  }
  for (size_t i = 0; i < runs.size(); ++i) {
    definition.entries[i].font = chosen[static_cast<uint16_t>(runs[i].fontId)];
  }

  auto* rebuilt = new swf::TagText(parent);
  rebuilt->FillFromDefinition(definition);
  rebuilt->SetId(id);
  RewrittenTextIds.Set(id, std::make_unique<uint8_t>(systemGlyphs ? kRebuiltWithSystemGlyphs
                                                                  : kRebuiltWithMovieGlyphs));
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

  const bool hasFont = (flags & EditTextFlag::kHasFont) && fontId >= 0;
  const movie::MovieFont* movieFont =
      hasFont ? MovieFontOf(static_cast<uint16_t>(fontId)) : nullptr;
  if (hasFont && !movieFont) {
    swf::Diagnose("WARNING: edit text %u at offset %zu uses font %d, which the movie does not "
                 "define; kept as it was\n",
                 unsigned{id}, tag.start, fontId);
    return KeepRaw(parent, tag);
  }

  auto* field = new swf::TagEditText(parent);
  field->SetId(id);
  CString fontName, fontChars;
  int32_t bold = 0, italic = 0;
  std::string offeredName;
  if (movieFont && movieFont->usable) {
    offeredName = ModelString(movieFont->name);
    fontName = CString(offeredName);
    bold = movieFont->bold, italic = movieFont->italic;
  }
  const uint16_t offeredFlags = flags;
  const std::string offeredText = text.str();
  if (HookEditText) {
    HookEditText(&flags, fontName, fontChars, &bold, &italic, &fontHeight, &maxLength, &color,
                 &align, &leftMargin, &rightMargin, &indent, &leading, varName, text,
                 hookContext);
  }

  bool systemGlyphs = false;
  if ((flags & EditTextFlag::kHasFont) && fontId >= 0) {
    const bool html = flags & EditTextFlag::kHTML;
    std::u16string shown = (flags & EditTextFlag::kHasText) ? Wide(text.c_str()) : u"";
    if (html) shown = HtmlCharacters(shown);
    const std::u16string extra = Wide(fontChars.c_str());
    const bool sameFace = movieFont && movieFont->usable && fontName.str() == offeredName &&
                          (bold != 0) == movieFont->bold && (italic != 0) == movieFont->italic;
    // The field as the movie had it draws as it did, whatever its font lacks.
    const bool unchanged = text.str() == offeredText &&
                           (flags & EditTextFlag::kHasText) == (offeredFlags & EditTextFlag::kHasText) &&
                           extra.empty();
    if (sameFace && (unchanged || HasEveryCharacter(*movieFont, shown + extra))) {
      field->SetFont(KeptMovieFont(parent, *movieFont), Height(fontHeight));
    } else {
      systemGlyphs = true;
      swf::TagFont* font = ResolveFont(parent, static_cast<uint16_t>(fontId));
      CDefineText request;
      request.SetFont(fontName.c_str(), bold != 0, italic != 0);
      // The field's own text is drawn with this font too, so its characters need glyphs.
      std::u16string characters = extra;
      if (flags & EditTextFlag::kHasText) characters += shown;
      request.AddEntry(characters, Height(fontHeight), static_cast<uint32_t>(color), 0, 0,
                       CDefineText::kNoAdvance);
      LoadRebuiltFont(*font, request, movieFont, "edit text", id, tag.start);
      font->SetNeededByEditText(true);
      field->SetFont(font, Height(fontHeight));
      // Bold and italic runs of an HTML field draw with the movie's fonts of the same name
      // in those styles; those that lack the new characters are rebuilt as well.
      if (html && sameFace) RebuildHtmlFaces(parent, *movieFont, characters, id, tag.start);
    }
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
  RewrittenTextIds.Set(id, std::make_unique<uint8_t>(systemGlyphs ? kRebuiltWithSystemGlyphs
                                                                  : kRebuiltWithMovieGlyphs));
  return TagResult::kRebuilt;
}

void CSwfProcessor::RebuildHtmlFaces(swf::TagBase* parent, const movie::MovieFont& regular,
                                     std::u16string_view characters, uint16_t id,
                                     size_t offset) {
  for (auto& [faceId, face] : movieFonts_) {
    if (faceId == regular.id) continue;
    face.Parse();
    if (!face.usable || !SameNameFolded(face.name, regular.name) ||
        (face.bold == regular.bold && face.italic == regular.italic)) {
      continue;
    }
    const FontSlot* slot = fontSlots_.count(faceId) ? &fontSlots_[faceId] : nullptr;
    if (!(slot && slot->system) && HasEveryCharacter(face, characters)) continue;
    swf::TagFont* font = ResolveFont(parent, faceId);
    CDefineText request;
    request.SetFont(ModelString(face.name), face.bold, face.italic);
    request.AddEntry(characters, 0, 0, 0, 0, CDefineText::kNoAdvance);
    LoadRebuiltFont(*font, request, &face, "edit text", id, offset);
    font->SetKeepsEveryGlyph(true);
  }
}
