// An RGBA colour as shapes, styles and placements store it.
#pragma once

#include <cstdint>

#include "swf/Data.h"

namespace swf {

struct Color {
  uint8_t red = 255;
  uint8_t green = 255;
  uint8_t blue = 255;
  uint8_t alpha = 255;

  // RGB, then the alpha byte only when the record form carries it (RGBA).
  void Save(Data& data, bool withAlpha) const {
    data.AppendByte(red);
    data.AppendByte(green);
    data.AppendByte(blue);
    if (withAlpha) data.AppendByte(alpha);
  }

  bool operator==(const Color&) const = default;
};

}  // namespace swf
