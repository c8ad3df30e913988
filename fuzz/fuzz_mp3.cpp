// Scans arbitrary bytes as an MP3 file the way both sound paths do: all frames into an event
// sound, and a head and blocks for a stream at a frame rate the input chooses; saves what
// was made.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "swf/Data.h"
#include "swf/Errors.h"
#include "swf/Mp3Source.h"
#include "swf/Mp3Stream.h"
#include "swf/TagDefineSound.h"
#include "swf/TagHeader.h"
#include "swf/TagSoundStreamBlock.h"
#include "swf/TagSoundStreamHead.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> file(data, size);
  try {
    swf::TagHeader root;
    std::string problem;
    swf::Mp3Notes notes;
    swf::Mp3Source source(file);
    swf::MakeDefineSound(source, 1, &root, problem, &notes);
    notes.Warnings();

    auto stream = swf::OpenMp3Stream(std::make_unique<swf::Mp3Source>(file));
    // Frame rates 0..255, as a movie header's whole part holds.
    const float rate = size ? data[0] : 12;
    if (swf::MakeStreamHead(*stream, rate, &root, problem)) {
      const uint32_t blocks = swf::CountStreamBlocks(*stream);
      // One more than counted: a stream must end by itself.
      for (uint32_t i = 0; i <= blocks; ++i) {
        if (!swf::NextStreamBlock(*stream, &root)) break;
      }
    }
    swf::Data out;
    for (swf::TagBase* tag = root.Children(); tag; tag = tag->Next()) tag->Save(out);
  } catch (const swf::Error&) {
  }
  return 0;
}
