#include "fonts/FontLookup.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <tuple>

namespace fonts {
namespace {

char Fold(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool StartsWithFolded(std::string_view text, std::string_view prefix) {
  if (prefix.size() > text.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    if (Fold(text[i]) != Fold(prefix[i])) return false;
  }
  return true;
}

bool EqualsFolded(std::string_view a, std::string_view b) {
  return a.size() == b.size() && StartsWithFolded(a, b);
}

struct PatternDeleter {
  void operator()(FcPattern* p) const { FcPatternDestroy(p); }
};
struct FontSetDeleter {
  void operator()(FcFontSet* s) const { FcFontSetDestroy(s); }
};
struct ObjectSetDeleter {
  void operator()(FcObjectSet* s) const { FcObjectSetDestroy(s); }
};
using Pattern = std::unique_ptr<FcPattern, PatternDeleter>;

std::string StringOf(FcPattern* pattern, const char* object, int n = 0) {
  FcChar8* value = nullptr;
  if (FcPatternGetString(pattern, object, n, &value) != FcResultMatch || !value) return {};
  return reinterpret_cast<const char*>(value);
}

int IntegerOf(FcPattern* pattern, const char* object, int fallback) {
  int value = 0;
  return FcPatternGetInteger(pattern, object, 0, &value) == FcResultMatch ? value : fallback;
}

// A candidate with the family it was found under and its place in the examination order.
struct Ranked {
  const FontCandidate* face;
  std::string family;
};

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

bool FontCandidate::IsBold() const { return weight >= FC_WEIGHT_BOLD; }

bool FontCandidate::IsItalic() const { return slant >= FC_SLANT_ITALIC; }

std::optional<FontFileMatch> MatchFontFile(std::span<const FontCandidate> candidates,
                                           std::string_view face, bool bold, bool italic) {
  std::vector<Ranked> ranked;
  for (const FontCandidate& candidate : candidates) {
    const std::string* best = nullptr;
    for (const std::string& family : candidate.families) {
      if (StartsWithFolded(family, face) && (!best || family.size() < best->size())) {
        best = &family;
      }
    }
    if (best) ranked.push_back({&candidate, *best});
  }
  // fontconfig lists faces in no useful order. Examining the requested family before longer
  // ones, and the regular width and weight before condensed or light cuts, keeps "DejaVu
  // Sans" from resolving to DejaVu Sans Mono or DejaVu Sans ExtraLight.
  auto key = [](const Ranked& r) {
    const int nominal = r.face->IsBold() ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR;
    return std::make_tuple(r.family.size(), r.family, std::abs(r.face->width - FC_WIDTH_NORMAL),
                           std::abs(r.face->weight - nominal), r.face->file);
  };
  std::stable_sort(ranked.begin(), ranked.end(),
                   [&key](const Ranked& a, const Ranked& b) { return key(a) < key(b); });

  const Ranked* plain = nullptr;
  for (const Ranked& r : ranked) {
    const bool isBold = r.face->IsBold();
    const bool isItalic = r.face->IsItalic();
    if (isBold == bold && isItalic == italic) {
      return FontFileMatch{r.family + (r.face->style.empty() ? "" : " " + r.face->style),
                           r.face->file};
    }
    if (!isBold && !isItalic && !plain) plain = &r;
  }
  if (!plain) return std::nullopt;
  return FontFileMatch{plain->family + (plain->face->style.empty() ? "" : " " + plain->face->style),
                       plain->face->file};
}

std::vector<FontCandidate> InstalledFaces() {
  std::vector<FontCandidate> faces;
  Pattern pattern(FcPatternCreate());
  if (!pattern) return faces;
  FcPatternAddBool(pattern.get(), FC_OUTLINE, FcTrue);
  std::unique_ptr<FcObjectSet, ObjectSetDeleter> objects(
      FcObjectSetBuild(FC_FAMILY, FC_STYLE, FC_WEIGHT, FC_SLANT, FC_WIDTH, FC_FILE, FC_INDEX,
                       static_cast<char*>(nullptr)));
  if (!objects) return faces;
  std::unique_ptr<FcFontSet, FontSetDeleter> set(FcFontList(nullptr, pattern.get(), objects.get()));
  if (!set) return faces;
  for (int i = 0; i < set->nfont; ++i) {
    FcPattern* font = set->fonts[i];
    // Named instances of a variable font share the file of their default instance.
    if (IntegerOf(font, FC_INDEX, 0) >> 16) continue;
    FontCandidate candidate;
    for (int n = 0;; ++n) {
      std::string family = StringOf(font, FC_FAMILY, n);
      if (family.empty()) break;
      candidate.families.push_back(std::move(family));
    }
    candidate.style = StringOf(font, FC_STYLE);
    candidate.weight = IntegerOf(font, FC_WEIGHT, FC_WEIGHT_REGULAR);
    candidate.slant = IntegerOf(font, FC_SLANT, FC_SLANT_ROMAN);
    candidate.width = IntegerOf(font, FC_WIDTH, FC_WIDTH_NORMAL);
    candidate.file = StringOf(font, FC_FILE);
    if (!candidate.families.empty() && !candidate.file.empty())
      faces.push_back(std::move(candidate));
  }
  return faces;
}

std::optional<FontFileMatch> FindFontFile(std::string_view face, bool bold, bool italic) {
  const std::vector<FontCandidate> faces = InstalledFaces();
  return MatchFontFile(faces, face, bold, italic);
}

std::string SystemFaceName() {
  Pattern pattern(FcNameParse(reinterpret_cast<const FcChar8*>("sans-serif")));
  if (!pattern) return {};
  FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern);
  FcDefaultSubstitute(pattern.get());
  FcResult result = FcResultNoMatch;
  Pattern match(FcFontMatch(nullptr, pattern.get(), &result));
  if (!match || result != FcResultMatch) return {};
  return StringOf(match.get(), FC_FAMILY);
}

bool IsSystemFaceName(std::string_view face) {
  return face.empty() || EqualsFolded(face, "system");
}

}  // namespace fonts
