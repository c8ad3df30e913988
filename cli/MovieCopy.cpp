/*
 * Loads a movie into a CSwfProcessor in-process and, in Copy, saves it again. Copy runs the
 * optional `setup` hook before loading and the `loaded` hook after it, then writes to a file or to
 * standard output. A thrown swf::Error becomes a MovieFailure: load errors are named after the
 * input, and errors from the later steps after the output.
 */
#include "cli/MovieCopy.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "cli/MovieOptions.h"
#include "cli/StandardStreams.h"
#include "movie/CSwfProcessor.h"
#include "swf/Errors.h"

uint32_t ReadOptions::MaxMovieSize() const { return MaxMovieSizeBytes(maxSizeMib); }

MovieResult Load(CSwfProcessor& processor, const std::string& path, const ReadOptions& options,
                 int mode) {
  // The size limit is set before loading so it applies while the movie is read.
  processor.maxMovieSize = options.MaxMovieSize();
  try {
    const int walked = IsStandardStream(path) ? processor.LoadMovieFromFile(stdin, mode)
                                              : processor.LoadMovie(path.c_str(), mode);
    // A return of zero means a short file: it is reported with the same message the component path
    // uses.
    if (walked == 0) {
      return MovieFailure{ShownInput(path), ShortFileMessage()};
    }
  } catch (const swf::Error& e) {
    return MovieFailure{ShownInput(path), swf::DescribeError(e.what(), e.Detail())};
  }
  return {};
}

MovieResult Copy(const std::string& in, const std::string& out, int compress,
                 const ReadOptions& options, int mode, const ProcessorSetup& setup,
                 const ProcessorSetup& loaded) {
  CSwfProcessor processor;
  if (setup) setup(processor);
  if (auto failure = Load(processor, in, options, mode)) return failure;
  try {
    if (loaded) loaded(processor);
    if (IsStandardStream(out)) {
      // errno is read right after the write fails, before anything else can change it.
      if (!WriteStandardOutput(processor.SaveToMemory(compress))) {
        return MovieFailure{ShownOutput(out),
                            swf::DescribeError(swf::ErrorMessage(swf::kErrOpenWrite),
                                               std::strerror(errno))};
      }
    } else {
      processor.SaveToFile(out.c_str(), compress);
    }
  } catch (const swf::Error& e) {
    return MovieFailure{ShownOutput(out), swf::DescribeError(e.what(), e.Detail())};
  }
  return {};
}
