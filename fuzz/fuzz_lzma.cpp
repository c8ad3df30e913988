// The LZMA path of the loader: any bytes are read as a ZWS movie (the signature is forced,
// so every input reaches the decoder), and what loads is saved again in all three forms.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "movie/CSwfProcessor.h"
#include "swf/Errors.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> movie(data, data + size);
  if (movie.size() >= 3) movie[0] = 'Z', movie[1] = 'W', movie[2] = 'S';
  CSwfProcessor processor;
  // Well inside libFuzzer's memory limit, whatever length the header declares.
  processor.maxMovieSize = 16u << 20;
  try {
    if (processor.LoadMovieFromMemory(movie, 0) == 1) {
      processor.SaveToMemory(CSwfProcessor::kSaveLzma);
      processor.SaveToMemory(CSwfProcessor::kSaveZlib);
      processor.SaveToMemory(CSwfProcessor::kSavePlain);
    }
  } catch (const swf::Error&) {
    // Any of the system's errors is a fine answer to a bad movie.
  }
  return 0;
}
