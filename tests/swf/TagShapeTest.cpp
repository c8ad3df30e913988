#include "swf/TagShape.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "swf/TagHeader.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Edge = swf::Edges::edge_t;
using swf::Style;
using swf::TagShape;

Bytes Written(swf::Data& d) {
  const auto b = d.Bytes();
  return {b.begin(), b.end()};
}

std::string Bits(const Bytes& bytes, size_t from = 0) {
  std::string s;
  for (size_t i = from; i < bytes.size(); ++i) {
    for (int b = 7; b >= 0; --b) s += (bytes[i] >> b) & 1 ? '1' : '0';
  }
  return s;
}

// Expected bits, padded with zeros to whole bytes.
std::string Padded(std::string s) {
  std::erase(s, ' ');
  s.append((8 - s.size() % 8) % 8, '0');
  return s;
}

std::string Field(int64_t v, unsigned n) {
  std::string s;
  for (unsigned i = n; i-- > 0;) s += (static_cast<uint64_t>(v) >> i) & 1 ? '1' : '0';
  return s;
}

Style Solid(uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255) {
  Style s;
  s.SetKind(Style::kSolidFill);
  s.color = {r, g, b, a};
  return s;
}

Style LineStyle(uint16_t width, swf::Color color) {
  Style s;
  s.SetKind(Style::kLine);
  s.lineWidth = width;
  s.color = color;
  return s;
}

Style OfKind(int32_t kind) {
  Style s;
  s.SetKind(kind);
  return s;
}

// Reads back glyph records (one fill bit, one line bit), enough to check what edges say.
struct DecodedEdge {
  bool straight;
  unsigned n;
  int64_t cx, cy, ax, ay;  // for straight edges only ax, ay
};

class GlyphReader {
 public:
  explicit GlyphReader(const Bytes& bytes) : bits_(Bits(bytes, 1)) {}

  // Edges up to the end record; false when the records are cut short.
  bool Read(std::vector<DecodedEdge>& out) {
    while (pos_ + 6 <= bits_.size()) {
      if (U(1) == 0) {
        const uint32_t flags = U(5);
        if (flags == 0) return true;
        if (flags & 1) {
          const unsigned n = U(5);
          S(n), S(n);
        }
        if (flags & 2) U(1);
        if (flags & 4) U(1);
        if (flags & 8) U(1);
        continue;
      }
      DecodedEdge e{};
      e.straight = U(1) == 1;
      e.n = U(4) + 2;
      if (e.straight) {
        if (U(1)) {
          e.ax = S(e.n), e.ay = S(e.n);
        } else if (U(1)) {
          e.ay = S(e.n);
        } else {
          e.ax = S(e.n);
        }
      } else {
        e.cx = S(e.n), e.cy = S(e.n), e.ax = S(e.n), e.ay = S(e.n);
      }
      out.push_back(e);
    }
    return false;
  }

 private:
  uint32_t U(unsigned n) {
    uint32_t v = 0;
    for (unsigned i = 0; i < n && pos_ < bits_.size(); ++i) v = v << 1 | (bits_[pos_++] - '0');
    return v;
  }
  int64_t S(unsigned n) {
    const int64_t v = U(n);
    return n && (v >> (n - 1)) ? v - (int64_t{1} << n) : v;
  }
  std::string bits_;
  size_t pos_ = 0;
};

Bytes Glyph(const std::vector<Edge>& edges) {
  swf::TagHeader header;
  auto* shape = new TagShape(&header);
  for (const Edge& e : edges) shape->AddEdge(e);
  swf::Data d;
  shape->SaveGlyph(d);
  return Written(d);
}

struct EdgeCase {
  const char* name;
  std::vector<Edge> edges;
  std::string bits;  // after the 0x11 byte, end record included
};

class TagShape_edges : public testing::TestWithParam<EdgeCase> {};

