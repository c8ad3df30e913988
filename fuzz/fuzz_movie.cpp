// Loads a movie from arbitrary bytes through the full tag walk and saves it both ways. The
// last byte picks the hooks: none (bit 0 clear), so the verbatim paths are fuzzed as well, or
// every hook answering and substituting, texts included (bit 1 set: rebuilt texts keep the
// movie's font names instead of the installed face).
#include <cstddef>
#include <cstdint>
#include <span>

#include "fuzz/FuzzHooks.h"
#include "movie/CSwfProcessor.h"
#include "swf/Errors.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const uint8_t mode = size > 0 ? data[size - 1] : 0;
  CSwfProcessor processor;
  fuzzing::Answers answers;
  answers.fixedFont = !(mode & 2);
  if (mode & 1) fuzzing::InstallHooks(processor, answers);
  try {
    if (processor.LoadMovieFromMemory(std::span<const uint8_t>(data, size), 0) == 1) {
      processor.SaveToMemory(1);
      processor.SaveToMemory(0);
    }
  } catch (const swf::Error&) {
    // Any of the system's errors is a fine answer to a bad movie.
  }
  return 0;
}
