#include "swf/TagPlace.h"

namespace swf {

int TagPlace::Save(Data& data) {
  if (depth_ < 0 || depth_ > 0xFFFF) return -1;
  // PlaceObject has no field for either: writing it anyway would place something else.
  if (!hasCharacter_) return -1;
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

}  // namespace swf
