// A placement's colour transform, written as the bit-packed CXFORM record.
#pragma once

namespace swf {

class Data;

struct ColorTransform {
  // Additive terms, in colour units (0..255 covers every visible change).
  double redOffset = 0;
  double greenOffset = 0;
  double blueOffset = 0;
  double alphaOffset = 0;
  // Multipliers, 1.0 leaves the channel unchanged.
  double redMultiplier = 1.0;
  double greenMultiplier = 1.0;
  double blueMultiplier = 1.0;
  double alphaMultiplier = 1.0;

  // Aligns, then writes the record; the alpha terms only `withAlpha`. Multipliers are 8.8
  // fixed point. Every term is limited to the 15 bits the 4-bit field count allows.
  void Save(Data& data, bool withAlpha) const;

  // True when the red, green and blue terms (and the alpha terms `withAlpha`) change nothing,
  // compared at 16.16 precision.
  bool IsIdentity(bool withAlpha) const;

  bool operator==(const ColorTransform&) const = default;
};

}  // namespace swf
