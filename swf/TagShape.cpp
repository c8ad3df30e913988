/*
 * Collects a shape as an ordered list of records, each either a setup (style changes and a move)
 * or a run of edges. Style and move calls fill one open setup, and edge calls commit it and grow
 * one open edge run; each switch closes the other. Styles are deduplicated into fill and line
 * lists whose 1-based positions the setups hold, and the shape version rises as features need it.
 * Save writes the style arrays, index widths and bit-packed records, tracking the pen so unchanged
 * fields are left out.
 */
#include "swf/TagShape.h"

#include <algorithm>
#include <bit>
#include <cstdlib>

#include "swf/Data.h"

namespace swf {
namespace {

// An edge record gives n - 2 in 4 bits, so no delta may need more than 17 bits. Longer
// edges are split into pieces that fit rather than truncated: a straight edge into equal
// collinear pieces (the outline is unchanged), a curve by halving it (each half follows
// the original curve to within a twip). The pieces end exactly where the edge ends.
constexpr int64_t kEdgeLimit = (1 << 16) - 1;
// Move coordinates have a 5-bit field count: at most 31 bits.
constexpr int32_t kMoveMax = (1 << 30) - 1;
constexpr int32_t kMoveMin = -(1 << 30);
// The extended style count is 16 bits, but the 4-bit index widths stop at 15 bits.
constexpr int32_t kMaxStyles = (1 << 15) - 1;

struct Point {
  int64_t x;
  int64_t y;
};

struct PenState {
  int32_t fill0 = TagShape::kUnchanged;
  int32_t fill1 = TagShape::kUnchanged;
  int32_t line = TagShape::kUnchanged;
  int64_t x = 0;
  int64_t y = 0;
};

// Narrows to 32 bits before measuring; callers pass only deltas already split to fit, or
// coordinates already clamped.
unsigned Size(int64_t v) { return SignedBitSize(static_cast<int32_t>(v)); }

void WriteStraight(Data& data, int64_t x, int64_t y) {
  data.AppendBits(1, 1);  // edge record
  data.AppendBits(1, 1);  // straight
  if (y == 0 || x == 0) {
    const int64_t v = y == 0 ? x : y;
    // At least 2, since the 4-bit field stores n - 2.
    const unsigned n = std::max(2u, Size(v));
    data.AppendBits(n - 2, 4);
    data.AppendBits(0, 1);            // not a general line
    data.AppendBits(y == 0 ? 0 : 1, 1);  // vertical
    data.AppendBits(static_cast<uint32_t>(v), n);
    return;
  }
  const unsigned n = std::max({2u, Size(x), Size(y)});
  data.AppendBits(n - 2, 4);
  data.AppendBits(1, 1);
  data.AppendBits(static_cast<uint32_t>(x), n);
  data.AppendBits(static_cast<uint32_t>(y), n);
}

bool Fits(int64_t v) { return v >= -kEdgeLimit && v <= kEdgeLimit; }

// Floor of the mean, so halves of a curve share their end point exactly.
int64_t Mid(int64_t a, int64_t b) {
  const int64_t sum = a + b;
  return sum >= 0 ? sum / 2 : -((-sum + 1) / 2);
}

void WriteCurve(Data& data, Point p0, Point c, Point a) {
  const int64_t cx = c.x - p0.x, cy = c.y - p0.y, ax = a.x - c.x, ay = a.y - c.y;
  // Splits at the curve's midpoint: c1 and c2 halve the two control arms, m averages them, and
  // each half recurses until all four deltas fit.
  if (!Fits(cx) || !Fits(cy) || !Fits(ax) || !Fits(ay)) {
    const Point c1{Mid(p0.x, c.x), Mid(p0.y, c.y)};
    const Point c2{Mid(c.x, a.x), Mid(c.y, a.y)};
    const Point m{Mid(c1.x, c2.x), Mid(c1.y, c2.y)};
    WriteCurve(data, p0, c1, m);
    WriteCurve(data, m, c2, a);
    return;
  }
  data.AppendBits(1, 1);  // edge record
  data.AppendBits(0, 1);  // curved
  const unsigned n = std::max({2u, Size(cx), Size(cy), Size(ax), Size(ay)});
  data.AppendBits(n - 2, 4);
  for (int64_t v : {cx, cy, ax, ay}) data.AppendBits(static_cast<uint32_t>(v), n);
}

void WriteEdge(Data& data, const Edges::edge_t& edge, PenState& pen) {
  if (edge.IsStraight()) {
    const int64_t x = edge.x, y = edge.y;
    const int64_t longest = std::max(std::llabs(x), std::llabs(y));
    // Ceiling of longest / kEdgeLimit, at least 1 so a zero-length edge still writes one record;
    // for x = 131071, y = 0 this is (131071 + 65534) / 65535 = 3 pieces.
    const int64_t pieces = std::max<int64_t>(1, (longest + kEdgeLimit - 1) / kEdgeLimit);
    for (int64_t i = 0; i < pieces; ++i) {
      // Each piece is the difference of two rounded cumulative positions, so the pieces add up
      // exactly to the edge: 131071 splits as 43690, 43690 and 43691.
      WriteStraight(data, x * (i + 1) / pieces - x * i / pieces,
                    y * (i + 1) / pieces - y * i / pieces);
    }
    pen.x += x, pen.y += y;
    return;
  }
  // The curve is written relative to its start, so the start is the origin and the anchor is the
  // control delta plus the anchor delta.
  const Point c{int64_t{edge.controlX}, int64_t{edge.controlY}};
  const Point a{c.x + edge.x, c.y + edge.y};
  WriteCurve(data, {0, 0}, c, a);
  pen.x += a.x, pen.y += a.y;
}

void WriteSetup(Data& data, const TagShape::shape_setup_t& setup, PenState& pen,
                unsigned fillBits, unsigned lineBits) {
  // A style field is written only when the setup sets it and it differs from what the pen already
  // uses.
  const bool lineFlag = setup.line != TagShape::kUnchanged && setup.line != pen.line;
  const bool fill0Flag = setup.fill0 != TagShape::kUnchanged && setup.fill0 != pen.fill0;
  const bool fill1Flag = setup.fill1 != TagShape::kUnchanged && setup.fill1 != pen.fill1;
  // kNoMove keeps the pen's position; both cases are clamped to the move range, so a pen outside
  // that range forces a move back into it.
  auto target = [](int32_t move, int64_t current) {
    return move == TagShape::kNoMove ? std::clamp<int64_t>(current, kMoveMin, kMoveMax)
                                     : int64_t{std::clamp(move, kMoveMin, kMoveMax)};
  };
  const int64_t x = target(setup.moveX, pen.x);
  const int64_t y = target(setup.moveY, pen.y);
  const bool moveFlag = x != pen.x || y != pen.y;
  // A record with no flag set would read as the end of the shape.
  if (!lineFlag && !fill0Flag && !fill1Flag && !moveFlag) return;

  data.AppendBits(0, 1);  // not an edge
  data.AppendBits(0, 1);  // no new styles
  data.AppendBits(lineFlag, 1);
  data.AppendBits((fill1Flag ? 2 : 0) | (fill0Flag ? 1 : 0), 2);
  data.AppendBits(moveFlag, 1);
  if (moveFlag) {
    const unsigned n = std::max(Size(x), Size(y));
    data.AppendBits(n, 5);
    data.AppendBits(static_cast<uint32_t>(x), n);
    data.AppendBits(static_cast<uint32_t>(y), n);
    pen.x = x, pen.y = y;
  }
  // The pen records each written style, so later setups that repeat it write nothing for it.
  if (fill0Flag) data.AppendBits(static_cast<uint32_t>(pen.fill0 = setup.fill0), fillBits);
  if (fill1Flag) data.AppendBits(static_cast<uint32_t>(pen.fill1 = setup.fill1), fillBits);
  if (lineFlag) data.AppendBits(static_cast<uint32_t>(pen.line = setup.line), lineBits);
}

void WriteStyleArray(Data& data, const Vectors& styles, uint8_t version) {
  const int32_t count = styles.Count();
  // From 255 on, 0xFF precedes a 16-bit count; AddStyle raises the version to 2 once a list
  // reaches 255, so version 1 stays on one byte.
  if (version == 1 || count < 255) {
    data.AppendByte(static_cast<uint8_t>(count));
  } else {
    data.AppendByte(0xFF);
    data.AppendU16(static_cast<uint16_t>(count));
  }
  for (int32_t i = 0; i < count; ++i) styles.GetAs<Style>(i)->Save(data, version >= 3, false);
}

}  // namespace

// Indices run 0..count: 3 styles need 2 bits and 4 need 3, while an empty list still gets 1 bit.
unsigned UnsignedBitSize(uint32_t count) { return count ? std::bit_width(count) : 1; }

TagShape::TagShape(TagBase* parent) : TagBaseID("shape", parent) {}

void TagShape::RaiseShapeVersion(uint8_t version) { version_ = std::max(version_, version); }

void TagShape::SetBounds(int index, const Rectangle& bounds) {
  // Index 0 holds the start bounds; any other index stores the end bounds and makes the shape a
  // morph.
  bounds_[index ? 1 : 0] = bounds;
  if (index) {
    morph_ = 1;
    RaiseShapeVersion(3);
  }
}

void TagShape::CloseEdges() {
  if (!currentEdges_) return;
  records_.Set(-1, currentEdges_);
  currentEdges_ = nullptr;
}

TagShape::shape_setup_t* TagShape::OpenSetup() {
  if (!currentSetup_) {
    // One setup collects successive style and move calls until an edge commits it.
    currentSetup_ = AttachObject(new shape_setup_t, sizeof(shape_setup_t), "shape setup info");
  }
  return currentSetup_;
}

void TagShape::AddStyle(const Style& style, int fillIndex) {
  if (style.kind < Style::kNoLine || style.kind > Style::kClippedBitmap) return;
  CloseEdges();
  shape_setup_t* setup = OpenSetup();
  if (style.usesTransparency) RaiseShapeVersion(3);
  if (style.morph) {
    morph_ = 1;
    RaiseShapeVersion(3);
  }
  const bool line = style.kind == Style::kLine || style.kind == Style::kNoLine;
  int32_t& slot = line ? setup->line : fillIndex ? setup->fill1 : setup->fill0;
  if (style.kind == Style::kNoLine || style.kind == Style::kNoFill) {
    slot = 0;
    return;
  }

  Vectors& list = line ? lineStyles_ : fillStyles_;
  int32_t position = 0;
  // Searches from the end for an equal style; positions are 1-based because 0 in a slot means no
  // style, and the first match ends the loop.
  for (int32_t i = list.Count() - 1; i >= 0 && !position; --i) {
    if (*list.GetAs<Style>(i) == style) position = i + 1;
  }
  if (!position) {
    list.Set(-1, AttachObject(new Style(style), sizeof(Style),
                              line ? "create a style (line)" : "create a style (fill)"));
    position = list.Count();
  }
  slot = position;
  // From 255 styles on the count needs the extended form, which DefineShape lacks.
  if (list.Count() >= 255) RaiseShapeVersion(2);
}

void TagShape::MoveTo(int32_t x, int32_t y) {
  CloseEdges();
  shape_setup_t* setup = OpenSetup();
  setup->moveX = x;
  setup->moveY = y;
}

void TagShape::AddEdge(const Edges::edge_t& edge) {
  // Commits the pending setup first so it precedes these edges in records_.
  if (currentSetup_) {
    records_.Set(-1, currentSetup_);
    currentSetup_ = nullptr;
  }
  if (!currentEdges_) {
    currentEdges_ = AttachObject(new shape_edges_t, sizeof(shape_edges_t), "shape edges array");
  }
  currentEdges_->edges.Set(-1, edge);
}

void TagShape::WriteRecords(Data& data, unsigned fillBits, unsigned lineBits) {
  PenState pen;
  for (int32_t i = 0; i < records_.Count(); ++i) {
    const auto* record = records_.GetAs<shape_what_t>(i);
    if (record->what) {
      WriteSetup(data, *static_cast<const shape_setup_t*>(record), pen, fillBits, lineBits);
      continue;
    }
    const Edges& edges = static_cast<const shape_edges_t*>(record)->edges;
    for (int32_t e = 0; e < edges.Count(); ++e) WriteEdge(data, edges.At(e), pen);
  }
  data.AppendBits(0, 6);  // end of shape
}

int TagShape::Save(Data& data) {
  // Morph shapes write nothing here and still report success.
  if (morph_) return 0;
  CloseEdges();
  // Fails before anything is written, so data is left unchanged.
  if (fillStyles_.Count() > kMaxStyles || lineStyles_.Count() > kMaxStyles) return 1;

  const TagCode code =
      version_ == 1 ? kTagDefineShape : version_ == 2 ? kTagDefineShape2 : kTagDefineShape3;
  Data body;
  body.AppendU16(Id());
  bounds_[0].Save(body);
  WriteStyleArray(body, fillStyles_, version_);
  WriteStyleArray(body, lineStyles_, version_);
  const unsigned fillBits = UnsignedBitSize(static_cast<uint32_t>(fillStyles_.Count()));
  const unsigned lineBits = UnsignedBitSize(static_cast<uint32_t>(lineStyles_.Count()));
  body.AppendByte(static_cast<uint8_t>(fillBits << 4 | lineBits));
  WriteRecords(body, fillBits, lineBits);
  WriteTagHeader(data, code, body.ByteSize());
  data.AppendData(body);
  return 0;
}

void TagShape::SaveGlyph(Data& data) {
  CloseEdges();
  data.AppendByte(0x11);
  Data body;
  // Glyph outlines carry no style arrays, and their style indices take 1 bit each.
  WriteRecords(body, 1, 1);
  data.AppendData(body);
}

}  // namespace swf
