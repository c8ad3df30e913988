#include "fonts/GlyphOutline.h"

#include FT_OUTLINE_H
#include FT_BBOX_H

#include <algorithm>
#include <cmath>

#include "swf/Style.h"

namespace fonts {
namespace {

// Half an EM unit: well below what a player can show at any text size.
constexpr double kCubicTolerance = 0.5;
constexpr int kMaxCubicPieces = 32;

// Real glyphs stay within a few EMs; the clamp keeps a hostile outline's coordinates, and
// the deltas between them, far from overflowing and from the "no point yet" marker.
constexpr double kCoordinateLimit = 1 << 22;

int32_t ToEm(double v, double scale) {
  return static_cast<int32_t>(
      std::trunc(std::clamp(v * scale, -kCoordinateLimit, kCoordinateLimit)));
}

int32_t ToEm(FT_Pos v, double scale) { return ToEm(double(v), scale); }

OutlineContext& Context(void* user) { return *static_cast<OutlineContext*>(user); }

int MoveTo(const FT_Vector* to, void* user) {
  OutlineContext& c = Context(user);
  c.lastPoint = *to;
  const int32_t x = ToEm(to->x, c.scale);
  const int32_t y = -ToEm(to->y, c.scale);
  if (x == c.lastX && y == c.lastY) return 0;
  if (c.pointCount == 0) {
    swf::Style fill;
    fill.SetKind(swf::Style::kSolidFill);
    c.shape->AddStyle(fill, 1);
  }
  c.shape->MoveTo(x, y);
  c.lastX = x;
  c.lastY = y;
  ++c.pointCount;
  return 0;
}

int LineTo(const FT_Vector* to, void* user) {
  OutlineContext& c = Context(user);
  c.lastPoint = *to;
  const int32_t x = ToEm(to->x, c.scale);
  const int32_t y = -ToEm(to->y, c.scale);
  c.shape->AddEdge(swf::Edges::edge_t::Line(x - c.lastX, y - c.lastY));
  c.lastX = x;
  c.lastY = y;
  ++c.pointCount;
  return 0;
}

int ConicTo(const FT_Vector* control, const FT_Vector* to, void* user) {
  OutlineContext& c = Context(user);
  c.lastPoint = *to;
  const int32_t cx = ToEm(control->x, c.scale);
  const int32_t cy = -ToEm(control->y, c.scale);
  const int32_t x = ToEm(to->x, c.scale);
  const int32_t y = -ToEm(to->y, c.scale);
  c.shape->AddEdge(swf::Edges::edge_t::Curve(cx - c.lastX, cy - c.lastY, x - cx, y - cy));
  c.lastX = x;
  c.lastY = y;
  ++c.pointCount;
  return 0;
}

struct Point {
  double x, y;
};

Point Lerp(Point a, Point b, double t) { return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t}; }

FT_Vector Rounded(Point p) {
  return {static_cast<FT_Pos>(std::lround(p.x)), static_cast<FT_Pos>(std::lround(p.y))};
}

// A point of a cubic with the two de Casteljau points whose difference is a third of the
// derivative there.
struct CubicPoint {
  Point at, before, after;
};

CubicPoint Evaluate(const Point (&p)[4], double t) {
  const Point a = Lerp(p[0], p[1], t), b = Lerp(p[1], p[2], t), d = Lerp(p[2], p[3], t);
  const Point e = Lerp(a, b, t), f = Lerp(b, d, t);
  return {Lerp(e, f, t), e, f};
}

// Splits the cubic into equal pieces and draws each as a quadratic whose control point is
// the mean of the points its two end tangents reach; the error of that fit falls with the
// cube of the number of pieces.
int CubicTo(const FT_Vector* control1, const FT_Vector* control2, const FT_Vector* to, void* user) {
  OutlineContext& c = Context(user);
  const Point p[4] = {{double(c.lastPoint.x), double(c.lastPoint.y)},
                      {double(control1->x), double(control1->y)},
                      {double(control2->x), double(control2->y)},
                      {double(to->x), double(to->y)}};
  const double dx = p[3].x - 3 * p[2].x + 3 * p[1].x - p[0].x;
  const double dy = p[3].y - 3 * p[2].y + 3 * p[1].y - p[0].y;
  const double error = std::sqrt(3.0) / 36.0 * std::hypot(dx, dy) * c.scale;
  const double wanted = std::ceil(std::cbrt(error / kCubicTolerance));
  const int pieces =
      wanted < kMaxCubicPieces ? std::max(1, static_cast<int>(wanted)) : kMaxCubicPieces;

  CubicPoint from = Evaluate(p, 0.0);
  for (int i = 1; i <= pieces; ++i) {
    const double share = 1.0 / pieces;
    const CubicPoint next = Evaluate(p, double(i) / pieces);
    // Control points of this piece as a cubic of its own.
    const Point c1{from.at.x + (from.after.x - from.before.x) * share,
                   from.at.y + (from.after.y - from.before.y) * share};
    const Point c2{next.at.x - (next.after.x - next.before.x) * share,
                   next.at.y - (next.after.y - next.before.y) * share};
    const Point control{(3 * (c1.x + c2.x) - from.at.x - next.at.x) / 4,
                        (3 * (c1.y + c2.y) - from.at.y - next.at.y) / 4};
    const FT_Vector ctl = Rounded(control);
    const FT_Vector anchor = i == pieces ? *to : Rounded(next.at);
    ConicTo(&ctl, &anchor, user);
    from = next;
  }
  return 0;
}

}  // namespace

bool ConvertOutline(const FT_Outline& outline, double scale, swf::TagShape& shape) {
  OutlineContext context;
  context.scale = scale;
  context.shape = &shape;
  FT_Outline_Funcs funcs{};
  funcs.move_to = MoveTo;
  funcs.line_to = LineTo;
  funcs.conic_to = ConicTo;
  funcs.cubic_to = CubicTo;
  funcs.shift = 0;
  funcs.delta = 0;
  return FT_Outline_Decompose(const_cast<FT_Outline*>(&outline), &funcs, &context) == 0;
}

swf::Rectangle OutlineBounds(const FT_Outline& outline, double scale) {
  swf::Rectangle bounds;
  if (outline.n_points <= 0) return bounds;
  FT_BBox box{};
  if (FT_Outline_Get_BBox(const_cast<FT_Outline*>(&outline), &box) != 0) return bounds;
  auto down = [scale](double v) { return ToEm(std::floor(v * scale), 1.0); };
  auto up = [scale](double v) { return ToEm(std::ceil(v * scale), 1.0); };
  bounds.xmin = down(double(box.xMin));
  bounds.xmax = up(double(box.xMax));
  bounds.ymin = down(-double(box.yMax));
  bounds.ymax = up(-double(box.yMin));
  return bounds;
}

}  // namespace fonts
