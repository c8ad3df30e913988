/*
 * Collects a static text as a list of setup records, each a copy of the pending style, and string
 * entries, then turns them into a DefineText or DefineText2 in two steps. PrepareSave groups each
 * run of consecutive entries behind the setup before it. Through DefineText it resolves every unit
 * of the run against the running font into one resolved_glyph_t array on the run's first entry,
 * folding spaces into advances and choosing the version from the colour's alpha. Save then looks
 * up each glyph's final number in its font, sizes the bit fields from the largest number and
 * advance, and writes style and glyph records. PrepareSave must run before Save, since Save writes
 * only runs that hold a glyph array.
 */
#include "swf/TagText.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/Encoding.h"
#include "swf/Diagnostics.h"
#include "swf/Errors.h"
#include "swf/TagFlags.h"
#include "swf/TagFont.h"
#include "swf/TagShape.h"

namespace swf {
namespace {

// The glyph count of a record is a 7-bit field.
constexpr int32_t kChunkGlyphs = TextRecordFlag::kGlyphCount;

// A UTF-16 unit as the diagnostics print it: UTF-8, so that non-Latin characters read right.
std::string Printable(char16_t unit) { return ShownCharacter(unit); }

// An unnamed font prints as an empty name in the diagnostics.
const char* FontName(const TagFont& font) { return font.GetName() ? font.GetName() : ""; }

// Clamps a widened sum into int32_t, one above INT32_MIN, so that no saturated advance or offset
// can equal kNoAdvance.
int32_t Saturate(int64_t value) {
  return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN + 1, INT32_MAX));
}

// Clamps to the 16-bit record offset, so 40000 twips becomes 32767 rather than wrapping.
int16_t Offset16(int32_t value) { return static_cast<int16_t>(std::clamp(value, -32768, 32767)); }

// Copies only the style fields, leaving the ItemBase part of `to` as AttachObject made it.
void CopySetup(TagText::text_setup_t& to, const TagText::text_setup_t& from) {
  to.hasFont = from.hasFont;
  to.font = from.font;
  to.height = from.height;
  to.hasExtraX = from.hasExtraX;
  to.extraX = from.extraX;
  to.hasX = from.hasX;
  to.x = from.x;
  to.hasY = from.hasY;
  to.y = from.y;
  to.hasColor = from.hasColor;
  to.color = from.color;
}

}  // namespace

TagText::TagText(TagBase* parent) : TagBaseID("text", parent) {}

void TagText::SetFont(TagFont* font, uint16_t height) {
  pending_.font = font;
  pending_.height = height;
  pending_.hasFont = 1;
  if (font) font->SetReferenced(true);
}

void TagText::SetPosition(int32_t x, int32_t y) {
  pending_.x = x;
  pending_.y = y;
  pending_.hasX = pending_.hasY = 1;
}

void TagText::SetColor(const Color& color) {
  pending_.color = color;
  pending_.hasColor = 1;
}

void TagText::FlushSetup() {
  if (!pending_.AnySet()) return;
  // The setup is appended anyway; PrepareSave later refuses characters that still have no font.
  if (records_.Count() == 0 && !pending_.hasFont) {
    Diagnose("ERROR: the very first text record must be a setup with a font definition.\n");
  }
  auto* setup = AttachObject(new text_setup_t, sizeof(text_setup_t), "setup record in text tag");
  CopySetup(*setup, pending_);
  records_.Set(-1, setup);
  // Only the flags are cleared and the values stay, so the next setup carries just the fields set
  // again after this one.
  pending_.hasFont = pending_.hasExtraX = pending_.hasX = pending_.hasY = pending_.hasColor = 0;
}

void TagText::AddText(std::u16string_view text, int32_t fixedAdvance) {
  AddText(text, fixedAdvance, {});
}

