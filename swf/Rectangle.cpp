#include "swf/Rectangle.h"

#include <algorithm>

#include "swf/Data.h"

namespace swf {

unsigned SignedBitSize(int32_t value) {
  // Bits of the magnitude (ones' complement for negatives), plus the sign bit.
  uint32_t v = value < 0 ? ~static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
  unsigned n = 1;
  while (v) {
    ++n;
    v >>= 1;
  }
  return std::min(n, 32u);
}

void Rectangle::Save(Data& data) const {
  unsigned n = std::max({SignedBitSize(xmin), SignedBitSize(xmax), SignedBitSize(ymin),
                         SignedBitSize(ymax)});
  // A value needing all 32 bits cannot be described by the 5-bit count: pull it in to the
  // nearest 31-bit value rather than letting its high bits wrap into a different rectangle.
  const bool clamp = n > 31;
  n = std::min(n, 31u);
  data.AppendBits(n, 5);
  for (int32_t v : {xmin, xmax, ymin, ymax}) {
    if (clamp) v = std::clamp(v, -(1 << 30), (1 << 30) - 1);
    data.AppendBits(static_cast<uint32_t>(v), n);
  }
}

}  // namespace swf
