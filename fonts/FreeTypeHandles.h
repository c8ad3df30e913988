// Owning handles for FreeType objects, so every exit path releases them.
#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H

#include <memory>

namespace fonts {

struct LibraryDeleter {
  void operator()(FT_Library library) const { FT_Done_FreeType(library); }
};
struct FaceDeleter {
  void operator()(FT_Face face) const { FT_Done_Face(face); }
};

// A face must be released before its library: declare the library first.
using LibraryHandle = std::unique_ptr<FT_LibraryRec_, LibraryDeleter>;
using FaceHandle = std::unique_ptr<FT_FaceRec_, FaceDeleter>;

// Null when FreeType cannot start.
inline LibraryHandle OpenLibrary() {
  FT_Library library = nullptr;
  if (FT_Init_FreeType(&library) != 0) return nullptr;
  return LibraryHandle(library);
}

// Null when the file cannot be opened or holds no face `index`.
inline FaceHandle OpenFace(FT_Library library, const char* path, FT_Long index) {
  FT_Face face = nullptr;
  if (FT_New_Face(library, path, index, &face) != 0) return nullptr;
  return FaceHandle(face);
}

}  // namespace fonts