void TagText::AddText(std::u16string_view text, int32_t fixedAdvance,
                      std::span<const TextDefinition::KeptGlyph> kept) {
  // With no record and nothing pending there is no font to draw with, so the string is dropped
  // after the diagnostic.
  if (records_.Count() == 0 && !pending_.AnySet()) {
    Diagnose("ERROR: can't record the glyph/string \"%s\" without a font definition.\n",
                 platform::Utf16ToUtf8(text).c_str());
    return;
  }
  // A pending style goes first, so the new entry belongs to the run it opens.
  FlushSetup();
  // Keeps (size + 1) UTF-16 units, the +1 being the terminator, within an int32_t byte count.
  if (text.size() > size_t(INT32_MAX) / sizeof(char16_t) - 1) Raise(kErrOutOfMemory);
  auto* entry =
      AttachObject(new text_entry_t, sizeof(text_entry_t), "string (glyph) entry in text tag");
  entry->text = static_cast<char16_t*>(
      AllocateBlock((text.size() + 1) * sizeof(char16_t), "string of a text entry"));
  if (!text.empty()) std::memcpy(entry->text, text.data(), text.size() * sizeof(char16_t));
  entry->text[text.size()] = 0;
  entry->length = static_cast<int32_t>(text.size());
  // Until DefineText runs, every entry counts one glyph per unit; DefineText then zeroes all but
  // the run's first.
  entry->glyphCount = entry->length;
  entry->fixedAdvance = fixedAdvance;
  if (!kept.empty()) {
    if (kept.size() > size_t(INT32_MAX) / sizeof(TextDefinition::KeptGlyph)) {
      Raise(kErrOutOfMemory);
    }
    entry->kept = static_cast<TextDefinition::KeptGlyph*>(AllocateBlock(
        kept.size() * sizeof(TextDefinition::KeptGlyph), "movie glyphs of a text entry"));
    std::memcpy(entry->kept, kept.data(), kept.size() * sizeof(TextDefinition::KeptGlyph));
    entry->keptCount = static_cast<int32_t>(kept.size());
  }
  records_.Set(-1, entry);
  // Makes the next PrepareSave drop the cached glyph arrays, whose runs may now have other
  // members.
  entriesChanged_ = 1;
}

void TagText::FillFromDefinition(const TextDefinition& definition) {
  bounds_ = Rectangle{definition.xmin, definition.xmax, definition.ymin, definition.ymax};
  matrix_ = definition.matrix;
  for (const TextDefinition::Entry& entry : definition.entries) {
    // Without a font the entry's setup names none, so its run draws with the font in force before
    // it, and the entry's height is not used.
    if (entry.font) SetFont(entry.font, entry.height);
    if (entry.hasColor) {
      // Unpacks red, green, blue and alpha from the low to the high byte: 0x80FF0000 gives blue
      // 255 and alpha 128.
      SetColor(Color{static_cast<uint8_t>(entry.color), static_cast<uint8_t>(entry.color >> 8),
                     static_cast<uint8_t>(entry.color >> 16),
                     static_cast<uint8_t>(entry.color >> 24)});
    }
    // Every entry sets a position, so each one gets its own setup record and therefore its own
    // run.
    SetPosition(entry.x, entry.y);
    AddText(entry.text, entry.advance, entry.keptGlyphs);
  }
}

