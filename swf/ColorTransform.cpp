#include "swf/ColorTransform.h"

#include <algorithm>
#include <cmath>

#include "swf/Data.h"
#include "swf/Rectangle.h"

namespace swf {
namespace {

// n is written in 4 bits, so no term may need more than 15 bits. A term beyond that is
// clamped: an offset that large already saturates every channel, and a multiplier of 64
// is the closest the record can come to a larger one.
constexpr int32_t kMax15 = (1 << 14) - 1;
constexpr int32_t kMin15 = -(1 << 14);

int32_t Term(double value, double unit) {
  if (std::isnan(value)) return 0;
  const double scaled = std::floor(value * unit + 0.5);
  return static_cast<int32_t>(std::clamp(scaled, double{kMin15}, double{kMax15}));
}

}  // namespace

void ColorTransform::Save(Data& data, bool withAlpha) const {
  // Offsets are stored in colour units already; only the multipliers are fixed point.
  const int32_t add[4] = {Term(redOffset, 1), Term(greenOffset, 1), Term(blueOffset, 1),
                          Term(alphaOffset, 1)};
  const int32_t mult[4] = {Term(redMultiplier, 256), Term(greenMultiplier, 256),
                           Term(blueMultiplier, 256), Term(alphaMultiplier, 256)};
  const int channels = withAlpha ? 4 : 3;

  bool hasAdd = false;
  bool hasMult = false;
  for (int i = 0; i < channels; ++i) {
    hasAdd = hasAdd || add[i] != 0;
    hasMult = hasMult || mult[i] != 256;
  }
  unsigned n = 0;
  for (int i = 0; i < channels; ++i) {
    if (hasMult) n = std::max(n, SignedBitSize(mult[i]));
    if (hasAdd) n = std::max(n, SignedBitSize(add[i]));
  }

  data.AlignToByte();
  data.AppendBits(hasAdd ? 1 : 0, 1);
  data.AppendBits(hasMult ? 1 : 0, 1);
  data.AppendBits(n, 4);
  if (hasMult) {
    for (int i = 0; i < channels; ++i) data.AppendBits(static_cast<uint32_t>(mult[i]), n);
  }
  if (hasAdd) {
    for (int i = 0; i < channels; ++i) data.AppendBits(static_cast<uint32_t>(add[i]), n);
  }
}

bool ColorTransform::IsIdentity(bool withAlpha) const {
  auto fixed = [](double v) { return std::floor(v * 65536.0 + 0.5); };
  bool identity = fixed(redOffset) == 0 && fixed(greenOffset) == 0 && fixed(blueOffset) == 0 &&
                  fixed(redMultiplier) == 65536 && fixed(greenMultiplier) == 65536 &&
                  fixed(blueMultiplier) == 65536;
  if (withAlpha) {
    identity = identity && fixed(alphaOffset) == 0 && fixed(alphaMultiplier) == 65536;
  }
  return identity;
}

}  // namespace swf
