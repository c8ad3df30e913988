// Event sounds replaced from MP3 files: the host names a file for a DefineSound, and a
// TagDefineSound made of the file's frames takes the tag's place with its id. A file that
// cannot be used leaves the tag exactly as it was, with a warning.
#include <memory>
#include <string>

#include "movie/CSwfProcessor.h"
#include "swf/Diagnostics.h"
#include "swf/Mp3Source.h"
#include "swf/Mp3Stream.h"
#include "swf/TagDefineSound.h"

CSwfProcessor::TagResult CSwfProcessor::ProcessDefineSound(swf::TagBase* parent,
                                                             TagRecord& tag) {
  if (!HookSound) return KeepRaw(parent, tag);
  movie::ByteReader& body = tag.body;
  const uint16_t id = body.ReadU16();
  if (body.Overrun()) return KeepRaw(parent, tag);
  CString name;
  if (const CString* exported = ExportNameTable.Find(id)) name = *exported;
  CString file;
  if (!HookSound(name, id, file, hookContext) || file.empty()) return KeepRaw(parent, tag);

  std::string problem;
  swf::Mp3Notes notes;
  swf::TagDefineSound* sound = nullptr;
  if (std::unique_ptr<swf::Mp3Source> source = swf::Mp3Source::Open(file, problem)) {
    sound = swf::MakeDefineSound(*source, id, parent, problem, &notes);
  }
  if (!sound) {
    swf::Diagnose("WARNING: sound %u kept: %s: %s\n", unsigned{id}, file.c_str(),
                  problem.c_str());
    return KeepRaw(parent, tag);
  }
  for (const std::string& line : notes.Warnings()) {
    swf::Diagnose("WARNING: sound %u: %s: %s\n", unsigned{id}, file.c_str(), line.c_str());
  }
  // The old sound's bytes are replaced as a whole, not lost.
  body.Skip(body.Remaining());
  return TagResult::kRebuilt;
}
