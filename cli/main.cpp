// The tallis command: thin front end over the movie processor.
#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "cli/Batch.h"
#include "cli/EventCommands.h"
#include "cli/MovieCopy.h"
#include "cli/MovieOptions.h"
#include "cli/ReplaceCommands.h"
#include "cli/StandardStreams.h"
#include "movie/CSwfProcessor.h"
#include "movie/MovieInfo.h"
#include "swf/Diagnostics.h"
#include "swf/Errors.h"

namespace {

// Reads the movie in walk mode and prints its header fields. ordered_json keeps insertion order,
// so signature comes first, followed by the fields in the order InfoOf gives them.
int Info(const std::string& path, const ReadOptions& options) {
  CSwfProcessor processor;
  if (const auto failure = Load(processor, path, options, CSwfProcessor::kModeWalk)) {
    return Report(*failure);
  }
  const movie::MovieInfo info = movie::InfoOf(processor);
  nlohmann::ordered_json j;
  j["signature"] = info.signature;
  for (const auto& [name, value] : info.fields) j[name] = value;
  std::cout << j.dump() << '\n';
  return 0;
}

// Without batch mode, copy needs exactly IN and OUT: one file gives the missing-OUT message, three
// or more the --out-dir one.
void CheckCopyUsage(const BatchOptions& batch, const std::vector<std::string>& files) {
  if (batch.Enabled()) {
    CheckBatchInputs(batch, files);
  } else if (files.size() != 2) {
    throw CLI::ValidationError(files.size() < 2 ? "copy: OUT is required (or --out-dir DIR)"
                                                : "copy: many movies need --out-dir DIR");
  } else if (batch.jobs) {
    throw CLI::ValidationError("copy: -j is for batch mode and needs --out-dir DIR");
  }
}

}  // namespace

