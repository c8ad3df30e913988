/*
 * Exercises swf::MemoryManager as a register of raw blocks and attached ItemBase objects, whose
 * BlockCount follows allocation, resizing and freeing. Out-of-memory surfaces as swf::Error with
 * kErrOutOfMemory. An attached object ends either by a plain delete, which takes it out of the
 * register, or in the manager's destructor. Tracked and Owner count destructions in a shared int,
 * so a missed or repeated one changes the total.
 */
#include "swf/MemoryManager.h"

#include <gtest/gtest.h>

#include <cstring>

#include "swf/Errors.h"

namespace {

// Counts destructions so double deletes and leaks show up as wrong numbers.
struct Tracked : swf::ItemBase {
  explicit Tracked(int* deaths) : deaths(deaths) {}
  ~Tracked() override { ++*deaths; }
  int* deaths;
};

// An object that itself owns blocks of the manager it is attached to.
struct Owner : swf::ItemBase {
  // The Owner's block is registered with the manager the Owner is attached to, so the manager's
  // teardown runs a destructor that calls FreeBlock on that same manager.
  Owner(swf::MemoryManager& m, int* deaths) : manager(m), deaths(deaths) {
    block = manager.AllocateBlock(64, "owned");
  }
  ~Owner() override {
    manager.FreeBlock(block);
    ++*deaths;
  }
  swf::MemoryManager& manager;
  void* block;
  int* deaths;
};

TEST(MemoryManager_blocks, allocate_resize_free_keep_the_list_right) {
  swf::MemoryManager m;
  auto* a = static_cast<char*>(m.AllocateBlock(10, "a"));
  std::memcpy(a, "abcdefghij", 10);
  void* b = m.AllocateBlock(20, "b");
  EXPECT_EQ(m.BlockCount(), 2u);
  // The block may move when growing from 10 to 4000 bytes, but the first ten bytes must come
  // across.
  a = static_cast<char*>(m.ResizeBlock(a, 4000, "a"));
  EXPECT_EQ(std::memcmp(a, "abcdefghij", 10), 0);
  EXPECT_EQ(swf::MemoryManager::BlockSize(a), 4000u);
  m.FreeBlock(b);
  EXPECT_EQ(m.BlockCount(), 1u);
  m.FreeBlockAndClear(a);
  EXPECT_EQ(a, nullptr);
  EXPECT_EQ(m.BlockCount(), 0u);
  m.FreeBlock(nullptr);
}

// Null with size 0 allocates nothing, null with a size allocates, and size 0 on a block frees it
// and returns null.
TEST(MemoryManager_blocks, resize_null_and_zero_follow_the_rules) {
  swf::MemoryManager m;
  EXPECT_EQ(m.ResizeBlock(nullptr, 0, "x"), nullptr);
  EXPECT_EQ(m.BlockCount(), 0u);
  void* p = m.ResizeBlock(nullptr, 8, "x");
  EXPECT_NE(p, nullptr);
  EXPECT_EQ(m.BlockCount(), 1u);
  EXPECT_EQ(m.ResizeBlock(p, 0, "x"), nullptr);
  EXPECT_EQ(m.BlockCount(), 0u);
}

TEST(MemoryManager_blocks, impossible_size_raises_out_of_memory) {
  swf::MemoryManager m;
  try {
    m.AllocateBlock(SIZE_MAX - 4, "huge");
    FAIL() << "no error";
  } catch (const swf::Error& e) {
    EXPECT_EQ(e.Code(), swf::kErrOutOfMemory);
  }
  EXPECT_EQ(m.BlockCount(), 0u);
}

TEST(MemoryManager_strings, strdup_copies_and_null_is_empty) {
  swf::MemoryManager m;
  EXPECT_STREQ(m.StrDup(static_cast<const char*>(nullptr)), "");
  const char* copy = m.StrDup("name");
  EXPECT_STREQ(copy, "name");
  const char16_t* wide = m.StrDup(u"wide");
  EXPECT_EQ(std::u16string(wide), u"wide");
  // Ten bytes: four char16_t and the terminator, two bytes each.
  EXPECT_EQ(swf::MemoryManager::BlockSize(wide), 10u);
}

TEST(MemoryManager_objects, deleting_attached_object_detaches_it) {
  int deaths = 0;
  {
    swf::MemoryManager m;
    auto* t = m.AttachObject(new Tracked(&deaths));
    m.AttachObject(new Tracked(&deaths));
    EXPECT_EQ(m.BlockCount(), 2u);
    // The deleted object leaves the register, so the manager's destructor deletes only the other
    // and deaths ends at 2.
    delete t;
    EXPECT_EQ(deaths, 1);
    EXPECT_EQ(m.BlockCount(), 1u);
  }
  EXPECT_EQ(deaths, 2);
}

TEST(MemoryManager_objects, objects_owning_blocks_of_the_same_manager_release_once) {
  int deaths = 0;
  {
    swf::MemoryManager m;
    m.AllocateBlock(16, "before");
    m.AttachObject(new Owner(m, &deaths));
    m.AttachObject(new Owner(m, &deaths));
    m.AllocateBlock(16, "after");
  }
  EXPECT_EQ(deaths, 2);  // and no double free under the sanitizers
}

TEST(MemoryManager_objects, null_object_raises_out_of_memory) {
  swf::MemoryManager m;
  EXPECT_THROW(m.AttachObject(static_cast<Tracked*>(nullptr)), swf::Error);
}

}  // namespace
