// Loads a movie from arbitrary bytes through the full tag walk and saves it both ways. The
// last byte picks the hooks: none (bit 0 clear), so the verbatim paths are fuzzed as well, or
// every hook answering and substituting, texts included (bit 1 set: rebuilt texts keep the
// movie's font names instead of the installed face); bit 2 runs the image replacement walk
// instead, bit 3 lays a banner over the movie.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <span>
#include <string>

#include <unistd.h>

#include "fuzz/FuzzHooks.h"
#include "movie/CSwfProcessor.h"
#include "swf/Errors.h"

namespace {

// A 2 x 1 24-bit BMP, written once.
const std::string& BannerFile() {
  static const std::string path = [] {
    const std::string name = "/tmp/tallis-fuzz-banner-" + std::to_string(::getpid()) + ".bmp";
    const uint8_t bmp[] = {'B', 'M', 62, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0,  // file header
                           40, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0, 1, 0, 24, 0,  // 2 x 1, 24 bits
                           0, 0, 0, 0, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                           0, 0, 255, 0, 255, 0, 0, 0};  // red, green, padding
    if (FILE* f = std::fopen(name.c_str(), "wb")) {
      std::fwrite(bmp, 1, sizeof bmp, f);
      std::fclose(f);
    }
    return name;
  }();
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const uint8_t mode = size > 0 ? data[size - 1] : 0;
  CSwfProcessor processor;
  fuzzing::Answers answers;
  answers.fixedFont = !(mode & 2);
  if (mode & 1) fuzzing::InstallHooks(processor, answers);
  if (mode & 8) {
    processor.bannerSettings.path = BannerFile().c_str();
    processor.bannerSettings.mask = 0x00FF00;
  }
  const int walk = mode & 4 ? CSwfProcessor::kModeReplaceImages : CSwfProcessor::kModeWalk;
  try {
    if (processor.LoadMovieFromMemory(std::span<const uint8_t>(data, size), walk) == 1) {
      processor.SaveToMemory(1);
      processor.SaveToMemory(0);
    }
  } catch (const swf::Error&) {
    // Any of the system's errors is a fine answer to a bad movie.
  }
  return 0;
}
