/*
 * Registers the CLI11 options shared by the movie commands and turns their parsed values into what
 * the processor takes: a save mode, a byte limit, banner settings and an error message. The values
 * land in caller-owned variables bound at registration, so the conversion functions only make
 * sense after the parse. CheckBannerMask must run before SetBanner, which takes the mask it
 * produced.
 */
#include "cli/MovieOptions.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "cli/Batch.h"

#include "movie/CSwfProcessor.h"
#include "swf/Errors.h"

void AddCompressionOptions(CLI::App* command, bool& noCompress, bool& lzma) {
  auto* plain = command->add_flag("--no-compress", noCompress, "Write the plain (FWS) form");
  // excludes(plain) makes CLI11 reject the two flags together, so SaveMode never sees both set; if
  // it did, noCompress would win.
  command->add_flag("--lzma", lzma, "Write the LZMA-compressed (ZWS) form instead of zlib (CWS)")
      ->excludes(plain);
}

int SaveMode(bool noCompress, bool lzma) {
  if (noCompress) return CSwfProcessor::kSavePlain;
  return lzma ? CSwfProcessor::kSaveLzma : CSwfProcessor::kSaveZlib;
}

void AddMaxSizeOption(CLI::App* command, std::optional<uint32_t>& mib) {
  command
      ->add_option("--max-size", mib,
                   "Largest uncompressed movie accepted, in MiB (default " +
                       std::to_string(CSwfProcessor::kDefaultMaxMovieSize >> 20) +
                       "); larger ones fail with \"Out of memory.\"")
      ->type_name("MIB")
      ->check(CLI::Range(1u, 4096u));
}

// The shift is done in 64 bits, so 4096 << 20 = 4294967296 does not wrap and is clamped to
// 4294967295; a value of 1 gives 1048576 bytes.
uint32_t MaxMovieSizeBytes(const std::optional<uint32_t>& mib) {
  if (!mib) return CSwfProcessor::kDefaultMaxMovieSize;
  // 4096 MiB is every length a movie header can declare.
  return static_cast<uint32_t>(std::min<uint64_t>(uint64_t{*mib} << 20, UINT32_MAX));
}

void AddSoundStreamOptions(CLI::App* command, SoundStreamOptions& options) {
  auto* mp3 = command->add_option(
      "--sound-stream", options.mp3,
      "MP3 file laid over the movie as its streaming sound (the old one is removed)");
  mp3->type_name("MP3");
  command
      ->add_option("--sound-start", options.start,
                   "Frame the sound starts in (1 = the first; default 1)")
      ->type_name("FRAME")
      ->needs(mp3);
  command
      ->add_flag("--sound-all", options.all,
                 "Add frames at the end until the whole sound has played")
      ->needs(mp3);
}

std::string ShortFileMessage() {
  return swf::DescribeError(swf::ErrorMessage(swf::kErrBadSize),
                            "the file is shorter than its declared length");
}

void AddBannerOptions(CLI::App* command, BannerOptions& options) {
  command->add_option("--banner", options.path,
                      "Picture (BMP or JPEG) laid over the movie from its first frame, at the "
                      "top-left corner of the stage, above the movie's content");
  command->add_option("--banner-scale", options.scale,
                      "Scale of the banner (default 1: one picture pixel to one stage pixel)");
  command->add_option("--banner-mask", options.mask,
                      "Colour of the banner shown transparent, 0xBBGGRR (default -1: none)");
  command->add_option("--banner-alpha", options.alpha,
                      "Opacity of the banner's other pixels, 0 to 255 (default 255); only with "
                      "--banner-mask");
}

bool CheckBannerMask(const BannerOptions& options, std::optional<int32_t>& mask) {
  if (!options.mask) return true;
  const std::string& text = *options.mask;
  errno = 0;
  char* end = nullptr;
  // Base 0 lets strtoll read hex after 0x, octal after a leading 0, or decimal. The check rejects
  // empty text, trailing characters, out-of-range input and values outside INT32_MIN to
  // UINT32_MAX.
  const long long value = std::strtoll(text.c_str(), &end, 0);
  if (errno || end == text.c_str() || *end || value < INT32_MIN || value > UINT32_MAX) {
    Report({"--banner-mask", "expected a number such as 0xBBGGRR or -1"});
    return false;
  }
  // Going through uint32_t keeps the bit pattern: "0xFFFFFFFF" and "-1" both become -1, and
  // "0xFF00FF" becomes 16711935.
  mask = static_cast<int32_t>(static_cast<uint32_t>(value));
  return true;
}

void SetBanner(CSwfProcessor& processor, const BannerOptions& options,
               std::optional<int32_t> mask) {
  // Only options that were given override the processor's banner settings; the others keep what
  // the processor already holds.
  if (options.path) processor.bannerSettings.path = options.path->c_str();
  if (options.scale) processor.bannerSettings.scale = *options.scale;
  if (mask) processor.bannerSettings.mask = *mask;
  if (options.alpha) processor.bannerSettings.alpha = *options.alpha;
}
