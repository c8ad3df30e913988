// A movie read through the processor and written again: `copy`, and the commands that
// replace its bitmaps on the way.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "cli/Batch.h"

class CSwfProcessor;

// Options every command that reads a movie shares.
struct ReadOptions {
  std::optional<uint32_t> maxSizeMib;
  uint32_t MaxMovieSize() const;
};

// Prepares a fresh processor before its movie is read (banner, hooks).
using ProcessorSetup = std::function<void(CSwfProcessor&)>;

// Loads `path` ("-": standard input) in `mode` (CSwfProcessor::kModeWalk or
// kModeReplaceImages); a file shorter than its declared length is reported as a bad size.
MovieResult Load(CSwfProcessor& processor, const std::string& path, const ReadOptions& options,
                 int mode);

// Loads `in` and saves it as `out` ("-": standard output) with `compress` (the processor's
// save mode); `loaded` works on the movie between the load and the save (the sound stream).
MovieResult Copy(const std::string& in, const std::string& out, int compress,
                 const ReadOptions& options, int mode, const ProcessorSetup& setup = {},
                 const ProcessorSetup& loaded = {});
