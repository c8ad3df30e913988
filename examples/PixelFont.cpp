/*
 * Builds a font tag from five-column ASCII grids. Each glyph's inked cells are traced into closed
 * loops of corner points. GlyphShape turns these loops into a solid-filled shape of straight edges
 * in font units, with grid row 7 on the baseline. AddPixelFont adds the table plus an empty space
 * glyph sorted by character code, so each glyph's index follows code order.
 */
#include "examples/PixelFont.h"

#include <algorithm>
#include <climits>
#include <iterator>
#include <set>
#include <utility>
#include <vector>

#include "swf/Edges.h"
#include "swf/Rectangle.h"
#include "swf/Style.h"
#include "swf/TagFont.h"
#include "swf/TagShape.h"

namespace examples {
namespace {

// Each grid cell is 100 units square, so a five-column glyph is 500 units wide, and the 600-unit
// advance leaves one empty column between characters.
constexpr int32_t kPixel = 100;  // EM units per pixel
// Rows 0 to 6 sit above the baseline. Grid point row 7, the bottom edge of row 6, maps to y 0, and
// the top edge of row 0 maps to -700. The comma's rows 7 and 8 reach down to 200.
constexpr int kBaselineRow = 7;  // rows below it descend
constexpr int32_t kAdvance = 6 * kPixel;

struct PixelGlyph {
  char code;
  std::vector<const char*> rows;  // '#' is ink
};

// Built once, on the first call. Every row is five characters wide; every glyph has seven rows
// except the comma, which has nine.
const std::vector<PixelGlyph>& Glyphs() {
  static const std::vector<PixelGlyph> glyphs = {
      {'A', {".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},
      {'B', {"####.", "#...#", "#...#", "####.", "#...#", "#...#", "####."}},
      {'C', {".###.", "#...#", "#....", "#....", "#....", "#...#", ".###."}},
      {'D', {"####.", "#...#", "#...#", "#...#", "#...#", "#...#", "####."}},
      {'E', {"#####", "#....", "#....", "####.", "#....", "#....", "#####"}},
      {'F', {"#####", "#....", "#....", "####.", "#....", "#....", "#...."}},
      {'G', {".###.", "#...#", "#....", "#.###", "#...#", "#...#", ".####"}},
      {'H', {"#...#", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},
      {'I', {".###.", "..#..", "..#..", "..#..", "..#..", "..#..", ".###."}},
      {'J', {"..###", "...#.", "...#.", "...#.", "...#.", "#..#.", ".##.."}},
      {'K', {"#...#", "#..#.", "#.#..", "##...", "#.#..", "#..#.", "#...#"}},
      {'L', {"#....", "#....", "#....", "#....", "#....", "#....", "#####"}},
      {'M', {"#...#", "##.##", "#.#.#", "#.#.#", "#...#", "#...#", "#...#"}},
      {'N', {"#...#", "#...#", "##..#", "#.#.#", "#..##", "#...#", "#...#"}},
      {'O', {".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
      {'P', {"####.", "#...#", "#...#", "####.", "#....", "#....", "#...."}},
      {'Q', {".###.", "#...#", "#...#", "#...#", "#.#.#", "#..#.", ".##.#"}},
      {'R', {"####.", "#...#", "#...#", "####.", "#.#..", "#..#.", "#...#"}},
      {'S', {".####", "#....", "#....", ".###.", "....#", "....#", "####."}},
      {'T', {"#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."}},
      {'U', {"#...#", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
      {'V', {"#...#", "#...#", "#...#", "#...#", "#...#", ".#.#.", "..#.."}},
      {'W', {"#...#", "#...#", "#...#", "#.#.#", "#.#.#", "#.#.#", ".#.#."}},
      {'X', {"#...#", "#...#", ".#.#.", "..#..", ".#.#.", "#...#", "#...#"}},
      {'Y', {"#...#", "#...#", ".#.#.", "..#..", "..#..", "..#..", "..#.."}},
      {'Z', {"#####", "....#", "...#.", "..#..", ".#...", "#....", "#####"}},
      {'0', {".###.", "#...#", "#..##", "#.#.#", "##..#", "#...#", ".###."}},
      {'1', {"..#..", ".##..", "..#..", "..#..", "..#..", "..#..", ".###."}},
      {'2', {".###.", "#...#", "....#", "...#.", "..#..", ".#...", "#####"}},
      {'3', {"####.", "....#", "....#", ".###.", "....#", "....#", "####."}},
      {'4', {"...#.", "..##.", ".#.#.", "#..#.", "#####", "...#.", "...#."}},
      {'5', {"#####", "#....", "####.", "....#", "....#", "#...#", ".###."}},
      {'6', {"..##.", ".#...", "#....", "####.", "#...#", "#...#", ".###."}},
      {'7', {"#####", "....#", "...#.", "..#..", ".#...", ".#...", ".#..."}},
      {'8', {".###.", "#...#", "#...#", ".###.", "#...#", "#...#", ".###."}},
      {'9', {".###.", "#...#", "#...#", ".####", "....#", "...#.", ".##.."}},
      {'.', {".....", ".....", ".....", ".....", ".....", ".##..", ".##.."}},
      {',', {".....", ".....", ".....", ".....", ".....", ".##..", ".##..", "..#..", ".#..."}},
      {'!', {"..#..", "..#..", "..#..", "..#..", "..#..", ".....", "..#.."}},
      {'?', {".###.", "#...#", "....#", "...#.", "..#..", ".....", "..#.."}},
      {'-', {".....", ".....", ".....", "#####", ".....", ".....", "....."}},
      {'\'', {"..#..", "..#..", ".#...", ".....", ".....", ".....", "....."}},
      {':', {".....", ".##..", ".##..", ".....", ".##..", ".##..", "....."}},
  };
  return glyphs;
}

using Point = std::pair<int, int>;  // (column, row) on the pixel grid
using Edge = std::pair<Point, Point>;

// The outline of the inked pixels as closed loops of grid points. Every pixel contributes
// its four sides clockwise (as seen on screen); a side shared by two inked pixels cancels,
// so what is left encloses ink on the right: outer loops run clockwise, holes the other way.
std::vector<std::vector<Point>> TraceOutline(const std::vector<const char*>& rows) {
  // Edges are kept as (from, to) point pairs, and adding an edge whose reverse is present removes
  // the reverse instead. For two inked pixels at columns 0 and 1 of row 0, the first adds
  // (1,0)->(1,1), and the second's left side (1,1)->(1,0) erases it.
  std::set<Edge> edges;
  auto add = [&](Point a, Point b) {
    if (!edges.erase({b, a})) edges.insert({a, b});
  };
  for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
    // Columns run to each row's terminating null, so rows of any length are traced.
    for (int c = 0; rows[r][c]; ++c) {
      if (rows[r][c] != '#') continue;
      add({c, r}, {c + 1, r});
      add({c + 1, r}, {c + 1, r + 1});
      add({c + 1, r + 1}, {c, r + 1});
      add({c, r + 1}, {c, r});
    }
  }

  std::vector<std::vector<Point>> loops;
  while (!edges.empty()) {
    std::vector<Point> loop;
    // Each loop starts at the smallest remaining edge in set order: the lowest column, then the
    // lowest row.
    const Point start = edges.begin()->first;
    Point at = start;
    // A zero heading makes every turn 0, so the first step takes the first outgoing edge in set
    // order.
    Point heading{0, 0};
    do {
      // Where two loops touch at a corner, turning right keeps them apart.
      auto next = edges.end();
      int best = INT_MIN;
      // lower_bound with {INT_MIN, INT_MIN} lands on the first edge leaving `at`, and the loop
      // visits every edge leaving it.
      for (auto it = edges.lower_bound({at, {INT_MIN, INT_MIN}});
           it != edges.end() && it->first == at; ++it) {
        const Point d{it->second.first - at.first, it->second.second - at.second};
        // Cross product of heading and step in screen coordinates, with y pointing down. Heading
        // (1,0) with step (0,1) gives 1, a right turn; going straight gives 0 and a left turn -1,
        // so the rightmost step wins.
        const int turn = heading.first * d.second - heading.second * d.first;
        if (turn > best) best = turn, next = it;
      }
      if (next == edges.end()) break;  // cannot happen: every point has as many ins as outs
      const Point d{next->second.first - at.first, next->second.second - at.second};
      // Only corners are recorded, since a point is pushed only when the direction changes. The
      // start is always pushed first, because no step equals the zero heading.
      if (d != heading) loop.push_back(at);
      heading = d;
      at = next->second;
      edges.erase(next);
    } while (at != start);
    // The start may sit in the middle of a straight side.
    if (loop.size() > 2) {
      // The closing step into start is never compared with the first step. So start is dropped
      // when it lies on a straight line between the last corner and loop[1].
      const Point& last = loop.back();
      const Point& second = loop[1];
      if ((last.first == start.first && start.first == second.first) ||
          (last.second == start.second && start.second == second.second)) {
        loop.erase(loop.begin());
      }
    }
    loops.push_back(std::move(loop));
  }
  return loops;
}

swf::TagShape* GlyphShape(swf::TagFont* font, const std::vector<const char*>& rows) {
  auto* shape = new swf::TagShape(font);
  const auto loops = TraceOutline(rows);
  // A glyph with no ink, such as the space, gets a shape with no style, edges or bounds.
  if (loops.empty()) return shape;

  swf::Style fill;
  fill.SetKind(swf::Style::kSolidFill);
  shape->AddStyle(fill, 1);
  auto x = [](const Point& p) { return p.first * kPixel; };
  // y grows downward from the baseline, so ink above it is negative.
  auto y = [](const Point& p) { return (p.second - kBaselineRow) * kPixel; };
  int32_t left = INT32_MAX, right = INT32_MIN, top = INT32_MAX, bottom = INT32_MIN;
  for (const auto& loop : loops) {
    // MoveTo takes the first corner as an absolute point, and each AddEdge takes the step to the
    // next corner. The index wraps, so the last edge returns to the first corner.
    shape->MoveTo(x(loop.front()), y(loop.front()));
    for (size_t i = 0; i < loop.size(); ++i) {
      const Point& from = loop[i];
      const Point& to = loop[(i + 1) % loop.size()];
      shape->AddEdge(swf::Edges::edge_t::Line(x(to) - x(from), y(to) - y(from)));
      // The bounds come from the corners: 'A' spans columns 0 to 5 and rows 0 to 7, giving left 0,
      // right 500, top -700 and bottom 0.
      left = std::min(left, x(from)), right = std::max(right, x(from));
      top = std::min(top, y(from)), bottom = std::max(bottom, y(from));
    }
  }
  swf::Rectangle bounds;
  bounds.Set(left, right, top, bottom);
  shape->SetBounds(0, bounds);
  return shape;
}

}  // namespace

swf::TagFont* AddPixelFont(swf::TagBase* parent, uint16_t id, const char* name) {
  auto* font = new swf::TagFont(parent);
  font->SetId(id);
  font->SetName(name);
  font->SetLanguage(1);  // Latin
  font->SetLayout(8 * kPixel, 3 * kPixel, kPixel);
  font->SetDefaultAdvance(kAdvance);
  // Codes are added in order; the space has no ink but a glyph of its own, so an edit
  // field can show it.
  std::vector<PixelGlyph> glyphs = Glyphs();
  glyphs.push_back({' ', {}});
  // Sorted by code, the space (32) comes first and gets index 0. After it come ! ' , - . then the
  // digits, then : and ?, then the letters A to Z.
  std::sort(glyphs.begin(), glyphs.end(),
            [](const PixelGlyph& a, const PixelGlyph& b) { return a.code < b.code; });
  int32_t index = 0;
  for (const PixelGlyph& g : glyphs) {
    // Every code is below 128, so the uint8_t cast leaves it unchanged.
    font->AddGlyph(static_cast<uint8_t>(g.code), GlyphShape(font, g.rows), kAdvance, index++);
  }
  return font;
}

}  // namespace examples
