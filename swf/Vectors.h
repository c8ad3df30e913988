// A growable array of item pointers: the model's container for styles, shape records,
// edge blocks and actions. It never owns the items; their memory manager does.
#pragma once

#include <cstdint>

#include "swf/MemoryManager.h"

namespace swf {

class Vectors : public MemoryManager, public MemBuffer {
 public:
  Vectors() = default;

  // n <= 0 empties the array. A larger n than the capacity grows it to the next multiple of
  // 256 entries; the count is not changed.
  void SetSize(int32_t n);
  // Stores `item` at `index` (-1 = append), padding any gap with null. Indexes below -1 are
  // ignored.
  void Set(int32_t index, ItemBase* item);
  // As Set, but moves the entries from `index` on up by one.
  void Insert(int32_t index, ItemBase* item);
  // No bounds check.
  ItemBase* Get(int32_t index) const { return items_[index]; }
  template <typename T>
  T* GetAs(int32_t index) const {
    return static_cast<T*>(items_[index]);
  }

  int32_t Count() const { return count_; }
  int32_t Capacity() const { return capacity_; }

 private:
  ItemBase** items_ = nullptr;
  int32_t count_ = 0;
  int32_t capacity_ = 0;
};

}  // namespace swf
