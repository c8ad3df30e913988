// A placement or fill transform: scale, rotation and translation, written as the bit-packed
// MATRIX record.
#pragma once

#include <cstdint>

namespace swf {

class Data;

struct Matrix {
  double scaleX = 1.0;
  double scaleY = 1.0;
  double rotation = 0.0;  // radians
  int32_t translateX = 0;  // twips
  int32_t translateY = 0;  // twips

  // Stores the angle modulo 2 pi; negative angles stay negative.
  void SetRotation(double radians);

  // Aligns, then writes the record. Scale and skew are 16.16 fixed point; a translation
  // beyond the 31-bit field is reported on stderr and pulled in to the nearest value that
  // fits.
  void Save(Data& data) const;

  bool operator==(const Matrix&) const = default;
};

}  // namespace swf
