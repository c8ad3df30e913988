#include "swf/Matrix.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "swf/Data.h"
#include "swf/Diagnostics.h"
#include "swf/Rectangle.h"

namespace swf {
namespace {

// The record's 5-bit field counts give every value at most 31 bits.
constexpr int32_t kMax31 = (1 << 30) - 1;
constexpr int32_t kMin31 = -(1 << 30);

int32_t Fixed16(double value) {
  return static_cast<int32_t>(std::floor(value * 65536.0 + 0.5));
}

void WritePair(Data& data, int32_t a, int32_t b) {
  const unsigned n = std::max(SignedBitSize(a), SignedBitSize(b));
  data.AppendBits(n, 5);
  data.AppendBits(static_cast<uint32_t>(a), n);
  data.AppendBits(static_cast<uint32_t>(b), n);
}

}  // namespace

void Matrix::SetRotation(double radians) { rotation = std::fmod(radians, 2 * std::numbers::pi); }

void Matrix::Save(Data& data) const {
  data.AlignToByte();
  double sx = scaleX * std::cos(rotation);
  double sy = scaleY * std::cos(rotation);
  double r0 = -(scaleX * std::sin(rotation));
  double r1 = scaleY * std::sin(rotation);
  for (double* v : {&sx, &sy, &r0, &r1}) {
    if (std::isnan(*v)) *v = 0;
  }

  // A linear part too large for 31-bit fixed point is scaled down as a whole: the drawing
  // keeps its angle and proportions and only its size is capped, where clamping each term
  // on its own would also skew it.
  const double largest = std::max({std::fabs(sx), std::fabs(sy), std::fabs(r0), std::fabs(r1)});
  constexpr double kLimit = kMax31 / 65536.0;
  if (largest > kLimit) {
    const double shrink = kLimit / largest;
    sx *= shrink, sy *= shrink, r0 *= shrink, r1 *= shrink;
  }

  if (sx != 1.0 || sy != 1.0) {
    data.AppendBits(1, 1);
    WritePair(data, Fixed16(sx), Fixed16(sy));
  } else {
    data.AppendBits(0, 1);
  }
  if (r0 != 0.0 || r1 != 0.0) {
    data.AppendBits(1, 1);
    WritePair(data, Fixed16(r0), Fixed16(r1));
  } else {
    data.AppendBits(0, 1);
  }

  int32_t tx = translateX;
  int32_t ty = translateY;
  if (std::max(SignedBitSize(tx), SignedBitSize(ty)) > 31) {
    Diagnose("ERROR: invalid matrix - translation too large.\n");
    tx = std::clamp(tx, kMin31, kMax31);
    ty = std::clamp(ty, kMin31, kMax31);
  }
  WritePair(data, tx, ty);
}

}  // namespace swf
