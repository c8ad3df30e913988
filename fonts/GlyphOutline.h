// Turning a FreeType outline in font units into a glyph shape in the 1024-unit EM square,
// y pointing down.
#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdint>

#include "swf/Rectangle.h"
#include "swf/TagShape.h"

namespace fonts {

// State of one conversion, shared by the decomposition callbacks.
struct OutlineContext {
  static constexpr int32_t kNoPoint = 8388607;

  double scale = 1.0;  // 1024 / units per EM
  swf::TagShape* shape = nullptr;
  int32_t lastX = kNoPoint;  // EM units, y down
  int32_t lastY = kNoPoint;
  int32_t pointCount = 0;
  FT_Vector lastPoint{0, 0};  // font units, for splitting cubic curves
};

// Draws `outline` into `shape` with fill style 1. Cubic curves (CFF outlines) are
// approximated by quadratic pieces. False when FreeType rejects the outline; the shape may
// then hold part of it.
bool ConvertOutline(const FT_Outline& outline, double scale, swf::TagShape& shape);

// The outline's exact bounds in EM units, y down, rounded outwards; all 0 for an empty
// outline.
swf::Rectangle OutlineBounds(const FT_Outline& outline, double scale);

}  // namespace fonts
