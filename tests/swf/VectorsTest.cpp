/*
 * Checks a growable array of item pointers. Set with -1 appends, and setting past the end pads the
 * gap with nulls. Capacity grows in blocks of 256 entries, Insert shifts later entries up, and
 * SetSize(0) releases every block.
 */
#include "swf/Vectors.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// Items are owned outside the array.
struct Items {
  // The array stores raw pointers only; these keep the items alive for the length of a test.
  std::vector<std::unique_ptr<swf::ItemBase>> owned;
  swf::ItemBase* New() { return owned.emplace_back(std::make_unique<swf::ItemBase>()).get(); }
};

TEST(Vectors_set, appends_and_pads_gaps_with_null) {
  Items items;
  swf::Vectors v;
  swf::ItemBase* a = items.New();
  swf::ItemBase* b = items.New();
  v.Set(-1, a);
  v.Set(3, b);
  ASSERT_EQ(v.Count(), 4);
  EXPECT_EQ(v.Get(0), a);
  EXPECT_EQ(v.Get(1), nullptr);
  EXPECT_EQ(v.Get(2), nullptr);
  EXPECT_EQ(v.Get(3), b);
  v.Set(1, a);  // replaces without growing
  EXPECT_EQ(v.Count(), 4);
  EXPECT_EQ(v.Get(1), a);
}

// The 257th entry starts a second 256-entry block, taking capacity to 512. An index below -1 is
// neither a position nor an append.
TEST(Vectors_set, capacity_grows_in_steps_of_256) {
  Items items;
  swf::Vectors v;
  v.Set(-1, items.New());
  EXPECT_EQ(v.Capacity(), 256);
  for (int i = 1; i < 257; ++i) v.Set(-1, items.New());
  EXPECT_EQ(v.Count(), 257);
  EXPECT_EQ(v.Capacity(), 512);
  v.Set(-2, items.New());  // not an index: ignored
  EXPECT_EQ(v.Count(), 257);
}

TEST(Vectors_insert, moves_later_entries_up) {
  Items items;
  swf::Vectors v;
  swf::ItemBase* a = items.New();
  swf::ItemBase* b = items.New();
  swf::ItemBase* c = items.New();
  v.Set(-1, a);
  v.Set(-1, c);
  v.Insert(1, b);
  // -1 appends for Insert as well as for Set.
  v.Insert(-1, a);
  ASSERT_EQ(v.Count(), 4);
  EXPECT_EQ(v.Get(0), a);
  EXPECT_EQ(v.Get(1), b);
  EXPECT_EQ(v.Get(2), c);
  EXPECT_EQ(v.Get(3), a);
}

TEST(Vectors_size, zero_empties_and_growth_keeps_entries) {
  Items items;
  swf::Vectors v;
  swf::ItemBase* a = items.New();
  v.Set(-1, a);
  // Growing to 300 rounds capacity up to two blocks without changing Count.
  v.SetSize(300);
  EXPECT_EQ(v.Capacity(), 512);
  EXPECT_EQ(v.Count(), 1);
  EXPECT_EQ(v.Get(0), a);
  v.SetSize(0);
  EXPECT_EQ(v.Count(), 0);
  EXPECT_EQ(v.Capacity(), 0);
  EXPECT_EQ(v.BlockCount(), 0u);
}

}  // namespace