int main(int argc, char** argv) {
  // A write beyond the file size limit then fails with an error the save reports, instead
  // of killing the process (Windows has no such limit).
#ifdef SIGXFSZ
  std::signal(SIGXFSZ, SIG_IGN);
#endif

  CLI::App app{"tallis: personalise SWF movies"};
  // Exactly one subcommand is required, so at most one of the subcommand tests below is true.
  app.require_subcommand(1);

  std::string infoPath;
  ReadOptions infoOptions;
  auto* info = app.add_subcommand("info", "Print a movie's header fields as one JSON object");
  info->add_option("MOVIE", infoPath, "Movie file (FWS, CWS or ZWS; -: standard input)")
      ->required();
  AddMaxSizeOption(info, infoOptions.maxSizeMib);

  std::vector<std::string> copyFiles;
  bool noCompress = false;
  bool lzma = false;
  BatchOptions copyBatch;
  ReadOptions copyOptions;
  BannerOptions copyBanner;
  SoundStreamOptions copySound;
  auto* copy = app.add_subcommand("copy", "Load a movie and save it again");
  copy->add_option("FILES", copyFiles,
                   "IN OUT (-: standard input or output); with --out-dir, the movies to read")
      ->required();
  AddCompressionOptions(copy, noCompress, lzma);
  AddMaxSizeOption(copy, copyOptions.maxSizeMib);
  AddBatchOptions(copy, copyBatch);
  AddBannerOptions(copy, copyBanner);
  AddSoundStreamOptions(copy, copySound);

  EventCommandOptions listOptions;
  EventCommandOptions applyOptions;
  auto* list = AddListCommand(app, listOptions);
  auto* apply = AddApplyCommand(app, applyOptions);
  ReplaceCommandOptions replaceOneOptions;
  ReplaceCommandOptions replaceListedOptions;
  auto* replaceOne = AddReplaceImageCommand(app, replaceOneOptions);
  auto* replaceListed = AddReplaceImagesCommand(app, replaceListedOptions);

  try {
    app.parse(argc, argv);
    // The usage checks run inside the same try as the parse, so their CLI::ValidationError is
    // printed by app.exit like any parse error.
    if (*copy) CheckCopyUsage(copyBatch, copyFiles);
    if (*apply) CheckApplyUsage(applyOptions);
    if (*replaceOne) CheckReplaceImageUsage(replaceOneOptions);
    if (*replaceListed) CheckReplaceImagesUsage(replaceListedOptions);
  } catch (const CLI::ParseError& e) {
    const int code = app.exit(e);
    // A zero code from app.exit, as for --help, stays 0; any other code becomes 2.
    return code == 0 ? 0 : 2;
  }

  // One movie: its warnings name it as batch mode's do.
  std::string single;
  // Records the movie name when the subcommand that ran handles a single movie; batch runs leave
  // single empty. The replace options' movies are filled only by their own usage check, so the
  // emptiness test skips the replace command that did not run.
  if (*info) single = ShownInput(infoPath);
  if (*copy && !copyBatch.Enabled()) single = ShownInput(copyFiles[0]);
  if (*list) single = ShownInput(listOptions.movie);
  if (*apply && !applyOptions.batch.Enabled()) single = ShownInput(applyOptions.movie);
  for (const auto* o : {&replaceOneOptions, &replaceListedOptions}) {
    if (!o->movies.empty() && !o->batch.Enabled()) single = ShownInput(o->movies.front());
  }
  // The scope gets a writer that prints each diagnostic line to stderr as "tallis: NAME: line",
  // where NAME is "stdin" for "-". It is declared outside the try below, so it lasts through the
  // whole run; without a single movie, no scope is made.
  std::optional<swf::DiagnosticScope> diagnostics;
  if (!single.empty()) {
    diagnostics.emplace([&single](std::string_view line) {
      const std::string text = "tallis: " + single + ": " + std::string(line);
      std::fwrite(text.data(), 1, text.size(), stderr);
    });
  }

  try {
    if (*info) return Info(infoPath, infoOptions);
    const int compress = SaveMode(noCompress, lzma);
    std::optional<int32_t> mask;
    // Only copy's mask is checked here; the replace commands check theirs in their Run functions.
    if (*copy && !CheckBannerMask(copyBanner, mask)) return 1;
    // Both setups are built even when copy did not run, and they are called only through Copy:
    // banner before the load, sound between the load and the save.
    const ProcessorSetup banner = [&copyBanner, mask](CSwfProcessor& processor) {
      SetBanner(processor, copyBanner, mask);
    };
    // Whether the sound was laid in or not, the movie is saved; the processor warns.
    const ProcessorSetup sound = [&copySound](CSwfProcessor& processor) {
      if (copySound.mp3) {
        processor.SetSoundStream(copySound.mp3->c_str(), copySound.start, copySound.all ? 1 : 0);
      }
    };
    if (*copy && copyBatch.Enabled()) {
      // The factory and the functions it returns capture compress by value, and the options and
      // setups by reference; all of them stay in scope until RunBatch returns.
      return RunBatch(copyBatch, copyFiles, [compress, &copyOptions, &banner, &sound] {
        return [compress, &copyOptions, &banner, &sound](const std::string& in,
                                                        const std::string& out) {
          return Copy(in, out, compress, copyOptions, CSwfProcessor::kModeWalk, banner, sound);
        };
      });
    }
    if (*copy) {
      const auto failure = Copy(copyFiles[0], copyFiles[1], compress, copyOptions,
                                CSwfProcessor::kModeWalk, banner, sound);
      return failure ? Report(*failure) : 0;
    }
    if (*list) return RunList(listOptions);
    if (*apply) return RunApply(applyOptions);
    if (*replaceOne) return RunReplaceImage(replaceOneOptions);
    if (*replaceListed) return RunReplaceImages(replaceListedOptions);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "tallis: %s\n", e.what());
    return 1;
  }
  // Reached when none of the branches above returned.
  return 2;
}
