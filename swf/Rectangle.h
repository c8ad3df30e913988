#pragma once

#include <cstdint>

namespace swf {

class Data;

// Bits a signed bit field needs for `value`: 1 for 0 and -1, 12 for 2000; at most 32.
unsigned SignedBitSize(int32_t value);

// Frame and bounds rectangle, in twips.
struct Rectangle {
  int32_t xmin = 0;
  int32_t xmax = 0;
  int32_t ymin = 0;
  int32_t ymax = 0;

  void Set(int32_t x0, int32_t x1, int32_t y0, int32_t y1) {
    xmin = x0, xmax = x1, ymin = y0, ymax = y1;
  }
  // Orders each pair, so the smaller value becomes the minimum.
  void SetOrdered(int32_t x1, int32_t x2, int32_t y1, int32_t y2) {
    xmin = x1 < x2 ? x1 : x2, xmax = x1 < x2 ? x2 : x1;
    ymin = y1 < y2 ? y1 : y2, ymax = y1 < y2 ? y2 : y1;
  }
  void Reset() { Set(0, 0, 0, 0); }

  // Bit-packed RECT: a 5-bit field size n, then the four values in n bits each. No
  // alignment before or after. Field sizes above 31 cannot be expressed and are clamped.
  void Save(Data& data) const;

  bool operator==(const Rectangle&) const = default;
};

}  // namespace swf
