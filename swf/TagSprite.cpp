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
  while (last && last->Next()) last = last->Next();

  // An empty sprite is a common, valid symbol (an empty clip); it gets just its End.
  if (!last) {
    WriteTagHeader(body, kTagEnd, 0);
  } else if (!last->IsA("end")) {
    if (!last->IsA("showframe")) {
      AddFrame();
      WriteTagHeader(body, kTagShowFrame, 0);
    }
    WriteTagHeader(body, kTagEnd, 0);
  }
  body.PatchU16(2, keepFrames_ ? declaredFrames_ : FrameCount());
  WriteTagHeader(data, kTagDefineSprite, body.ByteSize(), longHeader_);
  data.AppendData(body);
  return 0;
}

}  // namespace swf
