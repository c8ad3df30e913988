// Finding the font file for a face name with a bold and an italic wish: among the outline
// fonts that fontconfig knows (FontLookup.cpp), or through the system's font table on
// Windows (win32/FontLookup.cpp).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace fonts {

struct FontFileMatch {
  std::string valueName;  // family and style of the chosen face, e.g. "Liberation Sans Bold"
  std::string file;       // absolute path
};

// fontconfig's own choice of an outline face for a family name with a bold and an italic
// wish: the family itself when installed, else the face its aliases name (Arial is drawn
// with Liberation Sans, whose letters are as wide), else the desktop's default face. The
// nearest weight and slant the family has; a missing bold or italic cut gives the plain
// face, whose style can be synthesised. Empty only when no outline face is installed.
std::optional<FontFileMatch> FindFontFile(std::string_view face, bool bold, bool italic);

// The family of the desktop's default sans-serif face (on Windows the message font's);
// empty when there is none.
std::string SystemFaceName();

// True for "system" in any letter case and for an empty name.
bool IsSystemFaceName(std::string_view face);

// True when a face name is a font file's path rather than a face name: one with a folder
// separator here, one with a drive colon on Windows.
bool IsFontFilePath(std::string_view name);

}  // namespace fonts