void TagText::DefineText(int32_t first, text_setup_t& setup, TagFont& font, uint16_t height) {
  // The run is every entry from `first` up to the next setup; the head entry collects all their
  // glyphs.
  auto* head = records_.GetAs<text_entry_t>(first);
  int32_t end = first;
  int64_t total = 0;
  while (end < records_.Count() && records_.GetAs<text_define_t>(end)->what == 0) {
    auto* entry = records_.GetAs<text_entry_t>(end);
    total += entry->length;
    // Only the first entry carries the run's glyphs.
    if (end != first) entry->glyphCount = 0;
    ++end;
  }
  // total is the most glyphs the run can store; each unit dropped below lowers head->glyphCount
  // from it.
  if (total > INT32_MAX / int64_t{sizeof(resolved_glyph_t)}) Raise(kErrOutOfMemory);
  head->glyphCount = static_cast<int32_t>(total);
  if (total == 0) return;
  // An array kept from an earlier save is reused; PrepareSave frees it first when entries changed,
  // so its size still matches the run.
  if (!head->glyphs) {
    head->glyphs = static_cast<resolved_glyph_t*>(
        AllocateBlock(sizeof(resolved_glyph_t) * size_t(total),
                      "TagText::DefineText() -- array of entries with all the font information"));
  }

  resolved_glyph_t* glyphs = head->glyphs;
  int32_t stored = 0;
  bool extraStarted = false;
  const int32_t em = font.EmSquare();
  const bool movieFont = font.IsMovieDefinition();
  for (int32_t r = first; r < end; ++r) {
    const auto* entry = records_.GetAs<text_entry_t>(r);
    // The movie's own record for this string (one glyph per unit): drawn as it was.
    if (movieFont && entry->keptCount > 0 && entry->keptCount == entry->length) {
      for (int32_t g = 0; g < entry->keptCount; ++g) {
        const TextDefinition::KeptGlyph& kept = entry->kept[g];
        // kKeptGlyph as the list index tells Save to keep this glyph number instead of looking it
        // up in the font.
        glyphs[stored++] = {entry->text[g], static_cast<uint16_t>(kept.index), kKeptGlyph, 0,
                            kept.advance, 0};
      }
      continue;
    }
    int32_t previous = -1;  // the stored glyph before this unit, for kerning
    for (int32_t u = 0; u < entry->length; ++u) {
      const char16_t unit = entry->text[u];
      // A static text has no line breaks of its own: a control character draws nothing,
      // rather than the font's first glyph.
      if (IsControlCharacter(unit)) {
        // A dropped unit lowers the stored count, since the array was sized by units, and kerning
        // does not reach across it.
        --head->glyphCount;
        previous = -1;
        continue;
      }
      TagFont::glyph_info_t info;
      int32_t advance = 0;
      // A space the font has a glyph for is stored like any other glyph, so that the
      // text read back from the movie keeps its spaces; only a space known by its
      // advance alone is folded into its neighbours.
      if (font.FindGlyph(unit, 1, info)) {
        // The font's advance is in em units scaled by height: 512 of a 1024 em at 240 twips gives
        // 120 twips.
        advance = info.advance == kNoAdvance ? kNoAdvance
                                             : Saturate(int64_t{height} * info.advance / em);
      } else {
        Diagnose("ERROR: the character %s (%d) doesn't exist in the font named \"%s\".\n",
                     Printable(unit).c_str(), int{unit}, FontName(font));
        // An unknown character is drawn as the font's list entry 0 with advance 0, or the fixed
        // advance, and raises no second diagnostic.
        info.listIndex = 0;
        info.glyphNumber = 0;
        info.empty = false;
      }

      // An empty glyph outside the sorted list is a space known by its advance only: its width
      // goes onto the previous stored glyph or, before any, into the setup's extraX, which Save
      // adds to the X offset.
      if (info.empty && info.listIndex < 0) {
        if (advance == kNoAdvance) {
          Diagnose("ERROR: the character %s (%d) doesn't have any advance information in "
                       "font named \"%s\".\n",
                       Printable(unit).c_str(), int{unit}, FontName(font));
          advance = 0;
        }
        --head->glyphCount;
        if (stored > 0) {
          glyphs[stored - 1].advance = Saturate(int64_t{glyphs[stored - 1].advance} + advance);
        } else {
          setup.extraX = extraStarted ? Saturate(int64_t{setup.extraX} + advance) : advance;
          setup.hasExtraX = 1;
          extraStarted = true;
        }
        previous = -1;
        continue;
      }
      // A fixed advance replaces the font's advance and turns kerning off for the whole entry.
      if (entry->fixedAdvance != kNoAdvance) {
        advance = entry->fixedAdvance;
      } else if (previous >= 0) {
        // The pair's kerning moves this glyph, as the font's own layout would.
        const int32_t kern = font.Kerning(glyphs[previous].code, unit);
        // Kerning is in em units too, and it widens or narrows the previous glyph's advance, not
        // this one's.
        if (kern != 0) {
          glyphs[previous].advance =
              Saturate(int64_t{glyphs[previous].advance} + int64_t{height} * kern / em);
        }
      }
      if (advance == kNoAdvance) {
        Diagnose("ERROR: the character %s (%d) doesn't have any advance information (font: "
                     "\"%s\").\n",
                     Printable(unit).c_str(), int{unit}, FontName(font));
        advance = 0;
      }
      previous = stored;
      glyphs[stored++] = {unit, info.glyphNumber, info.listIndex, info.position, advance, 0};
    }
  }
}

