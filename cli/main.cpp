// The tallis command: thin front end over the movie processor.
#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <iostream>
#include <string>

#include "cli/EventCommands.h"
#include "movie/CSwfProcessor.h"
#include "swf/Errors.h"

namespace {

int Fail(const std::string& path, const char* message) {
  std::fprintf(stderr, "tallis: %s: %s\n", path.c_str(), message);
  return 1;
}

// Loads `path`; a file shorter than its declared length is reported as a bad size.
bool Load(CSwfProcessor& processor, const std::string& path, int& status) {
  try {
    if (processor.LoadMovie(path.c_str(), CSwfProcessor::kModeWalk) == 0) {
      status = Fail(path, swf::ErrorMessage(swf::kErrBadSize));
      return false;
    }
  } catch (const swf::Error& e) {
    status = Fail(path, e.what());
    return false;
  }
  return true;
}

int Info(const std::string& path) {
  CSwfProcessor processor;
  int status = 0;
  if (!Load(processor, path, status)) return status;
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

int Copy(const std::string& in, const std::string& out, bool compress) {
  CSwfProcessor processor;
  int status = 0;
  if (!Load(processor, in, status)) return status;
  try {
    processor.SaveToFile(out.c_str(), compress ? 1 : 0);
  } catch (const swf::Error& e) {
    return Fail(out, e.what());
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"tallis: personalise SWF movies"};
  app.require_subcommand(1);

  std::string infoPath;
  auto* info = app.add_subcommand("info", "Print a movie's header fields as one JSON object");
  info->add_option("MOVIE", infoPath, "Movie file (FWS or CWS)")->required();

  std::string copyIn;
  std::string copyOut;
  bool noCompress = false;
  auto* copy = app.add_subcommand("copy", "Load a movie and save it again");
  copy->add_option("IN", copyIn, "Movie to read")->required();
  copy->add_option("OUT", copyOut, "Movie to write")->required();
  copy->add_flag("--no-compress", noCompress, "Write the plain (FWS) form");

  EventCommandOptions listOptions;
  EventCommandOptions applyOptions;
  auto* list = AddListCommand(app, listOptions);
  auto* apply = AddApplyCommand(app, applyOptions);

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    const int code = app.exit(e);
    return code == 0 ? 0 : 2;
  }

  try {
    if (*info) return Info(infoPath);
    if (*copy) return Copy(copyIn, copyOut, !noCompress);
    if (*list) return RunList(listOptions);
    if (*apply) return RunApply(applyOptions);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "tallis: %s\n", e.what());
    return 1;
  }
  return 2;
}
