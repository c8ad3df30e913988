/*
 * Both record kinds are built in a separate buffer so the header can carry the body's length. The
 * plain record writes the character id, depth, matrix and an alpha-free transform; the
 * PlaceObject2 record's flag byte says whether a transform with alpha follows.
 */
#include "swf/TagPlace.h"

#include "swf/TagFlags.h"

namespace swf {

int TagPlace::Save(Data& data) {
  if (depth_ < 0 || depth_ > 0xFFFF) return -1;
  // PlaceObject has no field for either: writing it anyway would place something else.
  if (!hasCharacter_) return -1;
  if (placeObject2_) return SavePlaceObject2(data);
  if (colorTransform_.alphaOffset != 0 || colorTransform_.alphaMultiplier != 1.0) return -1;

  Data body;
  body.AppendU16(characterId_);
  body.AppendU16(static_cast<uint16_t>(depth_));
  matrix_.Save(body);
  if (!colorTransform_.IsIdentity(false)) colorTransform_.Save(body, false);
  WriteTagHeader(data, kTagPlaceObject, body.ByteSize());
  data.AppendData(body);
  return 0;
}

int TagPlace::SavePlaceObject2(Data& data) {
  const bool transformed = !colorTransform_.IsIdentity(true);
  Data body;
  body.AppendByte(PlaceFlag::kHasCharacter | PlaceFlag::kHasMatrix |
                  (transformed ? PlaceFlag::kHasColorTransform : 0));
  // PlaceObject2 puts the depth before the character id, the reverse of the PlaceObject order
  // above.
  body.AppendU16(static_cast<uint16_t>(depth_));
  body.AppendU16(characterId_);
  matrix_.Save(body);
  if (transformed) colorTransform_.Save(body, true);
  WriteTagHeader(data, kTagPlaceObject2, body.ByteSize());
  data.AppendData(body);
  return 0;
}

}  // namespace swf
