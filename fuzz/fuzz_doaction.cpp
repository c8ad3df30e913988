// Walks arbitrary bytes as the body of one DoAction tag, in a minimal movie built around
// them, with every hook answering (each string lengthened), and saves the result. Reaches
// the action parser and the rewriting of scripts without the fuzzer having to find a valid
// movie header and tag record first.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "fuzz/FuzzHooks.h"
#include "movie/CSwfProcessor.h"
#include "swf/Errors.h"

namespace {

// FIXME: tag codes from the tag table once there is one.
constexpr uint16_t kEnd = 0;
constexpr uint16_t kShowFrame = 1;
constexpr uint16_t kDoAction = 12;
constexpr uint16_t kLongLength = 0x3F;  // a tag header's length field saying "32 bits follow"

void PutU16(std::vector<uint8_t>& out, uint32_t value) {
  out.push_back(static_cast<uint8_t>(value));
  out.push_back(static_cast<uint8_t>(value >> 8));
}

void PutU32(std::vector<uint8_t>& out, uint32_t value) {
  PutU16(out, value & 0xFFFF);
  PutU16(out, value >> 16);
}

// An uncompressed movie of one frame: the DoAction tag holding `body`, ShowFrame, End.
std::vector<uint8_t> MovieAround(std::span<const uint8_t> body, uint8_t version) {
  std::vector<uint8_t> movie = {'F', 'W', 'S', version, 0, 0, 0, 0};
  movie.push_back(0);      // frame rectangle: 5-bit field size 0, no coordinates
  PutU16(movie, 24 << 8);  // 24 frames per second, 8.8 fixed point
  PutU16(movie, 1);        // frame count
  PutU16(movie, kDoAction << 6 | kLongLength);
  PutU32(movie, static_cast<uint32_t>(body.size()));
  movie.insert(movie.end(), body.begin(), body.end());
  PutU16(movie, kShowFrame << 6);
  PutU16(movie, kEnd << 6);
  const auto length = static_cast<uint32_t>(movie.size());
  for (int i = 0; i < 4; ++i) movie[4 + i] = static_cast<uint8_t>(length >> (8 * i));
  return movie;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Below version 6 strings are read in the authoring code page, from 6 on as UTF-8: both.
  for (const uint8_t version : {5, 10}) {
    const std::vector<uint8_t> movie = MovieAround(std::span<const uint8_t>(data, size), version);
    CSwfProcessor processor;
    fuzzing::Answers answers;
    fuzzing::InstallHooks(processor, answers);
    try {
      if (processor.LoadMovieFromMemory(movie, 0) == 1) processor.SaveToMemory(0);
    } catch (const swf::Error&) {
      // Any of the system's errors is a fine answer to bad byte code.
    }
  }
  return 0;
}
