// Finding the font file for a face name with a bold and an italic wish, among the outline
// fonts that fontconfig knows.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace fonts {

// One installed face as the lookup sees it. Weight, slant and width use fontconfig's
// scales (FC_WEIGHT_*, FC_SLANT_*, FC_WIDTH_*).
struct FontCandidate {
  std::vector<std::string> families;
  std::string style;
  int weight = 80;  // FC_WEIGHT_REGULAR
  int slant = 0;    // FC_SLANT_ROMAN
  int width = 100;  // FC_WIDTH_NORMAL
  std::string file;

  bool IsBold() const;    // bold or heavier
  bool IsItalic() const;  // italic or oblique
};

struct FontFileMatch {
  std::string valueName;  // family and style of the chosen face, e.g. "DejaVu Sans Bold"
  std::string file;       // absolute path
};

// The matching rules over `candidates`. Faces whose family begins with `face`
// (case-insensitive) are examined, nearest family first, then the regular width and the
// usual weight of their class; the first face whose bold and italic equal the wish wins.
// Without one, the first plain face (neither bold nor italic) is chosen, so that the style
// can be synthesised from it. Empty when there is neither.
std::optional<FontFileMatch> MatchFontFile(std::span<const FontCandidate> candidates,
                                           std::string_view face, bool bold, bool italic);

// Every installed outline face (named instances of variable fonts left out).
std::vector<FontCandidate> InstalledFaces();

// MatchFontFile over the installed faces.
std::optional<FontFileMatch> FindFontFile(std::string_view face, bool bold, bool italic);

// The family of the desktop's default sans-serif face; empty when fontconfig has none.
std::string SystemFaceName();

// True for "system" in any letter case and for an empty name.
bool IsSystemFaceName(std::string_view face);

}  // namespace fonts