int TagText::PrepareSave() {
  // Reset on each save, so a text that lost its translucent colour drops back to DefineText.
  version_ = 1;
  // An empty text returns without raising the movie version.
  if (records_.Count() == 0) return 0;
  if (entriesChanged_) {
    for (int32_t i = 0; i < records_.Count(); ++i) {
      auto* record = records_.GetAs<text_define_t>(i);
      // Only entries hold glyph arrays; freeing them makes DefineText allocate anew for the
      // changed runs.
      if (record->what == 0) FreeBlockAndClear(static_cast<text_entry_t*>(record)->glyphs);
    }
  }

  text_setup_t* setup = nullptr;
  TagFont* font = nullptr;
  uint16_t height = 0;
  int32_t level = 1;
  for (int32_t i = 0; i < records_.Count(); ++i) {
    auto* record = records_.GetAs<text_define_t>(i);
    if (record->what == 1) {
      setup = static_cast<text_setup_t*>(record);
      // Spaces that open the run are measured again below.
      setup->hasExtraX = 0;
      setup->extraX = 0;
      if (setup->hasFont) {
        // A setup without a font keeps the font and height of the one before it.
        font = setup->font;
        height = setup->height;
      }
      // A colour with alpha other than 255 needs DefineText2 (3); a setup without colour resets
      // the need to 1.
      level = setup->hasColor && setup->color.alpha != 255 ? 3 : 1;
      continue;
    }
    auto* entry = static_cast<text_entry_t*>(record);
    int32_t end = i;
    bool hasCharacters = false;
    // The run ends at the next setup or at the end of the list.
    while (end < records_.Count() && records_.GetAs<text_define_t>(end)->what == 0) {
      hasCharacters |= records_.GetAs<text_entry_t>(end)->length > 0;
      ++end;
    }
    // Glyphs without a font cannot be drawn; writing them would give the player a record
    // it cannot resolve.
    if (hasCharacters && (!font || !setup)) {
      Raise(kErrLoadFont, Detail("text %u: glyphs without a font", unsigned{Id()}));
    }
    if (font && setup) {
      DefineText(i, *setup, *font, height);
      // Only a run that kept a glyph raises the version, so a translucent colour on blank text
      // stays DefineText.
      if (entry->glyphCount != 0) version_ = std::max(version_, level);
    }
    // Skips past the run's other entries, which DefineText already handled.
    i = end - 1;
  }
  RaiseVersion(static_cast<uint8_t>(version_));
  return 0;
}

