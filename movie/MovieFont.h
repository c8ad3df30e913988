// A font as the movie defines it (DefineFont with its DefineFontInfo, DefineFont2,
// DefineFont3): what text rebuilding needs to draw with the movie's own glyphs, or to
// rebuild the font from a system face with every character it held.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "swf/TagFont.h"

namespace movie {

struct MovieFont {
  struct Kern {
    uint16_t code1 = 0;
    uint16_t code2 = 0;
    int16_t adjustment = 0;  // EM units of the font
  };

  uint16_t id = 0;
  int code = 0;  // DefineFont, DefineFont2 or DefineFont3
  std::span<const uint8_t> body;  // valid while the movie's bytes are
  bool longHeader = false;
  int infoCode = 0;  // DefineFontInfo(2) of a DefineFont; 0 when none was seen
  std::span<const uint8_t> infoBody;
  bool infoLongHeader = false;

  // Filled by Parse.
  bool parsed = false;
  bool usable = false;  // names its characters: a code for every glyph
  std::string name;     // bytes as stored
  bool bold = false;
  bool italic = false;
  int32_t emSquare = 1024;       // 20480 for DefineFont3
  std::vector<uint16_t> codes;   // one per glyph number
  std::vector<int32_t> advances; // one per glyph number, EM units; empty without layout
  std::vector<Kern> kerning;

  // Reads the records; damaged ones leave the font unusable. Bounded by the records.
  void Parse();
  // The glyph number a player draws `code` with, or -1.
  int32_t GlyphFor(uint16_t code) const;
  // Fills `font` (fresh) as this definition kept as it was: every glyph with its code,
  // number and advance, and the kerning pairs.
  void Keep(swf::TagFont& font) const;
};

}  // namespace movie
