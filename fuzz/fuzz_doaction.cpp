// Walks arbitrary bytes as the body of one DoAction tag, in a minimal movie built around
// them, with every hook answering (each string lengthened), and saves the result. Reaches
// the action parser and the rewriting of scripts without the fuzzer having to find a valid
// movie header and tag record first. The same bytes go through the conversion of an old
// movie's kept tags to version 6, as byte code and as the body of each tag it converts.
#include <cstddef>
#include <cstdint>
#include <span>

#include "fuzz/FuzzHooks.h"
#include "movie/OldMovies.h"
#include "movie/CSwfProcessor.h"
#include "swf/Data.h"
#include "swf/Errors.h"
#include "swf/TagBase.h"
#include "swf/TagCode.h"

namespace {

// An uncompressed movie of one frame: the DoAction tag holding `body`, ShowFrame, End.
void MovieAround(std::span<const uint8_t> body, uint8_t version, swf::Data& movie) {
  swf::Data tags;
  swf::WriteTagHeader(tags, swf::kTagDoAction, static_cast<uint32_t>(body.size()));
  tags.AppendBytes(body.data(), body.size());
  swf::WriteTagHeader(tags, swf::kTagShowFrame, 0);
  swf::WriteTagHeader(tags, swf::kTagEnd, 0);
  constexpr uint32_t kHeaderSize = 13;  // signature, version, length, rectangle, rate, count
  movie.AppendBytes("FWS", 3);
  movie.AppendByte(version);
  movie.AppendU32(kHeaderSize + tags.ByteSize());
  movie.AppendByte(0);       // frame rectangle: 5-bit field size 0, no coordinates
  movie.AppendU16(24 << 8);  // 24 frames per second, 8.8 fixed point
  movie.AppendU16(1);        // frame count
  movie.AppendData(tags);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Below version 6 strings are read in the authoring code page, from 6 on as UTF-8: both.
  for (const uint8_t version : {5, 10}) {
    CSwfProcessor processor;
    fuzzing::Answers answers;
    fuzzing::InstallHooks(processor, answers);
    try {
      swf::Data movie;
      MovieAround(std::span<const uint8_t>(data, size), version, movie);
      if (processor.LoadMovieFromMemory(movie.Bytes(), 0) == 1) processor.SaveToMemory(0);
    } catch (const swf::Error&) {
      // Any of the system's errors is a fine answer to bad byte code.
    }
  }
  const std::span<const uint8_t> bytes(data, size);
  movie::RaiseActions(bytes);
  for (const int code : {swf::kTagFrameLabel, swf::kTagPlaceObject2, swf::kTagDefineEditText,
                         swf::kTagDoInitAction, swf::kTagDefineButton, swf::kTagDefineButton2,
                         swf::kTagExportAssets, swf::kTagImportAssets, swf::kTagDefineFont2,
                         swf::kTagDefineFontInfo, swf::kTagDefineSprite}) {
    movie::RaiseTagBody(code, bytes);
  }
  return 0;
}