int TagText::Save(Data& data) {
  // The colour carries alpha only in DefineText2.
  const bool withAlpha = version_ == 3;

  // Glyph numbers are only known once the fonts have numbered their used glyphs.
  unsigned glyphBits = 1, advanceBits = 1;
  TagFont* font = nullptr;
  for (int32_t i = 0; i < records_.Count(); ++i) {
    auto* record = records_.GetAs<text_define_t>(i);
    if (record->what == 1) {
      auto* setup = static_cast<text_setup_t*>(record);
      if (setup->hasFont) font = setup->font;
      continue;
    }
    auto* entry = static_cast<text_entry_t*>(record);
    if (!entry->glyphs) continue;
    for (int32_t g = 0; g < entry->glyphCount; ++g) {
      resolved_glyph_t& glyph = entry->glyphs[g];
      const int32_t index = glyph.listIndex;
      // A missing character, or a glyph the font did not write, becomes the first glyph.
      if (index != kKeptGlyph) glyph.glyphNumber =
          font && index >= 0 && index < font->GlyphCount() && font->Glyph(index)->used
              ? font->Glyph(index)->glyphNumber
              : 0;
      // Both widths start at 1 and grow to the largest field; glyph numbers up to 5 need 3 bits.
      glyphBits = std::max(glyphBits, UnsignedBitSize(glyph.glyphNumber));
      advanceBits = std::max(advanceBits, SignedBitSize(glyph.advance));
    }
  }

  Data records;
  const text_setup_t* setup = nullptr;
  const TagFont* runningFont = nullptr;
  uint16_t runningHeight = 0;
  int64_t runningX = 0, runningY = 0;
  Color runningColor{0, 0, 0, 0};
  for (int32_t i = 0; i < records_.Count(); ++i) {
    auto* record = records_.GetAs<text_define_t>(i);
    if (record->what == 1) {
      setup = static_cast<const text_setup_t*>(record);
      continue;
    }
    auto* entry = static_cast<const text_entry_t*>(record);
    // Entries after a run's head have a count of 0 and are skipped, so each run is written once,
    // from its head.
    if (!entry->glyphs || entry->glyphCount <= 0) continue;
    // Each chunk needs a style record before its glyph record; only the first chunk carries the
    // setup's changes.
    for (int32_t start = 0; start < entry->glyphCount; start += kChunkGlyphs) {
      // Glyph entries are bit-packed, so each new record starts on a byte.
      records.AlignToByte();
      if (start == 0 && setup) {
        // The leading spaces folded into extraX move the first glyph right: x 100 with extraX 60
        // writes 160.
        const int32_t x =
            Offset16(Saturate(int64_t{setup->x} + (setup->hasExtraX ? setup->extraX : 0)));
        const int32_t y = Offset16(setup->y);
        // A field equal to what the player already has is left out; runningX follows the pen
        // through every advance written, so an X where the previous run ended is omitted.
        const bool hasX = setup->hasX && x != runningX;
        const bool hasY = setup->hasY && y != runningY;
        // The font record also carries the height, so a change of height alone writes the font id
        // again.
        const bool hasFont = setup->hasFont && setup->font &&
                             (setup->font != runningFont || setup->height != runningHeight);
        const bool hasColor = setup->hasColor && !(setup->color == runningColor);
        uint8_t flags = TextRecordFlag::kStyleRecord;
        if (hasFont) flags |= TextRecordFlag::kHasFont;
        if (hasColor) flags |= TextRecordFlag::kHasColor;
        if (hasY) flags |= TextRecordFlag::kHasYOffset;
        if (hasX) flags |= TextRecordFlag::kHasXOffset;
        records.AppendByte(flags);
        // The fields follow the record's order (font id, colour, X, Y, then height), which is why
        // hasFont is tested twice.
        if (hasFont) {
          records.AppendU16(setup->font->Id());
          runningFont = setup->font;
        }
        if (hasColor) {
          setup->color.Save(records, withAlpha);
          runningColor = setup->color;
        }
        if (hasX) {
          records.AppendU16(static_cast<uint16_t>(x));
          runningX = x;
        }
        if (hasY) {
          records.AppendU16(static_cast<uint16_t>(y));
          runningY = y;
        }
        if (hasFont) {
          records.AppendU16(setup->height);
          runningHeight = setup->height;
        }
      } else {
        records.AppendByte(TextRecordFlag::kStyleRecord);  // a style record that changes nothing
      }
      const int32_t count = std::min(kChunkGlyphs, entry->glyphCount - start);
      // A glyph record: the top bit clear, then the count.
      records.AppendByte(static_cast<uint8_t>(count & TextRecordFlag::kGlyphCount));
      for (int32_t g = start; g < start + count; ++g) {
        const resolved_glyph_t& glyph = entry->glyphs[g];
        records.AppendBits(glyph.glyphNumber, glyphBits);
        records.AppendBits(static_cast<uint32_t>(glyph.advance), advanceBits);
        runningX += glyph.advance;
      }
    }
  }
  // Ends the record list after all runs.
  records.AppendByte(TextRecordFlag::kEndOfRecords);

  Data body;
  body.AppendU16(Id());
  bounds_.Save(body);
  matrix_.Save(body);
  body.AppendByte(static_cast<uint8_t>(glyphBits));
  body.AppendByte(static_cast<uint8_t>(advanceBits));
  body.AppendData(records);
  WriteTagHeader(data, version_ == 3 ? kTagDefineText2 : kTagDefineText, body.ByteSize());
  data.AppendData(body);
  // Lets the next PrepareSave reuse the glyph arrays unless strings are added before it.
  entriesChanged_ = 0;
  return 0;
}

}  // namespace swf
