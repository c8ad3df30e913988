/*
 * Parses a movie's font definition once: a DefineFont together with its font info, or a
 * DefineFont2/3. It fills the name, style, one character code per glyph and, for laid-out fonts,
 * advances and kerning. The font is marked usable only when its code table was read whole.
 * GlyphFor and Keep read only the fields that Parse fills.
 */
#include "movie/MovieFont.h"

#include <algorithm>

#include "movie/ByteReader.h"
#include "swf/TagCode.h"
#include "swf/TagFlags.h"

namespace movie {
namespace {

// Set as the em square only for DefineFont3 records.
constexpr int32_t kFont3EmSquare = 20480;

// A definition whose bodies would not fit a record header is not kept.
constexpr size_t kMaxBody = 0x7FFFFFFF;

// Authoring tools end the name with a zero byte; players read it as a C string.
std::string NameOf(std::span<const uint8_t> stored) {
  // Cuts at the first zero byte, so a stored terminator and anything after it are dropped; a name
  // with no zero keeps all its bytes.
  const auto end = std::find(stored.begin(), stored.end(), uint8_t{0});
  return std::string(stored.begin(), end);
}

}  // namespace

void MovieFont::Parse() {
  // A second parse would append the codes again, so later calls return at once.
  if (parsed) return;
  parsed = true;
  if (code == swf::kTagDefineFont) {
    ByteReader font(body);
    font.ReadU16();
    const uint16_t first = font.ReadU16();
    // The first offset is the size of the offset table: two bytes per glyph.
    const size_t glyphs = font.Overrun() ? 0 : first / 2;
    // Without font info a DefineFont has no character codes, so parsing stops here and `usable` is
    // not set.
    if (infoCode == 0) return;
    ByteReader info(infoBody);
    info.ReadU16();
    name = NameOf(info.ReadBytes(info.ReadU8()));
    const uint8_t flags = info.ReadU8();
    bold = flags & swf::FontInfoFlag::kBold;
    italic = flags & swf::FontInfoFlag::kItalic;
    const bool wide = flags & swf::FontInfoFlag::kWideCodes;
    if (infoCode == swf::kTagDefineFontInfo2) info.ReadU8();  // language
    if (info.Overrun()) return;
    // Stops at the glyph count or when a whole code no longer fits. For example, 12 glyphs with 11
    // bytes of narrow codes give 11 codes, and the font is not usable.
    while (codes.size() < glyphs && info.Remaining() >= (wide ? 2u : 1u)) {
      codes.push_back(wide ? info.ReadU16() : info.ReadU8());
    }
    usable = codes.size() == glyphs && body.size() <= kMaxBody && infoBody.size() <= kMaxBody;
    return;
  }

  ByteReader font(body);
  font.ReadU16();
  const uint8_t flags = font.ReadU8();
  bold = flags & swf::Font2Flag::kBold;
  italic = flags & swf::Font2Flag::kItalic;
  const bool wideCodes = flags & swf::Font2Flag::kWideCodes;
  const bool wideOffsets = flags & swf::Font2Flag::kWideOffsets;
  const bool layout = flags & swf::Font2Flag::kHasLayout;
  if (code == swf::kTagDefineFont3) emSquare = kFont3EmSquare;
  font.ReadU8();  // language
  name = NameOf(font.ReadBytes(font.ReadU8()));
  const uint16_t glyphs = font.ReadU16();
  if (font.Overrun()) return;
  const size_t table = font.Position();
  if (glyphs > 0) {
    font.Skip(size_t{glyphs} * (wideOffsets ? 4 : 2));
    const uint32_t codeTable = wideOffsets ? font.ReadU32() : font.ReadU16();
    // The code-table offset counts from the start of the offset table. A table at byte 10 of a
    // 50-byte body admits offsets up to 40; a larger one leaves the font unusable.
    if (font.Overrun() || codeTable > font.Size() - table) return;
    font.Seek(table + codeTable);
  } else if (layout) {
    // No glyph: the layout follows the offset table of the code table's offset alone, when
    // there is one.
    font.Skip(wideOffsets ? 4 : 2);
  }
  for (unsigned i = 0; i < glyphs && !font.Overrun(); ++i) {
    codes.push_back(wideCodes ? font.ReadU16() : font.ReadU8());
  }
  if (font.Overrun()) return;
  // Usable already here: the layout is optional, and a damaged layout only costs the advances and
  // kerning.
  usable = body.size() <= kMaxBody;
  if (!layout) return;
  font.ReadU16(), font.ReadU16(), font.ReadU16();  // ascent, descent, leading
  std::vector<int32_t> read;
  for (unsigned i = 0; i < glyphs && !font.Overrun(); ++i) {
    read.push_back(static_cast<int16_t>(font.ReadU16()));
  }
  for (unsigned i = 0; i < glyphs && !font.Overrun(); ++i) font.ReadRect();
  // The bounds rectangles are bit-packed, and the kerning count starts on the next whole byte.
  font.DiscardBits();
  if (font.Overrun()) return;
  // Advances are stored only when every bound was read as well, so a cut-off layout leaves none
  // rather than a partial list.
  advances = std::move(read);
  const uint16_t pairs = font.ReadU16();
  for (unsigned i = 0; i < pairs && !font.Overrun(); ++i) {
    Kern kern;
    kern.code1 = wideCodes ? font.ReadU16() : font.ReadU8();
    kern.code2 = wideCodes ? font.ReadU16() : font.ReadU8();
    kern.adjustment = static_cast<int16_t>(font.ReadU16());
    if (!font.Overrun()) kerning.push_back(kern);
  }
}

int32_t MovieFont::GlyphFor(uint16_t wanted) const {
  // When codes repeat, the first matching glyph wins.
  const auto hit = std::find(codes.begin(), codes.end(), wanted);
  return hit == codes.end() ? -1 : static_cast<int32_t>(hit - codes.begin());
}

void MovieFont::Keep(swf::TagFont& font) const {
  swf::TagFont::kept_record_t definition{code, {body.begin(), body.end()}, longHeader};
  swf::TagFont::kept_record_t info;
  if (infoCode != 0) info = {infoCode, {infoBody.begin(), infoBody.end()}, infoLongHeader};
  font.KeepMovieDefinition(std::move(definition), std::move(info), emSquare);
  font.SetName(name.c_str());
  font.SetBold(bold);
  font.SetItalic(italic);
  for (size_t i = 0; i < codes.size(); ++i) {
    // Glyphs beyond the advances get kNoAdvance; that is every glyph of a DefineFont or of a font
    // without layout. The glyph's position in the code table is passed as its index.
    const int32_t advance = i < advances.size() ? advances[i] : swf::TagFont::kNoAdvance;
    font.AddGlyph(codes[i], nullptr, advance, static_cast<int32_t>(i));
  }
  for (const Kern& kern : kerning) font.AddKern(kern.code1, kern.code2, kern.adjustment);
}

}  // namespace movie
