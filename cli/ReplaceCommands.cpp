/*
 * Defines the replace-image and replace-images subcommands on top of Copy. Each command collects
 * every positional argument in `files`. Its Check*Usage function must run after parsing and before
 * its Run* function; it splits the trailing ID IMAGE or LIST into their own fields and checks the
 * single or batch form. The Run* function builds the replacement request and points the
 * processor's image hook and hook context at it. It then copies each movie in kModeReplaceImages
 * mode, with the banner set on the same processor.
 */
#include "cli/ReplaceCommands.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>

#include "host/ImageReplacement.h"
#include "movie/CSwfProcessor.h"
#include "swf/Errors.h"

namespace {

// Help footer shared by both commands; replace-images appends kListFormat to it.
constexpr char kFooter[] =
    R"(The new picture (JPEG, PNG or GIF) is scaled to the old bitmap's size, so it is drawn
where and as large as the old one, unless --noscale is given; with --noscale a JPEG is
embedded as it is stored. A picture that cannot be used leaves its bitmap as it was, with
a warning. Every other tag of the movie is written back byte for byte.
)";

constexpr char kListFormat[] =
    R"(
LIST is a text file with one bitmap a line: its character id, then the picture's path,
separated by commas, semicolons, blanks or tabs (so a path cannot hold any of them).
Relative paths are taken from the list file's folder. Only the first line of an id counts;
a line with an id and no path keeps that bitmap. Example:
  12, logo.png
  15; photos/header.jpg
)";

// Options both commands register, bound into the ReplaceCommandOptions that each command owns.
void AddCommon(CLI::App* command, ReplaceCommandOptions& o) {
  command->add_flag("--noscale", o.noscale, "Keep the new picture's own size");
  command->add_option("-o,--output", o.output, "Movie to write (-: standard output)");
  AddBannerOptions(command, o.banner);
  AddCompressionOptions(command, o.noCompress, o.lzma);
  AddMaxSizeOption(command, o.read.maxSizeMib);
  AddBatchOptions(command, o.batch);
}

// Splits off the last `rest` files and checks the single and batch forms.
void CheckUsage(const char* name, ReplaceCommandOptions& o, size_t rest) {
  const std::string command = name;
  // Needs files.size() >= rest, which the expected() minimum of each command provides. With files
  // {a.swf, b.swf, 12, logo.png} and rest 2, movies becomes {a.swf, b.swf}.
  o.movies.assign(o.files.begin(), o.files.end() - static_cast<std::ptrdiff_t>(rest));
  // In batch mode any number of movies is allowed and CheckBatchInputs checks them; otherwise
  // there must be exactly one movie, an output and no -j.
  if (o.batch.Enabled()) {
    if (!o.output.empty()) {
      throw CLI::ValidationError(command + ": --out-dir and -o/--output exclude each other");
    }
    CheckBatchInputs(o.batch, o.movies);
    return;
  }
  if (o.movies.size() != 1) throw CLI::ValidationError(command + ": many movies need --out-dir DIR");
  if (o.output.empty()) {
    throw CLI::ValidationError(command + ": -o/--output OUT is required (or --out-dir DIR)");
  }
  if (o.batch.jobs) {
    throw CLI::ValidationError(command + ": -j is for batch mode and needs --out-dir DIR");
  }
}

int Run(const ReplaceCommandOptions& o, const ProcessorSetup& setup) {
  const int compress = SaveMode(o.noCompress, o.lzma);
  if (o.batch.Enabled()) {
    // RunBatch is given a factory whose functions each copy one movie from in to out, with the
    // same save mode, read options and setup.
    return RunBatch(o.batch, o.movies, [&] {
      return [&](const std::string& in, const std::string& out) {
        return Copy(in, out, compress, o.read, CSwfProcessor::kModeReplaceImages, setup);
      };
    });
  }
  const auto failure =
      Copy(o.movies.front(), o.output, compress, o.read, CSwfProcessor::kModeReplaceImages, setup);
  return failure ? Report(*failure) : 0;
}

}  // namespace

