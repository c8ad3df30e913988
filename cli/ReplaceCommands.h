// `tallis replace-image` and `tallis replace-images`: bitmaps replaced by character id, one
// or those a list file names, with every other tag carried over as it was.
#pragma once

#include <CLI/CLI.hpp>

#include <string>
#include <vector>

#include "cli/Batch.h"
#include "cli/MovieCopy.h"
#include "cli/MovieOptions.h"

struct ReplaceCommandOptions {
  // As given: the movies, then ID IMAGE (replace-image) or LIST (replace-images); split by
  // the usage checks.
  std::vector<std::string> files;
  std::vector<std::string> movies;
  int32_t id = 0;
  std::string image;
  std::string list;
  std::string output;
  bool noscale = false;
  bool noCompress = false;
  bool lzma = false;
  ReadOptions read;
  BatchOptions batch;
  BannerOptions banner;
};

CLI::App* AddReplaceImageCommand(CLI::App& app, ReplaceCommandOptions& options);
CLI::App* AddReplaceImagesCommand(CLI::App& app, ReplaceCommandOptions& options);

// Split the files into movies and the rest; throw CLI::ValidationError when they fit neither
// the single-movie form nor batch mode, or the id is not a number.
void CheckReplaceImageUsage(ReplaceCommandOptions& options);
void CheckReplaceImagesUsage(ReplaceCommandOptions& options);

// Exit status: 0 on success, 1 when the list, a movie or an output fails.
int RunReplaceImage(const ReplaceCommandOptions& options);
int RunReplaceImages(const ReplaceCommandOptions& options);
