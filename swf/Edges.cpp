/*
 * Stores edges in a 64-slot inline block that, once full, moves whole into a new block attached to
 * this manager, so indices count through the full blocks first and then the inline ones.
 */
#include "swf/Edges.h"

#include <algorithm>
#include <iterator>

namespace swf {

void Edges::Set(int32_t index, const edge_t& edge) {
  // With two full blocks, index 70 is block 1 slot 6 and index 130 is inline slot 2.
  const int32_t full = blocks_.Count() * kBlockSize;
  if (index >= 0 && index < full + inlineCount_) {
    if (index < full) {
      blocks_.GetAs<array_edge_t>(index / kBlockSize)->edges[index % kBlockSize] = edge;
    } else {
      inline_.edges[index - full] = edge;
    }
    return;
  }
  if (inlineCount_ == kBlockSize) {
    auto* block = AttachObject(new array_edge_t, sizeof(array_edge_t), "Edges::Set() -- large array");
    std::copy(std::begin(inline_.edges), std::end(inline_.edges), block->edges);
    blocks_.Set(-1, block);
    std::fill(std::begin(inline_.edges), std::end(inline_.edges), edge_t{});
    inlineCount_ = 0;
  }
  inline_.edges[inlineCount_++] = edge;
}

const Edges::edge_t& Edges::At(int32_t index) const {
  const int32_t full = blocks_.Count() * kBlockSize;
  if (index < full) return blocks_.GetAs<array_edge_t>(index / kBlockSize)->edges[index % kBlockSize];
  return inline_.edges[index - full];
}

}  // namespace swf
