/*
 * Writes a DefineSprite by saving the children into a separate body first, so the frame count and
 * body size are known before the header is written.
 */
#include "swf/TagSprite.h"

namespace swf {

int TagSprite::PrepareSave() {
  RaiseVersion(3);
  return TagBase::PrepareSave();
}

int TagSprite::Save(Data& data) {
  SetFrameCount(0);
  Data body;
  body.AppendU16(Id());
  body.AppendU16(1);  // frame count, patched below
  if (int result = SaveChildren(body)) return result;
  CloseTimeline(body);
  body.AppendBytes(trailing_.data(), trailing_.size());
  body.PatchU16(2, SavedFrameCount());
  WriteTagHeader(data, kTagDefineSprite, body.ByteSize(), longHeader_);
  data.AppendData(body);
  return 0;
}

}  // namespace swf
