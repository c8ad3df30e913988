/*
 * Keeps a font's glyphs sorted by code, along with its kerning pairs and metrics, and writes the
 * font in one of three forms. Other tags mark the glyphs they need through FindGlyph or UseGlyphs.
 * PrepareSave first clears those marks, so it must run before the marking tags' own passes.
 * PrepareSaveFinal, once the version is final, numbers the marked glyphs, serializes their shapes
 * and fills the offset table, choosing DefineFont or DefineFont2 and narrow or wide codes and
 * offsets. Save then writes either the records kept from a movie unchanged, a DefineFont2, or a
 * DefineFont followed where needed by DefineFontInfo or DefineFontInfo2.
 */
#include "swf/TagFont.h"

#include <algorithm>
#include <cstring>

#include "swf/Diagnostics.h"
#include "swf/Errors.h"
#include "swf/StringForm.h"
#include "swf/TagFlags.h"

namespace swf {
namespace {

// The flag bits of each save form for encodings 0..3; other values write none.
uint8_t EncodingBitsFont2(int32_t encoding) {
  // Only versions before 6 use these bits; from 6 on, the callers leave the encoding bits out.
  switch (encoding) {
    case TagFont::kEncodingAnsi:
      return Font2Flag::kANSI;
    case TagFont::kEncodingUnicode:
      return Font2Flag::kUnicode;
    case TagFont::kEncodingShiftJis:
      return Font2Flag::kShiftJIS;
    default:
      return 0;
  }
}

uint8_t EncodingBitsFontInfo(int32_t encoding) {
  switch (encoding) {
    case TagFont::kEncodingAnsi:
      return FontInfoFlag::kANSI;
    case TagFont::kEncodingUnicode:
      return FontInfoFlag::kUnicode;
    case TagFont::kEncodingShiftJis:
      return FontInfoFlag::kShiftJIS;
    default:
      return 0;
  }
}

// A rectangle with zero width or zero height counts as empty.
bool NonEmpty(const Rectangle& r) { return r.xmin < r.xmax && r.ymin < r.ymax; }

}  // namespace

bool TagFont::font_glyph_t::IsEmpty() const { return !shape || shape->Records().Count() == 0; }

TagFont::TagFont(TagBase* parent) : TagBaseID("font", parent) {}

void TagFont::SetName(const char* name) {
  ReplaceString(name_, name);
}

void TagFont::SetLanguage(int32_t language) {
  language_ = language >= LOCALE && language <= TRADITIONAL_CHINESE ? language : LANGUAGE_NONE;
}

void TagFont::SetLayout(int32_t ascent, int32_t descent, int32_t leading) {
  ascent_ = ascent;
  descent_ = descent;
  leading_ = leading;
}

int32_t TagFont::Locate(uint16_t code, int32_t& position) const {
  const int32_t count = glyphs_.Count();
  // Both branches rely on glyphs_ being sorted by code, which AddGlyph keeps by inserting at the
  // position found here. Lists of up to 3 glyphs are scanned from the end, and longer ones are
  // halved. When the code is absent, position receives the insertion point.
  if (count > 3) {
    int32_t lo = 0, hi = count;
    while (lo < hi) {
      const int32_t mid = lo + (hi - lo) / 2;
      const uint16_t c = Glyph(mid)->code;
      if (c == code) {
        position = mid;
        return mid;
      }
      if (c < code)
        lo = mid + 1;
      else
        hi = mid;
    }
    position = lo;
    return -1;
  }
  // Example: with codes 65 and 67, looking up 66 finds 67 (above) at index 1, then 65 (below) at
  // index 0, so position becomes 1 and -1 is returned.
  for (int32_t i = count - 1; i >= 0; --i) {
    const uint16_t c = Glyph(i)->code;
    if (c == code) {
      position = i;
      return i;
    }
    if (c < code) {
      position = i + 1;
      return -1;
    }
  }
  // The code is below every code in the list, or the list is empty, so it would go at the front.
  position = 0;
  return -1;
}

bool TagFont::FindGlyph(uint16_t code, uint8_t mark, glyph_info_t& info) {
  int32_t position = 0;
  const int32_t index = Locate(code, position);
  info.position = position;
  if (index >= 0) {
    font_glyph_t* glyph = Glyph(index);
    info.listIndex = index;
    info.glyphNumber = glyph->glyphNumber;
    // A glyph without its own advance uses the font's default advance.
    info.advance = glyph->advance != kNoAdvance ? glyph->advance : defaultAdvance_;
    info.empty = glyph->IsEmpty();
    // A glyph with an outline is always marked 1, while an empty one takes the caller's mark. A
    // mark of 0 therefore leaves an empty glyph out of the written font.
    glyph->used = info.empty ? mark : 1;
    return true;
  }
  // Without a glyph for space, a known space advance still lets text lay out spaces; the result
  // has no list index and glyph number 0.
  if (code == ' ' && spaceAdvance_ != kNoAdvance) {
    info.listIndex = -1;
    info.glyphNumber = 0;
    info.advance = spaceAdvance_;
    info.empty = true;
    return true;
  }
  return false;
}

void TagFont::AddGlyph(uint16_t code, TagShape* shape, int32_t advance, int32_t glyphIndex) {
  int32_t position = 0;
  // A duplicate code leaves the list unchanged; only a built font reports it.
  if (Locate(code, position) >= 0) {
    // Movies often hold several glyphs with one code (or none given); the first is the
    // one a player finds for the character.
    if (IsMovieDefinition()) return;
    Diagnose("WARNING: character 'u%hd' defined twice. Second instance ignored\n",
                 static_cast<int16_t>(code));
    return;
  }
  auto* glyph = AttachObject(new font_glyph_t, sizeof(font_glyph_t), "glyph of font");
  glyph->code = code;
  glyph->shape = shape;
  glyph->advance = advance;
  glyph->glyphIndex = glyphIndex;
  // Movie glyphs take their index in the movie's table as their number, because their records are
  // written back as read and PrepareSaveFinal never renumbers them.
  if (IsMovieDefinition()) glyph->glyphNumber = static_cast<uint16_t>(glyphIndex);
  glyphs_.Insert(position, glyph);
}

int32_t TagFont::Kerning(uint16_t code1, uint16_t code2) {
  if (kerning_.Count() == 0) return 0;
  // The sorted index is rebuilt whenever the pair count differs from the count it was built for,
  // as after AddKern.
  if (kernIndexed_ != kerning_.Count()) {
    kernIndex_.clear();
    for (int32_t k = 0; k < kerning_.Count(); ++k) {
      const font_kern_t* kern = Kern(k);
      // The key puts code1 in the high 16 bits and code2 in the low: 'A' (65) then 'V' (86) gives
      // 65 × 65536 + 86 = 4259926, so pairs sort by first code, then second.
      kernIndex_.emplace_back(uint32_t{kern->code1} << 16 | kern->code2, kern->adjustment);
    }
    // The first pair given for two codes counts.
    std::stable_sort(kernIndex_.begin(), kernIndex_.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    kernIndexed_ = kerning_.Count();
  }
  const uint32_t key = uint32_t{code1} << 16 | code2;
  // lower_bound lands on the first entry with the key, which after the stable sort is the pair
  // added first. No matching entry gives 0.
  const auto hit = std::lower_bound(kernIndex_.begin(), kernIndex_.end(), key,
                                    [](const auto& pair, uint32_t k) { return pair.first < k; });
  return hit != kernIndex_.end() && hit->first == key ? hit->second : 0;
}

void TagFont::KeepMovieDefinition(kept_record_t definition, kept_record_t info,
                                  int32_t emSquare) {
  kept_ = std::move(definition);
  keptInfo_ = std::move(info);
  // A non-positive em square falls back to 1024.
  emSquare_ = emSquare > 0 ? emSquare : 1024;
}

void TagFont::AddKern(uint16_t code1, uint16_t code2, int32_t adjustment) {
  auto* kern = AttachObject(new font_kern_t, sizeof(font_kern_t), "font kern");
  kern->code1 = code1;
  kern->code2 = code2;
  kern->adjustment = adjustment;
  kerning_.Set(-1, kern);
}

void TagFont::UseGlyphs(const char* selection, uint8_t mark) {
  if (glyphs_.Count() == 0) return;
  glyph_info_t info;
  // A null selection or "*" marks every glyph, so no diagnostic can arise.
  if (!selection || std::strcmp(selection, "*") == 0) {
    for (int32_t i = 0; i < glyphs_.Count(); ++i) FindGlyph(Glyph(i)->code, mark, info);
    return;
  }
  // Characters are signed bytes: the list is meant for 7-bit text.
  auto use = [&](int code) {
    if (!FindGlyph(static_cast<uint16_t>(code), mark, info)) {
      Diagnose("ERROR: the character %s (%d) doesn't exist in the font named \"%s\".\n",
               ShownCharacter(static_cast<char32_t>(code & 0xFF)).c_str(), code,
               name_ ? name_ : "");
    }
  };
  for (const char* p = selection; *p;) {
    const int first = static_cast<signed char>(p[0]);
    // A character, a '-' and another character form an inclusive range in either order: "a-cx"
    // marks a, b, c and x, and "c-a" marks a, b and c. A '-' at the very end is taken as a
    // character.
    if (p[1] == '-' && p[2]) {
      int last = static_cast<signed char>(p[2]);
      int from = std::min(first, last);
      last = std::max(first, last);
      for (int code = from; code <= last; ++code) use(code);
      p += 3;
    } else {
      use(first);
      ++p;
    }
  }
}

bool TagFont::Identifies(int, uint16_t id) { return id == Id(); }

int TagFont::PrepareSave() {
  // Marks from an earlier save are cleared here; the tags that use the font mark their glyphs
  // again in their own PrepareSave.
  for (int32_t i = 0; i < glyphs_.Count(); ++i) Glyph(i)->used = 0;
  neededByEditText_ = 0;
  // A movie definition is written as read, so it needs no marks and raises no version.
  if (IsMovieDefinition()) return 0;
  if (keepsEveryGlyph_) {
    for (int32_t i = 0; i < glyphs_.Count(); ++i) Glyph(i)->used = 1;
    neededByEditText_ = 1;
  }
  // Only languages beyond LOCALE raise the version to 6, the version from which the language byte
  // is written.
  if (language_ != LANGUAGE_NONE && language_ != LOCALE) RaiseVersion(6);
  return 0;
}

int TagFont::PrepareSaveFinal() {
  // The movie's records are written as they were; their glyph numbers are fixed.
  if (IsMovieDefinition()) return 0;
  defineFont2_ = 0;
  // Codes are wide on request or from version 6 on, and the loop below also widens them for any
  // marked code above 255.
  wideCodes_ = wideCodesWanted_ || Version() > 5;
  // Layout is needed when the metrics differ from 750, 274 and 0, when kerning pairs exist, or
  // when a marked glyph has non-empty bounds.
  hasLayout_ = ascent_ != 750 || descent_ != 274 || leading_ != 0 || kerning_.Count() > 0;

  const int32_t count = glyphs_.Count();
  // The offset buffer only grows, and holds one entry per glyph plus the end offset.
  if (count + 1 > offsetCapacity_) {
    offsets_ = static_cast<uint32_t*>(
        ResizeBlock(offsets_, sizeof(uint32_t) * size_t(count + 1), "offsets to the glyphs"));
    offsetCapacity_ = count + 1;
  }
  offsetCount_ = 0;
  // The glyph data is rebuilt on each call; emplace also makes glyphData_ present, which Save
  // checks.
  Data& glyphData = glyphData_.emplace();

  int32_t n = 0;
  for (int32_t i = 0; i < count; ++i) {
    font_glyph_t* glyph = Glyph(i);
    if (!glyph->used) continue;
    if (glyph->code > 255) wideCodes_ = 1;
    if (glyph->shape && (NonEmpty(glyph->shape->Bounds(0)) || NonEmpty(glyph->shape->Bounds(1)))) {
      hasLayout_ = 1;
    }
    // Written glyphs are numbered 0..n-1 in code order, skipping unmarked ones; FindGlyph hands
    // out these numbers from then on.
    glyph->glyphNumber = static_cast<uint16_t>(n);
    // Offsets are first relative to the start of the glyph data; the table size is added below.
    offsets_[n++] = glyphData.ByteSize();
    if (glyph->shape) {
      glyph->shape->SaveGlyph(glyphData);
    } else {
      glyphData.AppendByte(0x11);  // an empty glyph: the bit sizes and the end record
      glyphData.AppendByte(0);
    }
    glyphData.AlignToByte();
  }
  const uint32_t length = glyphData.ByteSize();
  offsets_[n] = length;
  offsetCount_ = n + 1;

  // Only an edit text field sets neededByEditText_. Without it, the font is a DefineFont, which
  // has no layout fields.
  if (neededByEditText_)
    defineFont2_ = 1;
  else
    hasLayout_ = 0;

  // This is the size of a table of 16-bit offsets: DefineFont2 also stores the end offset, while
  // DefineFont does not. For example, 3 glyphs give 8 bytes for DefineFont2 and 6 for DefineFont.
  uint64_t table = defineFont2_ ? 2 * uint64_t(n + 1) : 2 * uint64_t(n);
  // When the end offset would pass 16 bits, 32-bit offsets are used, which only DefineFont2 can
  // hold. Switching to DefineFont2 adds the end offset's 2 bytes to the table.
  wideOffsets_ = uint64_t{length} + table > 65535;
  if (wideOffsets_) {
    RaiseVersion(3);
    if (!defineFont2_) {
      defineFont2_ = 1;
      table += 2;
    }
    // With 4-byte entries, the table is twice its 16-bit size: 4 offsets take 16 bytes, so each
    // offset grows by 16.
    for (int32_t i = 0; i < offsetCount_; ++i) offsets_[i] += static_cast<uint32_t>(2 * table);
  } else {
    // Every offset here is at most length plus table, which the check above kept within 16 bits.
    for (int32_t i = 0; i < offsetCount_; ++i) offsets_[i] = (offsets_[i] + table) & 0xFFFF;
  }
  return 0;
}

void TagFont::AppendName(Data& data) const {
  const std::string name = name_ ? EncodeModelString(name_) : std::string();
  // A name longer than 255 bytes after encoding is cut to fit the single length byte.
  const size_t length = std::min<size_t>(name.size(), 255);
  data.AppendByte(static_cast<uint8_t>(length));
  data.AppendBytes(name.data(), length);
}

void TagFont::AppendCodes(Data& data) const {
  // The codes follow the same order and the same marked subset as the glyph data, so the nth code
  // belongs to glyph number n.
  for (int32_t i = 0; i < glyphs_.Count(); ++i) {
    const font_glyph_t* glyph = Glyph(i);
    if (!glyph->used) continue;
    if (wideCodes_)
      data.AppendU16(glyph->code);
    else
      data.AppendByte(static_cast<uint8_t>(glyph->code));
  }
}

int TagFont::Save(Data& data) {
  if (IsMovieDefinition()) {
    for (const kept_record_t* record : {&kept_, &keptInfo_}) {
      // A kept record with code 0 is skipped.
      if (record->code == 0) continue;
      // The kept long-header flag reproduces the movie's header form, even for a short body.
      WriteTagHeader(data, record->code, static_cast<uint32_t>(record->body.size()),
                     record->longHeader);
      data.AppendBytes(record->body.data(), record->body.size());
    }
    return 0;
  }
  // A code table of 65536 glyphs does not fit the 16-bit count.
  if (WrittenGlyphCount() > 65535 || !glyphData_) return 1;
  if (defineFont2_)
    SaveDefineFont2(data);
  else
    SaveDefineFont(data);
  return 0;
}

void TagFont::SaveDefineFont2(Data& data) {
  const bool modern = Version() > 5;
  Data body;
  body.AppendU16(Id());
  uint8_t flags = hasLayout_ ? Font2Flag::kHasLayout : 0;
  // From version 6 on, the encoding bits are left out and the language byte is written; before 6
  // that byte is 0.
  if (!modern) flags |= EncodingBitsFont2(encoding_);
  if (wideOffsets_) flags |= Font2Flag::kWideOffsets;
  if (wideCodes_) flags |= Font2Flag::kWideCodes;
  if (italic_) flags |= Font2Flag::kItalic;
  if (bold_) flags |= Font2Flag::kBold;
  body.AppendByte(flags);
  body.AppendByte(modern ? static_cast<uint8_t>(language_) : 0);
  AppendName(body);
  // The glyph count leaves out the end offset.
  body.AppendU16(static_cast<uint16_t>(offsetCount_ - 1));
  for (int32_t i = 0; i < offsetCount_; ++i) {
    if (wideOffsets_)
      body.AppendU32(offsets_[i]);
    else
      body.AppendU16(static_cast<uint16_t>(offsets_[i]));
  }
  body.AppendData(*glyphData_);
  AppendCodes(body);

  if (hasLayout_) {
    body.AppendU16(static_cast<uint16_t>(ascent_));
    body.AppendU16(static_cast<uint16_t>(descent_));
    body.AppendU16(static_cast<uint16_t>(leading_));
    // Advances and then bounds follow, one entry per written glyph, in the same order as the
    // codes.
    for (int32_t i = 0; i < glyphs_.Count(); ++i) {
      const font_glyph_t* glyph = Glyph(i);
      if (!glyph->used) continue;
      const int32_t advance = glyph->advance != kNoAdvance ? glyph->advance : defaultAdvance_;
      body.AppendU16(static_cast<uint16_t>(advance));
    }
    for (int32_t i = 0; i < glyphs_.Count(); ++i) {
      const font_glyph_t* glyph = Glyph(i);
      if (!glyph->used) continue;
      const Rectangle bounds = glyph->shape ? glyph->shape->Bounds(0) : Rectangle{};
      bounds.Save(body);
      body.AlignToByte();
    }
    // Pairs whose glyphs are not written would name codes the player cannot find.
    Data pairs;
    uint32_t written = 0;
    // The pair count is a 16-bit field, so at most 65535 pairs are written.
    for (int32_t k = 0; k < kerning_.Count() && written < 65535; ++k) {
      const font_kern_t* kern = Kern(k);
      int32_t position = 0;
      // Locate's index is used only to check each glyph's mark; the insertion position is ignored.
      const int32_t left = Locate(kern->code1, position);
      const int32_t right = Locate(kern->code2, position);
      if (left < 0 || right < 0 || !Glyph(left)->used || !Glyph(right)->used) continue;
      if (wideCodes_) {
        pairs.AppendU16(kern->code1);
        pairs.AppendU16(kern->code2);
      } else {
        pairs.AppendByte(static_cast<uint8_t>(kern->code1));
        pairs.AppendByte(static_cast<uint8_t>(kern->code2));
      }
      pairs.AppendU16(static_cast<uint16_t>(kern->adjustment));
      ++written;
    }
    body.AppendU16(static_cast<uint16_t>(written));
    body.AppendData(pairs);
  }
  body.AlignToByte();
  WriteTagHeader(data, kTagDefineFont2, body.ByteSize());
  data.AppendData(body);
}

void TagFont::SaveDefineFont(Data& data) {
  const int32_t n = offsetCount_ - 1;
  Data font;
  font.AppendU16(Id());
  // With no glyphs, the offset table is a single zero word.
  if (n == 0) {
    font.AppendU16(0);
  } else {
    for (int32_t i = 0; i < n; ++i) font.AppendU16(static_cast<uint16_t>(offsets_[i]));
  }
  font.AppendData(*glyphData_);
  WriteTagHeader(data, kTagDefineFont, font.ByteSize());
  data.AppendData(font);

  // The info record is left out only when it adds nothing: no name, no style, no language beyond
  // LOCALE, and at least one glyph. With no glyphs it is always written.
  const bool hasName = name_ && *name_;
  if (!hasName && !bold_ && !italic_ && (language_ == LANGUAGE_NONE || language_ == LOCALE) &&
      n > 0) {
    return;
  }
  const bool modern = Version() >= 6;
  Data info;
  info.AppendU16(Id());
  AppendName(info);
  // Version 6 and later write DefineFontInfo2, with no encoding bits and with a language byte
  // after the flags.
  uint8_t flags = modern ? 0 : EncodingBitsFontInfo(encoding_);
  if (italic_) flags |= FontInfoFlag::kItalic;
  if (bold_) flags |= FontInfoFlag::kBold;
  if (wideCodes_) flags |= FontInfoFlag::kWideCodes;
  info.AppendByte(flags);
  if (modern) info.AppendByte(static_cast<uint8_t>(language_));
  AppendCodes(info);
  WriteTagHeader(data, modern ? kTagDefineFontInfo2 : kTagDefineFontInfo, info.ByteSize());
  data.AppendData(info);
}

}  // namespace swf
