/*
 * Checks the edge list and its two storage areas. As the counts show, 64 edges fit inline, and a
 * 65th moves those 64 into a full block. Appending with index -1 must keep the order across
 * blocks, and Set at an existing index replaces the edge where it lies.
 */
#include "swf/Edges.h"

#include <gtest/gtest.h>

namespace {

using Edge = swf::Edges::edge_t;

TEST(Edges_set, keeps_order_across_blocks) {
  const struct {
    int count;
    size_t blocks;  // full blocks attached to the list's manager
  } cases[] = {{1, 0}, {64, 0}, {65, 1}, {128, 1}, {129, 2}, {300, 4}};
  for (const auto& c : cases) {
    swf::Edges edges;
    for (int i = 0; i < c.count; ++i) edges.Set(-1, Edge::Line(i, -i));
    ASSERT_EQ(edges.Count(), c.count);
    EXPECT_EQ(edges.BlockCount(), c.blocks) << c.count;
    for (int i = 0; i < c.count; ++i) {
      ASSERT_EQ(edges.At(i), Edge::Line(i, -i)) << c.count << " edges, #" << i;
    }
  }
}

// Of 70 edges, the first 64 are in a full block and the last 6 are inline, so index 10 tests the
// full block and index 66 the inline one.
TEST(Edges_set, replaces_in_full_block_and_inline_block) {
  swf::Edges edges;
  for (int i = 0; i < 70; ++i) edges.Set(-1, Edge::Line(i, 0));
  edges.Set(10, Edge::Curve(1, 2, 3, 4));
  edges.Set(66, Edge::Curve(5, 6, 7, 8));
  edges.Set(70, Edge::Line(99, 0));  // one past the end appends
  ASSERT_EQ(edges.Count(), 71);
  EXPECT_EQ(edges.At(10), Edge::Curve(1, 2, 3, 4));
  EXPECT_EQ(edges.At(66), Edge::Curve(5, 6, 7, 8));
  EXPECT_EQ(edges.At(70), Edge::Line(99, 0));
  EXPECT_EQ(edges.At(9), Edge::Line(9, 0));
  EXPECT_EQ(edges.At(67), Edge::Line(67, 0));
}

// An edge counts as straight when either control field holds kStraight. A default edge equals
// Line(0, 0), while Curve with zero controls does not count as straight.
TEST(Edges_record, straight_marker_in_either_control_field) {
  EXPECT_TRUE(Edge::Line(1, 2).IsStraight());
  EXPECT_FALSE(Edge::Curve(0, 0, 0, 0).IsStraight());
  EXPECT_TRUE((Edge{1, 2, 0, swf::Edges::kStraight}.IsStraight()));
  EXPECT_TRUE((Edge{1, 2, swf::Edges::kStraight, 0}.IsStraight()));
  EXPECT_EQ(Edge{}, Edge::Line(0, 0));
}

}  // namespace
