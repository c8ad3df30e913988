// Loads a movie from arbitrary bytes through the full tag walk and saves it both ways.
#include <cstddef>
#include <cstdint>
#include <span>

#include "movie/CSwfProcessor.h"
#include "swf/Errors.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CSwfProcessor processor;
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
