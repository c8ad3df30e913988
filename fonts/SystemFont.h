// Filling a TagFont from an installed font: face lookup, face choice within the file,
// names and metrics, glyph outlines, advances and kerning, all in the 1024-unit EM square.
#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H

#include <string_view>

#include "swf/TagFont.h"
#include "swf/TagText.h"

namespace fonts {

// Finds the font file for the request's face name, bold and italic ("system" or an empty
// name: the desktop's default sans-serif face; a name with a "/" is a file path; an unknown
// name falls back to the default face), and adds to `font` the glyphs of every character
// of every entry, the face's names, metrics and kerning. The request's face name becomes
// the path of the file used. False, with `font` unchanged, when no usable face is found;
// the caller reports error 7.
bool LoadSystemFont(swf::TagFont& font, swf::TextDefinition& request);

// The face of the file at `path` whose FreeType style flags (FT_STYLE_FLAG_BOLD,
// FT_STYLE_FLAG_ITALIC) equal `wanted`, else the last whose flags are a subset of a
// non-zero `wanted`; -1 when none fits or the file cannot be read.
FT_Long ChooseFaceIndex(FT_Library library, const char* path, FT_Long wanted);

// Encoding and language from the first character map, family name, ascent, descent and
// leading.
void CopyFaceInfo(FT_Face face, swf::TagFont& font);

// Adds a glyph for each UTF-16 unit of `text` the face maps and the font lacks, with
// synthetic bold or oblique when asked for and the face is not so styled.
void AddFaceGlyphs(FT_Face face, swf::TagFont& font, std::u16string_view text, bool bold,
                   bool italic);

// Copies the pairs of the face's TrueType kerning table whose two glyphs are in the font.
void AddFaceKerning(FT_Face face, swf::TagFont& font);

}  // namespace fonts
