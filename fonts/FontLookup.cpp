/*
 * Finds font files and face names through fontconfig. FindFontFile builds a pattern from the
 * family, weight and slant, lets the configuration and the defaults fill it in, then walks
 * fontconfig's sorted candidates for the first scalable outline face that has a file path.
 * SystemFaceName resolves the generic "sans-serif" family the same way, but takes a single best
 * match. The small deleters tie fontconfig patterns and font sets to unique_ptr, so every return
 * path frees them.
 */
#include "fonts/FontLookup.h"

#include <fontconfig/fontconfig.h>

#include <memory>

namespace fonts {
namespace {

// ASCII-only lower-casing that does not depend on the C locale; all other bytes compare as they
// are.
char Fold(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualsFolded(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (Fold(a[i]) != Fold(b[i])) return false;
  }
  return true;
}

struct PatternDeleter {
  void operator()(FcPattern* p) const { FcPatternDestroy(p); }
};
struct FontSetDeleter {
  void operator()(FcFontSet* s) const { FcFontSetDestroy(s); }
};
using Pattern = std::unique_ptr<FcPattern, PatternDeleter>;

// Returns a copy of the n-th string value of a pattern property, or an empty string when it is
// missing. The copy is needed because the pattern owns the pointer that fontconfig hands back.
std::string StringOf(FcPattern* pattern, const char* object, int n = 0) {
  FcChar8* value = nullptr;
  if (FcPatternGetString(pattern, object, n, &value) != FcResultMatch || !value) return {};
  return reinterpret_cast<const char*>(value);
}

// The fallback is used whenever the property is absent or cannot be read as a boolean.
bool BoolOf(FcPattern* pattern, const char* object, bool fallback) {
  FcBool value = FcFalse;
  return FcPatternGetBool(pattern, object, 0, &value) == FcResultMatch ? value != FcFalse
                                                                       : fallback;
}

}  // namespace

// fontconfig 2.14 loses a few hundred bytes while parsing its configuration, once per
// process. Leak-checked builds would otherwise fail every run that looks up a font; weak,
// so that a host's own suppressions take precedence.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TALLIS_LEAK_CHECKED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(TALLIS_LEAK_CHECKED)
extern "C" __attribute__((weak)) const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\n";
}
#endif

std::optional<FontFileMatch> FindFontFile(std::string_view face, bool bold, bool italic) {
  Pattern pattern(FcPatternCreate());
  if (!pattern) return std::nullopt;
  const std::string family(face);
  FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  FcPatternAddInteger(pattern.get(), FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pattern.get(), FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  // The configuration adds the aliases (metric-compatible families first) and the defaults.
  if (!FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern)) return std::nullopt;
  FcDefaultSubstitute(pattern.get());
  FcResult result = FcResultNoMatch;
  // With trimming off, FcFontSort keeps every installed font in the list, ordered by closeness to
  // the pattern. This lets the outline filter below still reach farther faces when the nearest
  // ones are bitmap-only.
  std::unique_ptr<FcFontSet, FontSetDeleter> sorted(
      FcFontSort(nullptr, pattern.get(), FcFalse, nullptr, &result));
  if (!sorted) return std::nullopt;
  // Nearest first; bitmap-only faces have no outlines to convert.
  for (int i = 0; i < sorted->nfont; ++i) {
    FcPattern* font = sorted->fonts[i];
    if (!BoolOf(font, FC_OUTLINE, false) || !BoolOf(font, FC_SCALABLE, false)) continue;
    std::string file = StringOf(font, FC_FILE);
    if (file.empty()) continue;
    const std::string style = StringOf(font, FC_STYLE);
    // The value name joins family and style with one space, e.g. "DejaVu Sans" and "Bold" give
    // "DejaVu Sans Bold"; a face with no style gives the family alone.
    return FontFileMatch{StringOf(font, FC_FAMILY) + (style.empty() ? "" : " " + style),
                         std::move(file)};
  }
  return std::nullopt;
}

std::string SystemFaceName() {
  Pattern pattern(FcNameParse(reinterpret_cast<const FcChar8*>("sans-serif")));
  if (!pattern) return {};
  FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern);
  FcDefaultSubstitute(pattern.get());
  FcResult result = FcResultNoMatch;
  // FcFontMatch returns one best match; a null result or any status other than FcResultMatch
  // yields an empty name.
  Pattern match(FcFontMatch(nullptr, pattern.get(), &result));
  if (!match || result != FcResultMatch) return {};
  return StringOf(match.get(), FC_FAMILY);
}

bool IsSystemFaceName(std::string_view face) {
  return face.empty() || EqualsFolded(face, "system");
}

// Any '/' makes the name a path, whether it is absolute or relative.
bool IsFontFilePath(std::string_view name) { return name.find('/') != std::string_view::npos; }

}  // namespace fonts
