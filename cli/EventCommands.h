// `tallis list` and `tallis apply`: the substitution events as a host receives them.
#pragma once

#include <CLI/CLI.hpp>

#include <optional>
#include <string>
#include <vector>

#include "cli/Batch.h"
#include "cli/MovieOptions.h"

struct EventCommandOptions {
  std::string movie;
  // apply: the movies then the rules file, as given; split by CheckApplyUsage.
  std::vector<std::string> files;
  std::vector<std::string> movies;
  std::string rules;
  std::string output;
  BatchOptions batch;
  bool exportTable = false;
  bool noCompress = false;
  bool lzma = false;
  std::optional<uint32_t> maxSizeMib;
  BannerOptions banner;
  SoundStreamOptions sound;  // apply only
};

CLI::App* AddListCommand(CLI::App& app, EventCommandOptions& options);
CLI::App* AddApplyCommand(CLI::App& app, EventCommandOptions& options);

// Splits the files of `apply` into movies and rules; throws CLI::ValidationError when they
// do not fit the single-movie form or batch mode.
void CheckApplyUsage(EventCommandOptions& options);

// Exit status: 0 on success, 1 when the rules, the movie or the output fail.
int RunList(const EventCommandOptions& options);
int RunApply(const EventCommandOptions& options);
