// A vector shape: styles, style changes and edge runs, written as DefineShape,
// DefineShape2 or DefineShape3, or as a font glyph.
#pragma once

#include <cstdint>
#include <limits>

#include "swf/Edges.h"
#include "swf/Rectangle.h"
#include "swf/Style.h"
#include "swf/TagBase.h"
#include "swf/Vectors.h"

namespace swf {

// Bits an unsigned field needs for `count`: 1 for 0, otherwise its bit length.
unsigned UnsignedBitSize(uint32_t count);

class TagShape : public TagBaseID {
 public:
  // Style and move fields of a setup that leave the running state alone.
  static constexpr int32_t kUnchanged = -1;
  static constexpr int32_t kNoMove = std::numeric_limits<int32_t>::min();

  struct shape_what_t : ItemBase {
    explicit shape_what_t(int32_t what) : what(what) {}
    int32_t what;  // 1 setup, 0 edge run
  };
  // Style indexes are 1-based into the shape's lists; 0 selects no style.
  struct shape_setup_t : shape_what_t {
    shape_setup_t() : shape_what_t(1) {}
    int32_t fill0 = kUnchanged;
    int32_t fill1 = kUnchanged;
    int32_t line = kUnchanged;
    int32_t moveX = kNoMove;  // twips, from the shape's origin
    int32_t moveY = kNoMove;
  };
  struct shape_edges_t : shape_what_t {
    shape_edges_t() : shape_what_t(0) {}
    Edges edges;
  };

  explicit TagShape(TagBase* parent);

  // index 0: the bounds; 1: the morph end bounds, which makes this a morph shape.
  void SetBounds(int index, const Rectangle& bounds);
  // Selects `style` as the line style, or as fill style `fillIndex` (0 or 1), appending a
  // copy when no equal style is listed yet. Styles without a record form (not set, matrix
  // only) are ignored.
  void AddStyle(const Style& style, int fillIndex);
  // Moves the pen to (x, y), in twips from the shape's origin.
  void MoveTo(int32_t x, int32_t y);
  void AddEdge(const Edges::edge_t& edge);

  // Morph shapes are not written (0 is returned). Fails (1, nothing written) only when a
  // style list is too long for the record.
  int Save(Data& data) override;
  // The glyph form inside a font: one fill bit, one line bit, the records, byte aligned.
  void SaveGlyph(Data& data);

  uint8_t ShapeVersion() const { return version_; }
  bool IsMorph() const { return morph_ != 0; }
  const Rectangle& Bounds(int index) const { return bounds_[index ? 1 : 0]; }
  const Vectors& FillStyles() const { return fillStyles_; }
  const Vectors& LineStyles() const { return lineStyles_; }
  const Vectors& Records() const { return records_; }

 private:
  void RaiseShapeVersion(uint8_t version);
  void CloseEdges();
  shape_setup_t* OpenSetup();
  void WriteRecords(Data& data, unsigned fillBits, unsigned lineBits);

  uint8_t version_ = 1;
  uint8_t morph_ = 0;
  Rectangle bounds_[2];
  Vectors fillStyles_;
  Vectors lineStyles_;
  Vectors records_;
  shape_edges_t* currentEdges_ = nullptr;
  shape_setup_t* currentSetup_ = nullptr;
};

}  // namespace swf
