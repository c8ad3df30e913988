// Loads a movie from arbitrary bytes through the full tag walk, with hooks that substitute
// every item they are offered (lengthened strings, a new colour), and saves it both ways.
#include <cstddef>
#include <cstdint>
#include <span>

#include "movie/CSwfProcessor.h"
#include "swf/Errors.h"

namespace {

// Lengthening every string moves every record after it, which exercises the rewriting of
// lengths, body sizes and branch distances.
int32_t Longer(CString& value, void*) {
  value = (value.str() + "-fuzz").c_str();
  return 1;
}

int32_t LongerUrl(CString& target, CString& url, void*) {
  target = (target.str() + "_t").c_str();
  url = (url.str() + "?fuzz").c_str();
  return 1;
}

int32_t Recolor(uint32_t* color, void*) {
  *color ^= 0x00FFFFFF;
  return 1;
}

int32_t Always(void*) { return 1; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Half the inputs run without hooks, so the verbatim paths are fuzzed as well.
  const bool substitute = size > 0 && (data[size - 1] & 1);
  CSwfProcessor processor;
  if (substitute) {
    processor.HookGetUrl = LongerUrl;
    processor.HookGotoFrame = Longer;
    processor.HookSetTarget = Longer;
    processor.HookString = Longer;
    processor.HookFunctionName = Longer;
    processor.HookParameterName = Longer;
    processor.HookBeforeSubText = Always;
    processor.HookClipName = Longer;
    processor.HookFrameLabel = Longer;
    processor.HookBackgroundColor = Recolor;
  }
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
