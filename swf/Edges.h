// The edges of one drawing run, kept in blocks of 64 so that long outlines never move the
// edges already stored.
#pragma once

#include <cstdint>
#include <limits>

#include "swf/MemoryManager.h"
#include "swf/Vectors.h"

namespace swf {

class Edges : public MemoryManager, public ItemBase {
 public:
  // Marks a straight edge in either control field.
  static constexpr int32_t kStraight = std::numeric_limits<int32_t>::min();

  // All values are deltas in twips. Straight: (x, y) from the current point to the end.
  // Curve: (controlX, controlY) from the current point to the control point, then (x, y)
  // from the control point to the anchor.
  struct edge_t {
    int32_t x = 0;
    int32_t y = 0;
    int32_t controlX = kStraight;
    int32_t controlY = kStraight;

    static edge_t Line(int32_t dx, int32_t dy) { return {dx, dy, kStraight, kStraight}; }
    static edge_t Curve(int32_t cx, int32_t cy, int32_t ax, int32_t ay) {
      return {ax, ay, cx, cy};
    }
    bool IsStraight() const { return controlX == kStraight || controlY == kStraight; }
    bool operator==(const edge_t&) const = default;
  };

  static constexpr int32_t kBlockSize = 64;
  struct array_edge_t : ItemBase {
    edge_t edges[kBlockSize];
  };

  Edges() = default;

  // Replaces edge `index`, or appends when index is -1 or past the end.
  void Set(int32_t index, const edge_t& edge);

  int32_t Count() const { return blocks_.Count() * kBlockSize + inlineCount_; }
  // Edges in drawing order; no bounds check.
  const edge_t& At(int32_t index) const;

 private:
  Vectors blocks_;  // full blocks, attached to this manager
  array_edge_t inline_;
  int32_t inlineCount_ = 0;
};

}  // namespace swf
