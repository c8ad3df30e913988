// A font the system writes into the movie: glyph shapes in a 1024-unit EM square with
// their codes, advances and kerning, written as DefineFont2 or as DefineFont followed by
// DefineFontInfo / DefineFontInfo2. Only glyphs that texts mark as used are written.
#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

#include "swf/Data.h"
#include "swf/TagBase.h"
#include "swf/TagShape.h"
#include "swf/Vectors.h"

namespace swf {

class TagFont : public TagBaseID {
 public:
  // Marks an advance that is not known (a glyph without metrics, no space advance).
  static constexpr int32_t kNoAdvance = std::numeric_limits<int32_t>::min();

  // Encoding values; each save form spells them with its own flag bits.
  enum Encoding : int32_t {
    kEncodingNone = 0,
    kEncodingAnsi = 1,
    kEncodingUnicode = 2,
    kEncodingShiftJis = 3
  };

  struct font_glyph_t : ItemBase {
    uint16_t code = 0;
    uint16_t glyphNumber = 0;      // position among the written glyphs, set by the final pass
    TagShape* shape = nullptr;     // a child of the font
    int32_t advance = kNoAdvance;  // EM units
    uint8_t used = 0;
    int32_t glyphIndex = 0;  // index in the source font file, to match kerning pairs

    // A space, for example: nothing to draw.
    bool IsEmpty() const;
  };

  struct font_kern_t : ItemBase {
    uint16_t code1 = 0;
    uint16_t code2 = 0;
    int32_t adjustment = 0;  // EM units
  };

  // What FindGlyph learnt about a code.
  struct glyph_info_t {
    int32_t position = 0;    // index in the sorted list, or where the code would be inserted
    int32_t listIndex = -1;  // -1: a space that has no glyph of its own
    uint16_t glyphNumber = 0;
    int32_t advance = kNoAdvance;  // EM units; the default advance when the glyph has none
    bool empty = false;
  };

  explicit TagFont(TagBase* parent);

  void SetName(const char* name);
  const char* GetName() const { return name_; }
  // 0..5 (LanguageCode); any other value is stored as -1.
  void SetLanguage(int32_t language);
  int32_t Language() const { return language_; }
  void SetEncoding(int32_t encoding) { encoding_ = encoding; }
  int32_t GetEncoding() const { return encoding_; }
  // EM units. 750, 274 and 0 stand for "no layout information".
  void SetLayout(int32_t ascent, int32_t descent, int32_t leading);
  int32_t Ascent() const { return ascent_; }
  int32_t Descent() const { return descent_; }
  int32_t Leading() const { return leading_; }
  void SetBold(bool bold) { bold_ = bold ? 1 : 0; }
  bool Bold() const { return bold_ != 0; }
  void SetItalic(bool italic) { italic_ = italic ? 1 : 0; }
  bool Italic() const { return italic_ != 0; }
  void SetWideCodesWanted(bool wanted) { wideCodesWanted_ = wanted ? 1 : 0; }
  bool WideCodesWanted() const { return wideCodesWanted_ != 0; }
  // Set by an edit text during the first pass; forces DefineFont2.
  void SetNeededByEditText(bool needed) { neededByEditText_ = needed ? 1 : 0; }
  bool NeededByEditText() const { return neededByEditText_ != 0; }
  // A font no field names but fields may still draw with (an HTML field's bold face): every
  // glyph is written, with the layout, as for a field.
  void SetKeepsEveryGlyph(bool keep) { keepsEveryGlyph_ = keep ? 1 : 0; }
  void SetReferenced(bool referenced) { referenced_ = referenced ? 1 : 0; }
  bool Referenced() const { return referenced_ != 0; }
  void SetDefaultAdvance(int32_t advance) { defaultAdvance_ = advance; }
  void SetSpaceAdvance(int32_t advance) { spaceAdvance_ = advance; }

