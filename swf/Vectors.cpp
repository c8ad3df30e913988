/*
 * Grows and fills the pointer array of Vectors in steps of kStep entries. Set and Insert both go
 * through SetSize first, so the block always holds at least the highest index written plus one.
 */
#include "swf/Vectors.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "swf/Errors.h"

namespace swf {
namespace {

constexpr int32_t kStep = 256;

}  // namespace

void Vectors::SetSize(int32_t n) {
  if (n <= 0) {
    FreeBlockAndClear(items_);
    count_ = capacity_ = 0;
    return;
  }
  if (n <= capacity_) return;
  // Keeps the rounding sum n + kStep - 1 below the int32_t maximum.
  if (n > std::numeric_limits<int32_t>::max() - kStep) Raise(kErrOutOfMemory);
  // Rounds up to a whole number of steps: n = 300 gives (300 + 255) / 256 * 256 = 512.
  const int32_t capacity = (n + kStep - 1) / kStep * kStep;
  items_ = static_cast<ItemBase**>(ResizeBlock(items_, sizeof(ItemBase*) * size_t(capacity),
                                               "Vectors::SetSize() -- create an array of vectors"));
  // Fresh entries read as null, so a gap left by Set is never garbage.
  std::memset(items_ + capacity_, 0, sizeof(ItemBase*) * size_t(capacity - capacity_));
  capacity_ = capacity;
  count_ = std::min(count_, capacity_);
}

void Vectors::Set(int32_t index, ItemBase* item) {
  if (index < -1) return;
  if (index == -1) index = count_;
  // index + 1 must fit in int32_t before it goes to SetSize.
  if (index == std::numeric_limits<int32_t>::max()) Raise(kErrOutOfMemory);
  SetSize(index + 1);
  for (int32_t i = count_; i < index; ++i) items_[i] = nullptr;
  items_[index] = item;
  count_ = std::max(count_, index + 1);
}

void Vectors::Insert(int32_t index, ItemBase* item) {
  if (index < -1) return;
  if (index == -1 || index >= count_) {
    Set(index, item);
    return;
  }
  if (count_ == std::numeric_limits<int32_t>::max()) Raise(kErrOutOfMemory);
  SetSize(count_ + 1);
  // Moves count_ - index pointers up by one. SetSize has already made room for the extra entry.
  std::memmove(items_ + index + 1, items_ + index, sizeof(ItemBase*) * size_t(count_ - index));
  items_[index] = item;
  ++count_;
}

}  // namespace swf
