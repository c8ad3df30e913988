#include "fonts/SystemFont.h"

#include FT_OUTLINE_H
#include FT_SYNTHESIS_H
#include FT_TRUETYPE_TABLES_H
#include FT_TRUETYPE_TAGS_H

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "fonts/FontLookup.h"
#include "fonts/FreeTypeHandles.h"
#include "fonts/GlyphOutline.h"

namespace fonts {
namespace {

// Everything in the model is measured in a 1024-unit EM square.
constexpr double kEm = 1024.0;

int32_t Truncated(double v) {
  if (!(v > INT32_MIN && v < INT32_MAX)) return v > 0 ? INT32_MAX : INT32_MIN + 1;
  return static_cast<int32_t>(std::trunc(v));
}

// Big-endian reads that fail instead of running past the table.
class TableReader {
 public:
  explicit TableReader(const std::vector<uint8_t>& bytes) : bytes_(bytes) {}
  bool U16(size_t at, uint16_t& out) const {
    if (at > bytes_.size() || bytes_.size() - at < 2) return false;
    out = static_cast<uint16_t>(bytes_[at] << 8 | bytes_[at + 1]);
    return true;
  }
  size_t Size() const { return bytes_.size(); }

 private:
  const std::vector<uint8_t>& bytes_;
};

struct KernPair {
  uint16_t left, right;
  int16_t value;
};

// The horizontal format-0 subtables of a Microsoft-style 'kern' table, the form FreeType
// itself reads; Apple's form is left out as FreeType does.
std::vector<KernPair> ReadKernTable(FT_Face face) {
  std::vector<KernPair> pairs;
  FT_ULong length = 0;
  if (FT_Load_Sfnt_Table(face, TTAG_kern, 0, nullptr, &length) != 0 || length < 4) return pairs;
  std::vector<uint8_t> bytes(length);
  if (FT_Load_Sfnt_Table(face, TTAG_kern, 0, bytes.data(), &length) != 0) return pairs;
  const TableReader table(bytes);

  uint16_t version = 0, subtables = 0;
  if (!table.U16(0, version) || !table.U16(2, subtables) || version != 0) return pairs;
  size_t at = 4;
  for (uint16_t s = 0; s < subtables; ++s) {
    uint16_t subLength = 0, coverage = 0, count = 0;
    if (!table.U16(at + 2, subLength) || !table.U16(at + 4, coverage)) break;
    const bool horizontal = coverage & 0x1, minimum = coverage & 0x2, crossStream = coverage & 0x4;
    if ((coverage >> 8) == 0 && horizontal && !minimum && !crossStream &&
        table.U16(at + 6, count)) {
      const size_t first = at + 14;
      for (size_t i = 0; i < count; ++i) {
        uint16_t left = 0, right = 0, value = 0;
        const size_t entry = first + 6 * i;
        if (!table.U16(entry, left) || !table.U16(entry + 2, right) ||
            !table.U16(entry + 4, value)) {
          break;
        }
        pairs.push_back({left, right, static_cast<int16_t>(value)});
      }
    }
    // Large subtables overflow their 16-bit length; such a table is the last one anyway.
    if (subLength < 6) break;
    at += subLength;
  }
  return pairs;
}

// FreeType's slot emboldening takes its strength from the size's scale, which unscaled
// loading leaves at zero; the outline is thickened here with the strength FreeType uses
// at a scale of 1 (1/24 EM), and the advance grows by the same amount.
void Embolden(FT_Face face, FT_GlyphSlot slot) {
  const FT_Pos strength = face->units_per_EM / 24;
  if (strength <= 0 || FT_Outline_EmboldenXY(&slot->outline, strength, strength) != 0) return;
  if (slot->advance.x) slot->advance.x += strength;
}

}  // namespace

FT_Long ChooseFaceIndex(FT_Library library, const char* path, FT_Long wanted) {
  FaceHandle first = OpenFace(library, path, 0);
  if (!first) return -1;
  const FT_Long count = first->num_faces;
  if (count <= 0) return -1;
  FT_Long candidate = -1;
  for (FT_Long i = 0; i < count; ++i) {
    FaceHandle face = i == 0 ? std::move(first) : OpenFace(library, path, i);
    if (!face) return -1;
    const FT_Long style = face->style_flags & (FT_STYLE_FLAG_BOLD | FT_STYLE_FLAG_ITALIC);
    if (style == wanted) return i;
    if (wanted != 0 && (style & wanted) == style) candidate = i;
  }
  return candidate;
}

void CopyFaceInfo(FT_Face face, swf::TagFont& font) {
  int32_t encoding = swf::TagFont::kEncodingAnsi;
  int32_t language = swf::LOCALE;
  if (face->num_charmaps > 0 && face->charmaps[0]) {
    const FT_CharMap map = face->charmaps[0];
    if (map->platform_id == 3) {
      switch (map->encoding_id) {
        case 1:
          encoding = swf::TagFont::kEncodingUnicode;
          break;
        case 2:
          encoding = swf::TagFont::kEncodingShiftJis;
          language = swf::JAPANESE;
          break;
        case 3:
          language = swf::SIMPLIFIED_CHINESE;
          break;
        case 4:
          language = swf::TRADITIONAL_CHINESE;
          break;
        case 5:
          language = swf::KOREAN;
          break;
        default:
          break;
      }
    } else if (map->platform_id == 0) {
      encoding = swf::TagFont::kEncodingUnicode;
    }
  }
  font.SetEncoding(encoding);
  font.SetLanguage(language);
  if (face->family_name) font.SetName(face->family_name);
  if (face->units_per_EM == 0) return;
  const double k = kEm / face->units_per_EM;
  font.SetLayout(Truncated(k * face->ascender), Truncated(-(k * face->descender)),
                 Truncated(k * (face->height + face->descender - face->ascender)));
}

void AddFaceGlyphs(FT_Face face, swf::TagFont& font, std::u16string_view text, bool bold,
                   bool italic) {
  font.SetBold(bold);
  font.SetItalic(italic);
  if (face->units_per_EM == 0) return;
  const double scale = kEm / face->units_per_EM;
  bool wide = false;
  for (const char16_t unit : text) {
    wide |= unit > 0xFF;
    // A character already in the font (from this text or an earlier one sharing it) is not
    // converted again, so repeated letters cost nothing and warn about nothing.
    swf::TagFont::glyph_info_t info;
    if (font.FindGlyph(unit, 0, info) && info.listIndex >= 0) continue;

    const FT_UInt glyph = FT_Get_Char_Index(face, unit);
    if (glyph == 0) continue;
    if (FT_Load_Glyph(face, glyph, FT_LOAD_NO_SCALE | FT_LOAD_IGNORE_TRANSFORM) != 0) continue;
    FT_GlyphSlot slot = face->glyph;
    if (slot->format != FT_GLYPH_FORMAT_OUTLINE) continue;
    if (bold && !(face->style_flags & FT_STYLE_FLAG_BOLD)) Embolden(face, slot);
    if (italic && !(face->style_flags & FT_STYLE_FLAG_ITALIC)) FT_GlyphSlot_Oblique(slot);

    auto* shape = new swf::TagShape(&font);
    if (!ConvertOutline(slot->outline, scale, *shape)) continue;  // the shape stays unused
    shape->SetBounds(0, OutlineBounds(slot->outline, scale));
    font.AddGlyph(unit, shape, Truncated(double(slot->advance.x) * scale),
                  static_cast<int32_t>(glyph));
  }
  if (wide) font.SetWideCodesWanted(true);
}

void AddFaceKerning(FT_Face face, swf::TagFont& font) {
  if (!FT_HAS_KERNING(face) || !FT_IS_SFNT(face) || face->units_per_EM == 0) return;
  // The first glyph (lowest code) of each source glyph index.
  std::unordered_map<int32_t, uint16_t> codes;
  for (int32_t i = 0; i < font.GlyphCount(); ++i) {
    const swf::TagFont::font_glyph_t* glyph = font.Glyph(i);
    codes.try_emplace(glyph->glyphIndex, glyph->code);
  }
  // Texts that share the font load it once each; their pairs are the same.
  std::set<std::pair<uint16_t, uint16_t>> known;
  for (int32_t k = 0; k < font.KernCount(); ++k)
    known.emplace(font.Kern(k)->code1, font.Kern(k)->code2);
  for (const KernPair& pair : ReadKernTable(face)) {
    const int32_t value = Truncated(double(pair.value) * kEm / face->units_per_EM);
    if (value == 0) continue;
    const auto left = codes.find(pair.left);
    const auto right = codes.find(pair.right);
    if (left == codes.end() || right == codes.end()) continue;
    if (known.emplace(left->second, right->second).second) {
      font.AddKern(left->second, right->second, value);
    }
  }
}

bool LoadSystemFont(swf::TagFont& font, swf::TextDefinition& request) {
  LibraryHandle library = OpenLibrary();
  if (!library) return false;

  std::string name = request.fontName;
  std::optional<std::string> systemFace;  // asked for once, when needed
  auto defaultFace = [&systemFace]() -> const std::string& {
    if (!systemFace) systemFace = SystemFaceName();
    return *systemFace;
  };
  if (IsSystemFaceName(name)) name = defaultFace();
  std::string path;
  if (!IsFontFilePath(name)) {
    auto match = name.empty() ? std::nullopt : FindFontFile(name, request.bold, request.italic);
    if (!match && !defaultFace().empty() && defaultFace() != name) {
      match = FindFontFile(defaultFace(), request.bold, request.italic);
    }
    if (!match) return false;
    path = match->file;
  } else {
    // The name may come from the movie itself: a device or a pipe would block the
    // process or feed it without end, so only plain files are opened.
    std::error_code error;
    if (!std::filesystem::is_regular_file(name, error)) return false;
    path = name;
  }
  request.fontName = path;

  const FT_Long wanted =
      (request.bold ? FT_STYLE_FLAG_BOLD : 0) | (request.italic ? FT_STYLE_FLAG_ITALIC : 0);
  const FT_Long index = ChooseFaceIndex(library.get(), path.c_str(), wanted);
  if (index < 0) return false;
  FaceHandle face = OpenFace(library.get(), path.c_str(), index);
  // Bitmap-only faces have no outlines to convert.
  if (!face || !FT_IS_SCALABLE(face.get()) || face->units_per_EM == 0) return false;

  CopyFaceInfo(face.get(), font);
  for (const swf::TextDefinition::Entry& entry : request.entries) {
    AddFaceGlyphs(face.get(), font, entry.text, request.bold, request.italic);
  }
  AddFaceKerning(face.get(), font);
  return true;
}

}  // namespace fonts
