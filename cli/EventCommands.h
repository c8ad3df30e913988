// `tallis list` and `tallis apply`: the substitution events as a host receives them.
#pragma once

#include <CLI/CLI.hpp>

#include <optional>
#include <string>

struct EventCommandOptions {
  std::string movie;
  std::string rules;
  std::string output;
  bool exportTable = false;
  bool noCompress = false;
  std::optional<std::string> banner;
  std::optional<double> bannerScale;
  std::optional<std::string> bannerMask;
  std::optional<int> bannerAlpha;
};

CLI::App* AddListCommand(CLI::App& app, EventCommandOptions& options);
CLI::App* AddApplyCommand(CLI::App& app, EventCommandOptions& options);

// Exit status: 0 on success, 1 when the rules, the movie or the output fail.
int RunList(const EventCommandOptions& options);
int RunApply(const EventCommandOptions& options);
