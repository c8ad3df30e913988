// A line or fill style of a shape.
#pragma once

#include <cstdint>

#include "swf/Color.h"
#include "swf/Matrix.h"
#include "swf/MemoryManager.h"

namespace swf {

class Data;

// The plain values of a style, kept apart so that a style can be copied without its
// ownership record.
struct StyleFields {
  enum Kind : int32_t {
    kNotSet = 0,
    kNoLine = 1,  // selects line style 0
    kNoFill = 2,  // selects fill style 0
    kLine = 3,
    kSolidFill = 4,
    kLinearGradient = 5,
    kRadialGradient = 6,
    kRepeatingBitmap = 7,
    kClippedBitmap = 8,
    kMatrixOnly = 9,  // a matrix was given before the fill kind
  };
  static constexpr int kGradientEntries = 8;

  int32_t kind = kNotSet;
  uint8_t morph = 0;  // carries start and end values
  uint8_t usesTransparency = 0;
  uint16_t lineWidth = 0;  // twips
  uint16_t endLineWidth = 0;
  Color color;
  Color endColor;
  uint16_t bitmapId = 0;
  Matrix matrix;
  Matrix endMatrix;
  int8_t lastGradientIndex = -1;  // -1: no entries
  uint8_t gradientRatios[2][kGradientEntries] = {};  // [0] start, [1] end
  Color gradientColors[2][kGradientEntries];
};

class Style : public ItemBase, public StyleFields {
 public:
  Style() = default;
  Style(const Style& other) : ItemBase(), StyleFields(other) {}
  Style& operator=(const Style& other) {
    StyleFields::operator=(other);
    return *this;
  }

  void SetKind(int32_t value) { kind = value; }
  // Makes the style a repeating bitmap fill unless it already is a bitmap fill.
  void SetBitmap(uint16_t id);
  // which: 0 start, 1 end. A style that is not yet a gradient or bitmap fill becomes
  // kMatrixOnly.
  void SetMatrix(int which, const Matrix& value);

  // Compares only what the kind writes.
  bool operator==(const Style& other) const;

  // The LINESTYLE or FILLSTYLE record (or their morph forms). A style whose morph flag or
  // transparency does not suit the record form gets a warning on stderr and is written
  // anyway.
  void Save(Data& data, bool withAlpha, bool asMorph) const;
};

}  // namespace swf
