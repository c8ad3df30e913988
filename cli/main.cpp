// The tallis command: thin front end over the movie processor.
#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "cli/Batch.h"
#include "cli/EventCommands.h"
#include "movie/CSwfProcessor.h"
#include "swf/Diagnostics.h"
#include "swf/Errors.h"

namespace {

// Loads `path`; a file shorter than its declared length is reported as a bad size.
MovieResult Load(CSwfProcessor& processor, const std::string& path) {
  try {
    if (processor.LoadMovie(path.c_str(), CSwfProcessor::kModeWalk) == 0) {
      return MovieFailure{path, swf::DescribeError(swf::ErrorMessage(swf::kErrBadSize),
                                                   "the file is shorter than its declared length")};
    }
  } catch (const swf::Error& e) {
    return MovieFailure{path, swf::DescribeError(e.what(), e.Detail())};
  }
  return {};
}

int Info(const std::string& path) {
  CSwfProcessor processor;
  if (const auto failure = Load(processor, path)) return Report(*failure);
  // The signature is not kept by the processor; the file's first byte tells it.
  std::string signature = "FWS";
  if (FILE* f = std::fopen(path.c_str(), "rb")) {
    if (std::fgetc(f) == 'C') signature = "CWS";
    std::fclose(f);
  }
  nlohmann::ordered_json j;
  j["signature"] = signature;
  j["version"] = processor.version;
  j["length"] = static_cast<uint32_t>(processor.movieLength);
  j["frameCount"] = processor.frameCount;
  j["frameRate"] = processor.frameRate;
  j["xmin"] = processor.xmin;
  j["xmax"] = processor.xmax;
  j["ymin"] = processor.ymin;
  j["ymax"] = processor.ymax;
  std::cout << j.dump() << '\n';
  return 0;
}

MovieResult Copy(const std::string& in, const std::string& out, bool compress) {
  CSwfProcessor processor;
  if (auto failure = Load(processor, in)) return failure;
  try {
    processor.SaveToFile(out.c_str(), compress ? 1 : 0);
  } catch (const swf::Error& e) {
    return MovieFailure{out, swf::DescribeError(e.what(), e.Detail())};
  }
  return {};
}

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
  CLI::App app{"tallis: personalise SWF movies"};
  app.require_subcommand(1);

  std::string infoPath;
  auto* info = app.add_subcommand("info", "Print a movie's header fields as one JSON object");
  info->add_option("MOVIE", infoPath, "Movie file (FWS or CWS)")->required();

  std::vector<std::string> copyFiles;
  bool noCompress = false;
  BatchOptions copyBatch;
  auto* copy = app.add_subcommand("copy", "Load a movie and save it again");
  copy->add_option("FILES", copyFiles, "IN OUT; with --out-dir, the movies to read")
      ->required();
  copy->add_flag("--no-compress", noCompress, "Write the plain (FWS) form");
  AddBatchOptions(copy, copyBatch);

  EventCommandOptions listOptions;
  EventCommandOptions applyOptions;
  auto* list = AddListCommand(app, listOptions);
  auto* apply = AddApplyCommand(app, applyOptions);

  try {
    app.parse(argc, argv);
    if (*copy) CheckCopyUsage(copyBatch, copyFiles);
    if (*apply) CheckApplyUsage(applyOptions);
  } catch (const CLI::ParseError& e) {
    const int code = app.exit(e);
    return code == 0 ? 0 : 2;
  }

  // One movie: its warnings name it as batch mode's do.
  std::string single;
  if (*info) single = infoPath;
  if (*copy && !copyBatch.Enabled()) single = copyFiles[0];
  if (*list) single = listOptions.movie;
  if (*apply && !applyOptions.batch.Enabled()) single = applyOptions.movie;
  std::optional<swf::DiagnosticScope> diagnostics;
  if (!single.empty()) {
    diagnostics.emplace([&single](std::string_view line) {
      const std::string text = "tallis: " + single + ": " + std::string(line);
      std::fwrite(text.data(), 1, text.size(), stderr);
    });
  }

  try {
    if (*info) return Info(infoPath);
    if (*copy && copyBatch.Enabled()) {
      const bool compress = !noCompress;
      return RunBatch(copyBatch, copyFiles, [compress] {
        return [compress](const std::string& in, const std::string& out) {
          return Copy(in, out, compress);
        };
      });
    }
    if (*copy) {
      const auto failure = Copy(copyFiles[0], copyFiles[1], !noCompress);
      return failure ? Report(*failure) : 0;
    }
    if (*list) return RunList(listOptions);
    if (*apply) return RunApply(applyOptions);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "tallis: %s\n", e.what());
    return 1;
  }
  return 2;
}