CLI::App* AddReplaceImageCommand(CLI::App& app, ReplaceCommandOptions& options) {
  auto* command = app.add_subcommand(
      "replace-image", "Load a movie replacing the bitmap with one character id, and save it");
  command
      ->add_option("FILES", options.files,
                   "MOVIE ID IMAGE: the movie (FWS, CWS or ZWS; -: standard input), the "
                   "bitmap's character id (its low 16 bits) and the picture; with --out-dir, "
                   "any number of movies then ID IMAGE")
      ->expected(3, CLI::detail::expected_max_vector_size)
      ->required();
  AddCommon(command, options);
  command->footer(kFooter);
  return command;
}

CLI::App* AddReplaceImagesCommand(CLI::App& app, ReplaceCommandOptions& options) {
  auto* command = app.add_subcommand(
      "replace-images", "Load a movie replacing the bitmaps a list file names, and save it");
  command
      ->add_option("FILES", options.files,
                   "MOVIE LIST: the movie (FWS, CWS or ZWS; -: standard input) and the list "
                   "file; with --out-dir, any number of movies then LIST")
      ->expected(2, CLI::detail::expected_max_vector_size)
      ->required();
  AddCommon(command, options);
  command->footer(std::string(kFooter) + kListFormat);
  return command;
}

void CheckReplaceImageUsage(ReplaceCommandOptions& options) {
  CheckUsage("replace-image", options, 2);
  // The id is the second-to-last argument, read in base 10; the range check accepts INT32_MIN to
  // UINT32_MAX.
  const std::string& id = options.files[options.files.size() - 2];
  errno = 0;
  char* end = nullptr;
  const long long value = std::strtoll(id.c_str(), &end, 10);
  if (errno || end == id.c_str() || *end || value < INT32_MIN || value > UINT32_MAX) {
    throw CLI::ValidationError("replace-image: ID must be a whole number, not \"" + id + "\"");
  }
  // The uint32_t cast keeps the bit pattern, so 4294967295 and -1 both store -1.
  options.id = static_cast<int32_t>(static_cast<uint32_t>(value));
  options.image = options.files.back();
}

void CheckReplaceImagesUsage(ReplaceCommandOptions& options) {
  CheckUsage("replace-images", options, 1);
  options.list = options.files.back();
}

int RunReplaceImage(const ReplaceCommandOptions& options) {
  std::optional<int32_t> mask;
  if (!CheckBannerMask(options.banner, mask)) return 1;
  // request lives in this frame and the hook context points at it; it outlives Run, and every
  // movie of a batch shares it.
  ImageReplacement request;
  request.image = options.image.c_str();
  // Only the low 16 bits are kept: -1 gives 65535, and 65537 gives 1.
  request.id = static_cast<uint16_t>(options.id);
  request.noscale = options.noscale ? 1 : 0;
  return Run(options, [&](CSwfProcessor& processor) {
    SetBanner(processor, options.banner, mask);
    processor.HookImage = ReplaceOneImageHook;
    processor.hookContext = &request;
  });
}

int RunReplaceImages(const ReplaceCommandOptions& options) {
  std::optional<int32_t> mask;
  if (!CheckBannerMask(options.banner, mask)) return 1;
  // A list that cannot be read ends the command before any movie is opened, and the error is
  // reported under the list's path.
  ImageList list;
  try {
    list = ReadImageList(options.list.c_str());
  } catch (const swf::Error& e) {
    return Report({options.list, swf::DescribeError(e.what(), e.Detail())});
  }
  // A list and its pictures travel together.
  const std::filesystem::path folder = std::filesystem::path(options.list).parent_path();
  // Relative picture paths are rewritten against the list's folder, so with list lists/a.txt the
  // entry logo.png becomes lists/logo.png. A list in the current folder has an empty parent, which
  // leaves its paths unchanged. Entries without a path are skipped, so their bitmaps are kept.
  for (auto& [id, path] : list.entries) {
    if (path && std::filesystem::path(*path).is_relative()) {
      *path = (folder / *path).string();
    }
  }
  list.noscale = options.noscale ? 1 : 0;
  // As in RunReplaceImage, the hook context points at the local list, which every movie of a batch
  // shares.
  return Run(options, [&](CSwfProcessor& processor) {
    SetBanner(processor, options.banner, mask);
    processor.HookImage = ReplaceListedImagesHook;
    processor.hookContext = &list;
  });
}
