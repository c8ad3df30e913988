/*
 * Feeds hand-built FreeType outlines to ConvertOutline and reads back the SWF shape records it
 * writes. The tests check scaling, the y flip, pen moves between contours, conic and cubic curves,
 * and refusal of malformed outlines. OutlineBounds is checked against the true extremes of a
 * curve. Outline owns the point, tag and contour-end arrays that its FT_Outline points into. Draw
 * converts one outline, closes the shape with SaveGlyph, then collects the moves, edges and
 * fill-style count.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "fonts/GlyphOutline.h"
#include "swf/TagHeader.h"

namespace {

using Edge = swf::Edges::edge_t;
using swf::TagShape;

// tag holds one of FreeType's curve tags: on the curve, a conic (quadratic) control point, or a
// cubic control point.
struct Point {
  FT_Pos x, y;
  char tag;
};
constexpr char kOn = FT_CURVE_TAG_ON;
constexpr char kConic = FT_CURVE_TAG_CONIC;
constexpr char kCubic = FT_CURVE_TAG_CUBIC;

// An outline of contours given point by point, in font units (y up).
class Outline {
 public:
  // Each contour's end is the index of the last point pushed so far. For example, contours of 4
  // and 3 points give ends {3, 6}.
  explicit Outline(const std::vector<std::vector<Point>>& contours) {
    for (const auto& contour : contours) {
      for (const Point& p : contour) {
        points_.push_back({p.x, p.y});
        tags_.push_back(p.tag);
      }
      ends_.push_back(static_cast<short>(points_.size() - 1));
    }
    outline_.n_contours = static_cast<short>(ends_.size());
    outline_.n_points = static_cast<short>(points_.size());
    // The FT_Outline borrows the vectors' buffers, so a copy of an Outline would still point at
    // the original's arrays.
    outline_.points = points_.data();
    outline_.tags = tags_.data();
    outline_.contours = ends_.data();
    outline_.flags = 0;
  }
  const FT_Outline& Get() const { return outline_; }

 private:
  std::vector<FT_Vector> points_;
  std::vector<char> tags_;
  std::vector<short> ends_;
  FT_Outline outline_{};
};

// Holds what Draw read back: the absolute position of each pen move, every edge in order (relative
// to the pen, as the tests use them), and the final fill-style count.
struct Drawn {
  std::vector<std::pair<int32_t, int32_t>> moves;
  std::vector<Edge> edges;
  int fillStyles = 0;
};

// ok receives ConvertOutline's result when a pointer is given. The shape is saved and read back
// whether or not conversion succeeded.
Drawn Draw(const Outline& outline, double scale, bool* ok = nullptr) {
  swf::TagHeader header;
  auto* shape = new TagShape(&header);
  const bool converted = fonts::ConvertOutline(outline.Get(), scale, *shape);
  if (ok) *ok = converted;
  swf::Data sink;
  shape->SaveGlyph(sink);  // closes the open edge run
  Drawn d;
  d.fillStyles = shape->FillStyles().Count();
  for (int32_t i = 0; i < shape->Records().Count(); ++i) {
    const auto* record = shape->Records().GetAs<TagShape::shape_what_t>(i);
    // A record with a nonzero what is a style or move set-up; every other record holds a run of
    // edges. A changed fill1 must name style 1.
    if (record->what) {
      const auto* setup = static_cast<const TagShape::shape_setup_t*>(record);
      if (setup->moveX != TagShape::kNoMove) d.moves.emplace_back(setup->moveX, setup->moveY);
      if (setup->fill1 != TagShape::kUnchanged) {
        EXPECT_EQ(setup->fill1, 1);
      }
      continue;
    }
    const swf::Edges& edges = static_cast<const TagShape::shape_edges_t*>(record)->edges;
    for (int32_t e = 0; e < edges.Count(); ++e) d.edges.push_back(edges.At(e));
  }
  return d;
}

const std::vector<Point> kSquare = {{0, 0, kOn}, {200, 0, kOn}, {200, 200, kOn}, {0, 200, kOn}};

// At scale 0.5 the 200-unit square becomes 100 units, and y up becomes y down. So the edge from
// (200,0) to (200,200) reads Line(0, -100). The start at (0,0) still takes one move.
TEST(GlyphOutline_ConvertOutline, scales_to_the_1024_square_and_flips_y) {
  const Drawn d = Draw(Outline({kSquare}), 0.5);  // a 2048-unit face
  EXPECT_EQ(d.fillStyles, 1);
  ASSERT_EQ(d.moves.size(), 1u);
  EXPECT_EQ(d.moves[0], std::make_pair(0, 0));
  EXPECT_EQ(d.edges, (std::vector<Edge>{Edge::Line(100, 0), Edge::Line(0, -100),
                                        Edge::Line(-100, 0), Edge::Line(0, 100)}));
}

// After the square the pen rests at (0,0). apart starts at (400,0), so it needs a second move.
// atPen starts at (0,0), so it needs none, and its 3 edges follow the square's 4.
TEST(GlyphOutline_ConvertOutline, each_contour_starts_with_a_move_unless_it_starts_at_the_pen) {
  const std::vector<Point> apart = {{400, 0, kOn}, {600, 0, kOn}, {600, 200, kOn}};
  // The first contour closes at its start, (0, 0): a contour beginning there needs no move.
  const std::vector<Point> atPen = {{0, 0, kOn}, {-200, 0, kOn}, {-200, -200, kOn}};
  const Drawn two = Draw(Outline({kSquare, apart}), 1.0);
  EXPECT_EQ(two.moves, (std::vector<std::pair<int32_t, int32_t>>{{0, 0}, {400, 0}}));
  EXPECT_EQ(two.fillStyles, 1);
  const Drawn joined = Draw(Outline({kSquare, atPen}), 1.0);
  EXPECT_EQ(joined.moves.size(), 1u);
  EXPECT_EQ(joined.edges.size(), 7u);
}

// Relative to the start, the control (100,200) becomes (100,-200) after the flip, and the end
// (200,0) lies (100,200) beyond the control. The contour then closes with the straight
// Line(-200,0).
TEST(GlyphOutline_ConvertOutline, conic_curves_become_curved_edges) {
  const Drawn d = Draw(Outline({{{0, 0, kOn}, {100, 200, kConic}, {200, 0, kOn}}}), 1.0);
  ASSERT_EQ(d.edges.size(), 2u);
  EXPECT_EQ(d.edges[0], Edge::Curve(100, -200, 100, 200));
  EXPECT_EQ(d.edges[1], Edge::Line(-200, 0));
}

// The point of the cubic at t.
std::pair<double, double> CubicAt(const std::vector<Point>& p, double t) {
  // Bernstein weights of a cubic Bézier: (1-t)^3, 3(1-t)^2 t, 3(1-t) t^2 and t^3.
  const double u = 1 - t;
  const double a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, e = t * t * t;
  return {a * p[0].x + b * p[1].x + c * p[2].x + e * p[3].x,
          a * p[0].y + b * p[1].y + c * p[2].y + e * p[3].y};
}

// Piece i is compared with the cubic at t = (i+0.5)/pieces, so the test takes the pieces to split
// the cubic in equal parameter steps. The worst midpoint distance must stay under 1.5 units.
TEST(GlyphOutline_ConvertOutline, cubic_curves_are_approximated_by_quadratic_pieces) {
  const std::vector<Point> cubic = {
      {0, 0, kOn}, {0, 1000, kCubic}, {1000, 1000, kCubic}, {1000, 0, kOn}};
  bool ok = false;
  const Drawn d = Draw(Outline({cubic}), 1.0, &ok);
  ASSERT_TRUE(ok);
  ASSERT_GE(d.edges.size(), 3u);  // at least two pieces, then the closing line
  const size_t pieces = d.edges.size() - 1;
  double x = 0, y = 0, worst = 0;
  for (size_t i = 0; i < pieces; ++i) {
    const Edge& e = d.edges[i];
    ASSERT_FALSE(e.IsStraight());
    // Edges are relative: the control point is offset from the current pen, and the anchor is
    // offset from the control point.
    const double cx = x + e.controlX, cy = y + e.controlY;
    const double ax = cx + e.x, ay = cy + e.y;
    // The middle of each quadratic piece against the middle of its share of the cubic.
    const double mx = 0.25 * x + 0.5 * cx + 0.25 * ax, my = 0.25 * y + 0.5 * cy + 0.25 * ay;
    const auto [tx, ty] = CubicAt(cubic, (i + 0.5) / pieces);
    // Adding ty instead of subtracting it compares against the cubic mirrored in y, matching the
    // edges' y-down direction.
    worst = std::max(worst, std::hypot(mx - tx, my + ty));  // y flipped
    x = ax, y = ay;
  }
  // Exact equality holds only if the pieces' integer offsets add up to the cubic's end point, so
  // per-piece rounding must not pile up.
  EXPECT_EQ(x, 1000);  // the pieces end exactly at the cubic's end
  EXPECT_EQ(y, 0);
  EXPECT_LT(worst, 1.5);
}

TEST(GlyphOutline_ConvertOutline, rejects_a_malformed_outline) {
  // A cubic control point must be followed by a second one.
  bool ok = true;
  // A single cubic control point is followed directly by an on-curve point.
  Draw(Outline({{{0, 0, kOn}, {50, 50, kCubic}, {100, 0, kOn}}}), 1.0, &ok);
  EXPECT_FALSE(ok);
}

TEST(GlyphOutline_OutlineBounds, are_the_true_bounds_not_the_control_box) {
  const Outline arch({{{0, 0, kOn}, {100, 200, kConic}, {200, 0, kOn}}});
  // The curve peaks at half its control point's height.
  EXPECT_EQ(fonts::OutlineBounds(arch.Get(), 1.0), (swf::Rectangle{0, 200, -100, 0}));
  EXPECT_EQ(fonts::OutlineBounds(Outline({kSquare}).Get(), 0.5), (swf::Rectangle{0, 100, -100, 0}));
  EXPECT_EQ(fonts::OutlineBounds(Outline({}).Get(), 0.5), swf::Rectangle{});
}

}  // namespace
