// A static text: style changes and UTF-16 strings that are resolved into glyph numbers and
// advances of a TagFont at save time and written as DefineText or DefineText2.
#pragma once

#include <cstdint>
#include <limits>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "swf/Color.h"
#include "swf/Matrix.h"
#include "swf/Rectangle.h"
#include "swf/TagBase.h"
#include "swf/TagFont.h"
#include "swf/Vectors.h"

namespace swf {

class TagFont;

// What a rebuilt text is made of: the font wish and the strings with their styles. The
// text rebuilding fills one per text tag; the font lookup reads the font wish and the
// characters, TagText::FillFromDefinition the rest.
struct TextDefinition {
  static constexpr int32_t kNoAdvance = std::numeric_limits<int32_t>::min();

  // A glyph as a movie's text record gave it: its number in the movie's font and its
  // advance in twips.
  struct KeptGlyph {
    uint32_t index = 0;
    int32_t advance = 0;
  };

  struct Entry {
    std::u16string text;
    uint16_t height = 0;  // twips
    uint32_t color = 0;   // red in bits 0-7, green 8-15, blue 16-23, alpha 24-31
    bool hasColor = true;  // false: no colour is written, the player's default draws
    int32_t x = 0;        // twips
    int32_t y = 0;
    int32_t advance = kNoAdvance;  // twips per glyph; kNoAdvance takes the font's
    // The font of this entry and those after it, until the next entry that names one.
    TagFont* font = nullptr;
    // The movie's own glyphs for `text`, drawn as they were when `font` is the movie's
    // definition kept as it was.
    std::vector<KeptGlyph> keptGlyphs;
  };

  std::string fontName;  // system code page; a face name, "system", empty or a file path
  uint8_t bold = 0;
  uint8_t italic = 0;
  std::vector<Entry> entries;
  int32_t xmin = 0, ymin = 0, xmax = 0, ymax = 0;  // twips
  Matrix matrix;

  void SetFont(std::string_view name, bool isBold, bool isItalic) {
    fontName.assign(name);
    bold = isBold ? 1 : 0;
    italic = isItalic ? 1 : 0;
  }
  void AddEntry(std::u16string_view text, uint16_t height, uint32_t color, int32_t x, int32_t y,
                int32_t advance) {
    Entry& entry = entries.emplace_back();
    entry.text.assign(text);
    entry.height = height;
    entry.color = color;
    entry.x = x;
    entry.y = y;
    entry.advance = advance;
  }
};

class TagText : public TagBaseID {
 public:
  // One marker for "no advance given" throughout: definitions, texts and fonts.
  static constexpr int32_t kNoAdvance = TextDefinition::kNoAdvance;
  static_assert(kNoAdvance == TagFont::kNoAdvance);

  struct text_define_t : ItemBase {
    explicit text_define_t(int32_t what) : what(what) {}
    int32_t what;  // 1 setup, 0 entry
  };

  struct text_setup_t : text_define_t {
    text_setup_t() : text_define_t(1) {}
    uint8_t hasFont = 0;
    TagFont* font = nullptr;
    uint16_t height = 0;  // twips
    uint8_t hasExtraX = 0;
    int32_t extraX = 0;  // twips of the spaces that open the run, filled at save time
    uint8_t hasX = 0;
    int32_t x = 0;  // twips
    uint8_t hasY = 0;
    int32_t y = 0;
    uint8_t hasColor = 0;
    Color color;

    bool AnySet() const { return hasFont || hasExtraX || hasX || hasY || hasColor; }
  };

  // One glyph of a resolved run.
  struct resolved_glyph_t {
    uint16_t code;
    uint16_t glyphNumber;
    int32_t listIndex;  // in the font's sorted glyph list
    int32_t position;
    int32_t advance;  // twips
    int32_t empty;
  };
  static_assert(sizeof(resolved_glyph_t) == 20);

  // The glyph list index of a glyph kept from the movie's record: its glyph number is the
  // movie's own.
  static constexpr int32_t kKeptGlyph = -2;

  struct text_entry_t : text_define_t {
    text_entry_t() : text_define_t(0) {}
    char16_t* text = nullptr;            // owned copy, blocks of the text
    int32_t fixedAdvance = kNoAdvance;   // twips; kNoAdvance takes the font's advances
    int32_t length = 0;                  // UTF-16 units
    int32_t glyphCount = 0;              // stored glyphs; only the first entry of a run holds them
    resolved_glyph_t* glyphs = nullptr;  // the whole run's, on its first entry
    TextDefinition::KeptGlyph* kept = nullptr;  // owned; the movie's glyphs for `text`
    int32_t keptCount = 0;
  };

  explicit TagText(TagBase* parent);

  const Matrix& GetMatrix() const { return matrix_; }
  void SetMatrix(const Matrix& matrix) { matrix_ = matrix; }
  const Rectangle& GetBounds() const { return bounds_; }
  void SetBounds(const Rectangle& bounds) { bounds_ = bounds; }

  // Pending style for the next string. SetFont also marks the font as referenced.
  void SetFont(TagFont* font, uint16_t height);
  void SetPosition(int32_t x, int32_t y);
  void SetColor(const Color& color);
  // Appends the pending style as a setup record, if anything is pending.
  void FlushSetup();
  // Appends a string; `fixedAdvance` in twips replaces the font's advances when set.
  void AddText(std::u16string_view text, int32_t fixedAdvance = kNoAdvance);
  // The same, with the glyphs the movie drew `text` with; they are written as they were
  // while the entry's font is the movie's own definition.
  void AddText(std::u16string_view text, int32_t fixedAdvance,
               std::span<const TextDefinition::KeptGlyph> kept);
  // Bounds, matrix and every entry of `definition` (font and height where the entry names
  // a font, colour, position, string, advance, kept glyphs). Entries before the first that
  // names a font take the one set by the caller.
  void FillFromDefinition(const TextDefinition& definition);

  const Vectors& Records() const { return records_; }
  // 1 (DefineText) or 3 (DefineText2), decided by PrepareSave.
  int32_t TextVersion() const { return version_; }

  // Resolves every run against its font and marks the glyphs used. Throws error 7 when a
  // string with characters has no font to be drawn with.
  int PrepareSave() override;
  int Save(Data& data) override;

 private:
  void DefineText(int32_t first, text_setup_t& setup, TagFont& font, uint16_t height);

  Matrix matrix_;
  Rectangle bounds_;
  text_setup_t pending_;
  uint8_t entriesChanged_ = 0;
  int32_t version_ = 1;
  Vectors records_;
};

}  // namespace swf