TEST_P(TagShape_edges, writes_edge_records) {
  const Bytes bytes = Glyph(GetParam().edges);
  ASSERT_FALSE(bytes.empty());
  EXPECT_EQ(bytes[0], 0x11);  // one fill bit, one line bit
  EXPECT_EQ(Bits(bytes, 1), Padded(GetParam().bits));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TagShape_edges,
    testing::Values(
        // edge, straight, n - 2, general, vertical, delta
        EdgeCase{"horizontal_plus_10", {Edge::Line(10, 0)}, "1 1 0011 0 0 01010  000000"},
        EdgeCase{"vertical_minus_1", {Edge::Line(0, -1)}, "1 1 0000 0 1 11  000000"},
        EdgeCase{"zero_length_is_horizontal", {Edge::Line(0, 0)}, "1 1 0000 0 0 00  000000"},
        EdgeCase{"general_line", {Edge::Line(3, -4)}, "1 1 0001 1 011 100  000000"},
        // edge, curved, n - 2, control x, control y, anchor x, anchor y
        EdgeCase{"zero_curve_uses_n_2", {Edge::Curve(0, 0, 0, 0)}, "1 0 0000 00 00 00 00  000000"},
        EdgeCase{"curve", {Edge::Curve(5, -3, 2, 7)}, "1 0 0010 0101 1101 0010 0111  000000"},
        EdgeCase{"two_edges_in_one_run", {Edge::Line(1, 0), Edge::Line(0, 1)},
                 "1 1 0000 0 0 01  1 1 0000 0 1 01  000000"},
        EdgeCase{"widest_delta_fits_17_bits", {Edge::Line(65535, 0)},
                 "1 1 1111 0 0 " + Field(65535, 17) + " 000000"},
        // one more does not fit: two equal pieces on the same line
        EdgeCase{"wider_delta_splits", {Edge::Line(65536, 0)},
                 "1 1 1111 0 0 " + Field(32768, 17) + " 1 1 1111 0 0 " + Field(32768, 17) +
                     " 000000"},
        EdgeCase{"wide_curve_splits_in_halves", {Edge::Curve(0, 0, 70000, 0)},
                 "1 0 1110 " + Field(0, 16) + Field(0, 16) + Field(17500, 16) + Field(0, 16) +
                     // the second half reaches 35000, which needs 17 bits
                     " 1 0 1111 " + Field(17500, 17) + Field(0, 17) + Field(35000, 17) +
                     Field(0, 17) + " 000000"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TagShape_edges, oversized_edges_keep_their_end_point_and_course) {
  const Edge cases[] = {
      Edge::Line(-200000, 70000),
      Edge::Line(INT32_MAX, INT32_MIN),
      Edge::Line(0, -1000000),
      Edge::Curve(100000, 0, 0, 100000),
      Edge::Curve(-3000000, 5, 2000000, -7000000),
      Edge::Curve(INT32_MIN + 1, INT32_MAX, INT32_MAX, INT32_MIN + 1),
  };
  for (const Edge& edge : cases) {
    std::vector<DecodedEdge> decoded;
    ASSERT_TRUE(GlyphReader(Glyph({edge})).Read(decoded));
    ASSERT_GT(decoded.size(), 1u);
    int64_t x = 0, y = 0;
    for (const DecodedEdge& d : decoded) {
      EXPECT_LE(d.n, 17u);
      EXPECT_EQ(d.straight, edge.IsStraight());
      if (edge.IsStraight()) {
        // collinear: the cross product with the intended direction stays within rounding
        const double cross = double(x + d.ax) * edge.y - double(y + d.ay) * edge.x;
        EXPECT_LE(std::fabs(cross) / std::hypot(double(edge.x), double(edge.y)), 1.0);
      }
      x += d.cx + d.ax, y += d.cy + d.ay;
    }
    const int64_t endX = edge.IsStraight() ? edge.x : int64_t{edge.controlX} + edge.x;
    const int64_t endY = edge.IsStraight() ? edge.y : int64_t{edge.controlY} + edge.y;
    EXPECT_EQ(x, endX);
    EXPECT_EQ(y, endY);
  }
}

TEST(TagShape_edges, curve_pieces_follow_the_curve) {
  const Edge edge = Edge::Curve(300000, -100000, 50000, 400000);
  std::vector<DecodedEdge> decoded;
  ASSERT_TRUE(GlyphReader(Glyph({edge})).Read(decoded));
  ASSERT_GT(decoded.size(), 1u);
  const double cx = edge.controlX, cy = edge.controlY;
  const double ax = cx + edge.x, ay = cy + edge.y;
  auto distance = [&](double t, double x, double y) {
    return std::hypot(2 * (1 - t) * t * cx + t * t * ax - x, 2 * (1 - t) * t * cy + t * t * ay - y);
  };
  int64_t x = 0, y = 0;
  for (size_t i = 0; i < decoded.size(); ++i) {
    x += decoded[i].cx + decoded[i].ax, y += decoded[i].cy + decoded[i].ay;
    // nearest point of the intended curve: a coarse scan, then a fine one around it
    double best = 0;
    for (int k = 0; k <= 1000; ++k) {
      if (distance(k / 1000.0, x, y) < distance(best, x, y)) best = k / 1000.0;
    }
    double nearest = distance(best, x, y);
    for (int k = -2000; k <= 2000; ++k) {
      nearest = std::min(nearest, distance(std::clamp(best + k / 2e6, 0.0, 1.0), x, y));
    }
    EXPECT_LE(nearest, 4.0) << "piece " << i;
  }
}

TEST(TagShape_setup, move_and_style_changes) {
  const struct {
    const char* name;
    void (*build)(TagShape&);
    std::string bits;  // glyph records after 0x11
  } cases[] = {
      // not an edge, no new styles, line, fill 1, fill 0, move; n = 9; 100, 200
      {"move", [](TagShape& s) { s.MoveTo(100, 200), s.AddEdge(Edge::Line(1, 0)); },
       "0 0 0 00 1 01001 001100100 011001000  1 1 0000 0 0 01  000000"},
      // a move to the pen position with no style change would end the shape: dropped
      {"move_to_pen_is_dropped", [](TagShape& s) { s.MoveTo(0, 0), s.AddEdge(Edge::Line(1, 0)); },
       "1 1 0000 0 0 01  000000"},
      {"fill_1", [](TagShape& s) { s.AddStyle(Solid(0, 0, 0), 1), s.AddEdge(Edge::Line(1, 0)); },
       "0 0 0 10 0 1  1 1 0000 0 0 01  000000"},
      // same fill again changes nothing, so the second setup is dropped
      {"repeated_fill",
       [](TagShape& s) {
         s.AddStyle(Solid(0, 0, 0), 1), s.AddEdge(Edge::Line(1, 0));
         s.AddStyle(Solid(0, 0, 0), 1), s.AddEdge(Edge::Line(1, 0));
       },
       "0 0 0 10 0 1  1 1 0000 0 0 01  1 1 0000 0 0 01  000000"},
      {"no_fill_selects_0",
       [](TagShape& s) {
         s.AddStyle(Solid(0, 0, 0), 1), s.AddEdge(Edge::Line(1, 0));
         s.AddStyle(OfKind(Style::kNoFill), 1), s.AddEdge(Edge::Line(1, 0));
       },
       "0 0 0 10 0 1  1 1 0000 0 0 01  0 0 0 10 0 0  1 1 0000 0 0 01  000000"},
      // the pen moves with the edges: a move back to where an edge ended is dropped
      {"pen_follows_edges",
       [](TagShape& s) {
         s.AddEdge(Edge::Curve(1, 1, 1, -1)), s.MoveTo(2, 0), s.AddEdge(Edge::Line(0, 1));
         s.MoveTo(0, 0), s.AddEdge(Edge::Line(0, 1));
       },
       "1 0 0000 01 01 01 11  1 1 0000 0 1 01  0 0 0 00 1 00001 0 0  1 1 0000 0 1 01  000000"},
      // a move beyond the 31-bit field stops at its edge
      {"move_clamped", [](TagShape& s) { s.MoveTo(INT32_MIN + 1, 0), s.AddEdge(Edge::Line(1, 0)); },
       "0 0 0 00 1 11111 " + Field(-(1 << 30), 31) + Field(0, 31) + " 1 1 0000 0 0 01  000000"},
  };
  for (const auto& c : cases) {
    swf::TagHeader header;
    auto* shape = new TagShape(&header);
    c.build(*shape);
    swf::Data d;
    shape->SaveGlyph(d);
    EXPECT_EQ(Bits(Written(d), 1), Padded(c.bits)) << c.name;
  }
}

TEST(TagShape_save, define_shape_bytes) {
  swf::TagHeader header;
  auto* shape = new TagShape(&header);
  swf::Rectangle bounds;
  bounds.Set(0, 2000, 0, 2000);
  shape->SetBounds(0, bounds);
  shape->AddStyle(Solid(255, 0, 0), 0);
  shape->AddStyle(LineStyle(20, {0, 0, 255, 255}), 0);
  shape->MoveTo(100, 100);
  shape->AddEdge(Edge::Line(10, 0));
  shape->AddEdge(Edge::Line(0, 10));
  swf::Data d;
  EXPECT_EQ(shape->Save(d), 0);
  const Bytes expected = {
      0x9D, 0x00,                                // code 2, length 29
      0x01, 0x00,                                // id 1
      0x60, 0x00, 0x3E, 0x80, 0x00, 0x3E, 0x80,  // bounds: n = 12, 0, 2000, 0, 2000
      0x01, 0x00, 0xFF, 0x00, 0x00,              // one fill: solid, red
      0x01, 0x14, 0x00, 0x00, 0x00, 0xFF,        // one line: 20 twips, blue
      0x11,                                      // one fill bit, one line bit
      // setup (line 1, fill 0 = 1, move 100, 100), two straight edges of 10, end
      0x2D, 0x0C, 0x8C, 0x9E, 0x62, 0xB3, 0x54, 0x00};
  EXPECT_EQ(Written(d), expected);

  swf::Data again;  // saving twice gives the same record
  EXPECT_EQ(shape->Save(again), 0);
  EXPECT_EQ(Written(again), expected);
}

TEST(TagShape_save, transparency_lifts_to_define_shape_3) {
  swf::TagHeader header;
  auto* shape = new TagShape(&header);
  swf::Rectangle bounds;
  bounds.Set(0, 10, 0, 0);
  shape->SetBounds(0, bounds);
  Style fill = Solid(255, 0, 0, 128);
  fill.usesTransparency = 1;
  shape->AddStyle(fill, 0);
  shape->AddEdge(Edge::Line(10, 0));
  EXPECT_EQ(shape->ShapeVersion(), 3);
  swf::Data d;
  testing::internal::CaptureStderr();
  EXPECT_EQ(shape->Save(d), 0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");  // saved with alpha: no warning
  EXPECT_EQ(Written(d), (Bytes{
                            0x12, 0x08,                          // code 32, length 18
                            0x01, 0x00,                          // id
                            0x28, 0x14, 0x00, 0x00,              // bounds: n = 5, 0, 10, 0, 0
                            0x01, 0x00, 0xFF, 0x00, 0x00, 0x80,  // solid fill, RGBA
                            0x00,                                // no lines
                            0x11,                                // fill bits 1, line bits 1
                            0x0B, 0x98, 0xA0, 0x00,              // fill 0 = 1, edge, end
                        }));
}

TEST(TagShape_save, style_count_selects_the_form) {
  const struct {
    int fills;
    int code;
    Bytes count;  // fill style count as written
    unsigned fillBits;
  } cases[] = {
      {1, swf::kTagDefineShape, {0x01}, 1},
      {254, swf::kTagDefineShape, {0xFE}, 8},
      // DefineShape has no extended count: from 255 styles on the shape becomes DefineShape2
      {255, swf::kTagDefineShape2, {0xFF, 0xFF, 0x00}, 8},
      {256, swf::kTagDefineShape2, {0xFF, 0x00, 0x01}, 9},
      {257, swf::kTagDefineShape2, {0xFF, 0x01, 0x01}, 9},
  };
  for (const auto& c : cases) {
    swf::TagHeader header;
    auto* shape = new TagShape(&header);
    for (int i = 0; i < c.fills; ++i) {
      shape->AddStyle(Solid(static_cast<uint8_t>(i), static_cast<uint8_t>(i >> 8), 0), 0);
      shape->AddEdge(Edge::Line(1, 0));
    }
    ASSERT_EQ(shape->FillStyles().Count(), c.fills);
    swf::Data d;
    ASSERT_EQ(shape->Save(d), 0);
    const auto records = testing_support::SplitTagRecords(Written(d));
    ASSERT_EQ(records.size(), 1u) << c.fills;
    EXPECT_EQ(records[0].code, c.code) << c.fills;
    const Bytes& body = records[0].body;
    // id (2), empty bounds (2 bytes: n = 1, four 1-bit zeros)
    const size_t at = 2 + 2;
    EXPECT_EQ(Bytes(body.begin() + at, body.begin() + at + c.count.size()), c.count) << c.fills;
    const size_t bitsByte = at + c.count.size() + 4 * size_t(c.fills) + 1;
    EXPECT_EQ(body.at(bitsByte), c.fillBits << 4 | 1) << c.fills;
  }
}

TEST(TagShape_styles, equal_styles_share_one_entry) {
  swf::TagHeader header;
  TagShape shape(&header);
  shape.AddStyle(Solid(1, 2, 3), 0);
  shape.AddStyle(Solid(4, 5, 6), 1);
  shape.AddStyle(LineStyle(20, {}), 0);
  shape.AddStyle(Solid(1, 2, 3), 1);
  shape.AddStyle(LineStyle(20, {}), 0);
  shape.AddStyle(LineStyle(40, {}), 0);
  EXPECT_EQ(shape.FillStyles().Count(), 2);
  EXPECT_EQ(shape.LineStyles().Count(), 2);
  // styles without a record form would leave a hole in the style array
  shape.AddStyle(OfKind(Style::kNotSet), 0);
  shape.AddStyle(OfKind(Style::kMatrixOnly), 0);
  EXPECT_EQ(shape.FillStyles().Count(), 2);
  // the added styles are copies owned by the shape
  EXPECT_NE(shape.FillStyles().Get(0)->Record(), nullptr);
}

TEST(TagShape_morph, end_bounds_make_save_write_nothing) {
  swf::TagHeader header;
  TagShape shape(&header);
  shape.SetBounds(1, swf::Rectangle{0, 10, 0, 10});
  shape.AddEdge(Edge::Line(1, 0));
  EXPECT_TRUE(shape.IsMorph());
  EXPECT_EQ(shape.ShapeVersion(), 3);
  swf::Data d;
  EXPECT_EQ(shape.Save(d), 0);
  EXPECT_EQ(d.BitPosition(), 0u);
}

TEST(TagShape_morph, morph_style_marks_the_shape) {
  swf::TagHeader header;
  TagShape shape(&header);
  Style s = Solid(1, 2, 3);
  s.morph = 1;
  shape.AddStyle(s, 0);
  EXPECT_TRUE(shape.IsMorph());
  EXPECT_EQ(shape.ShapeVersion(), 3);
}

TEST(TagShape_glyph, empty_glyph_is_end_record_only) {
  EXPECT_EQ(Glyph({}), (Bytes{0x11, 0x00}));
}

TEST(UnsignedBitSize, bit_length_with_one_for_zero) {
  const struct {
    uint32_t count;
    unsigned bits;
  } cases[] = {{0, 1}, {1, 1}, {2, 2}, {3, 2}, {255, 8}, {256, 9}, {32767, 15}, {0xFFFFFFFF, 32}};
  for (const auto& c : cases) EXPECT_EQ(swf::UnsignedBitSize(c.count), c.bits) << c.count;
}

}  // namespace
