// A PlaceObject: puts a character on the display list at a depth.
#pragma once

#include <cstdint>

#include "swf/ColorTransform.h"
#include "swf/Matrix.h"
#include "swf/TagBase.h"

namespace swf {

class TagPlace : public TagBase {
 public:
  explicit TagPlace(TagBase* parent) : TagBase("place", parent) {}

  void SetDepth(int32_t depth) { depth_ = depth; }
  void SetCharacterId(uint16_t id) { characterId_ = id, hasCharacter_ = 1; }
  void SetPlacementMatrix(const Matrix& matrix) { matrix_ = matrix; }
  void SetColorTransform(const ColorTransform& transform) { colorTransform_ = transform; }
  // Players of ActionScript 3 movies misread the tail of a PlaceObject record; those movies
  // get a PlaceObject2 record instead.
  void SetPlaceObject2(bool on) { placeObject2_ = on; }

  // Writes a PlaceObject record (code 4), or a PlaceObject2 record (code 26) when asked, with
  // the colour transform only when it changes something. Fails with -1, writing nothing,
  // when the depth is outside 0..65535 or the record cannot express the placement (no
  // character, or in a PlaceObject record a transform that touches alpha).
  int Save(Data& data) override;

  bool HasCharacter() const { return hasCharacter_ != 0; }
  uint16_t CharacterId() const { return characterId_; }
  int32_t Depth() const { return depth_; }
  const Matrix& PlacementMatrix() const { return matrix_; }
  const ColorTransform& PlacementColorTransform() const { return colorTransform_; }

 private:
  int SavePlaceObject2(Data& data);

  uint8_t hasCharacter_ = 0;
  bool placeObject2_ = false;
  uint16_t characterId_ = 0;
  int32_t depth_ = -1;
  Matrix matrix_;
  ColorTransform colorTransform_;
};

}  // namespace swf
