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
  TagBase* last = Children();
  if (!last) return 1;
  while (last->Next()) last = last->Next();

  if (!last->IsA("end")) {
    if (!last->IsA("showframe")) {
      AddFrame();
      body.AppendU16(1 << 6);  // ShowFrame
    }
    body.AppendU16(0);  // End
  }
  body.PatchU16(2, FrameCount());
  WriteTagHeader(data, 39, body.ByteSize());
  data.AppendData(body);
  return 0;
}

}  // namespace swf