  // Looks `code` up. On success the glyph's used flag becomes `mark` for an empty glyph
  // and 1 for any other. A space without glyph is found when a space advance is set.
  bool FindGlyph(uint16_t code, uint8_t mark, glyph_info_t& info);
  // Adds a glyph in code order; `shape` should be a child of the font. A second glyph for
  // a code already present is ignored with a warning on stderr.
  void AddGlyph(uint16_t code, TagShape* shape, int32_t advance, int32_t glyphIndex);
  void AddKern(uint16_t code1, uint16_t code2, int32_t adjustment);
  // Marks glyphs used: null or "*" marks all; otherwise single characters and ranges such
  // as "a-z" (7-bit characters). Missing characters are reported on stderr.
  void UseGlyphs(const char* selection, uint8_t mark);

  // The EM square that advances and kerning are measured in: 1024, or 20480 for a movie's
  // DefineFont3.
  int32_t EmSquare() const { return emSquare_; }
  // The adjustment (EM units) between two codes; 0 when the pair is not kerned.
  int32_t Kerning(uint16_t code1, uint16_t code2);

  // A font the movie defined, kept as it was: its records are written back byte for byte,
  // and each glyph keeps the number it has there (`glyphIndex` of AddGlyph), so texts use
  // the movie's own outlines and advances. `info` is the DefineFontInfo(2) of a DefineFont,
  // or empty.
  struct kept_record_t {
    int code = 0;
    std::vector<uint8_t> body;
    bool longHeader = false;
  };
  void KeepMovieDefinition(kept_record_t definition, kept_record_t info, int32_t emSquare);
  bool IsMovieDefinition() const { return kept_.code != 0; }

  int32_t GlyphCount() const { return glyphs_.Count(); }
  font_glyph_t* Glyph(int32_t listIndex) const { return glyphs_.GetAs<font_glyph_t>(listIndex); }
  int32_t KernCount() const { return kerning_.Count(); }
  const font_kern_t* Kern(int32_t index) const { return kerning_.GetAs<font_kern_t>(index); }

  // Computed by the final pass.
  bool DefineFont2Mode() const { return defineFont2_ != 0; }
  bool WideCodes() const { return wideCodes_ != 0; }
  bool WideOffsets() const { return wideOffsets_ != 0; }
  bool HasLayout() const { return hasLayout_ != 0; }
  int32_t WrittenGlyphCount() const { return offsetCount_ > 0 ? offsetCount_ - 1 : 0; }

  // A font compares its id only.
  bool Identifies(int code, uint16_t id) override;
  // Clears the used marks; the texts that follow mark what they need.
  int PrepareSave() override;
  // Numbers the used glyphs, writes their shapes and chooses the save form.
  int PrepareSaveFinal() override;
  // Fails (1, nothing written) only when more glyphs are used than the count field holds.
  int Save(Data& data) override;

 private:
  // Index of `code`, or -1 with `position` at the insertion point. Marks nothing.
  int32_t Locate(uint16_t code, int32_t& position) const;
  void SaveDefineFont2(Data& data);
  void SaveDefineFont(Data& data);
  void AppendName(Data& data) const;
  void AppendCodes(Data& data) const;

  uint8_t referenced_ = 0;
  char* name_ = nullptr;
  int32_t language_ = LANGUAGE_NONE;
  int32_t encoding_ = kEncodingNone;
  uint8_t bold_ = 0;
  uint8_t italic_ = 0;
  uint8_t wideCodesWanted_ = 0;
  uint8_t wideCodes_ = 0;
  uint8_t wideOffsets_ = 0;
  uint8_t hasLayout_ = 0;
  uint8_t neededByEditText_ = 0;
  uint8_t defineFont2_ = 0;
  uint8_t keepsEveryGlyph_ = 0;
  int32_t ascent_ = 750;
  int32_t descent_ = 274;
  int32_t leading_ = 0;
  int32_t defaultAdvance_ = 0;
  int32_t spaceAdvance_ = kNoAdvance;
  int32_t emSquare_ = 1024;
  kept_record_t kept_;
  kept_record_t keptInfo_;
  std::vector<std::pair<uint32_t, int32_t>> kernIndex_;  // code1 << 16 | code2, sorted
  int32_t kernIndexed_ = -1;  // kerning count when the index was built
  uint32_t* offsets_ = nullptr;  // "offsets to the glyphs", blocks of this manager
  int32_t offsetCapacity_ = 0;
  int32_t offsetCount_ = 0;
  std::optional<Data> glyphData_;
  Vectors glyphs_;
  Vectors kerning_;
};

}  // namespace swf
