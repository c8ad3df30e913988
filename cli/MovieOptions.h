// Options of the commands that read or write movies: compression and the size limit.
#pragma once

#include <CLI/CLI.hpp>

#include <cstdint>
#include <optional>
#include <string>

class CSwfProcessor;

// --no-compress and --lzma (which exclude each other).
void AddCompressionOptions(CLI::App* command, bool& noCompress, bool& lzma);
// The `compress` value of a save: CSwfProcessor::kSavePlain, kSaveZlib or kSaveLzma.
int SaveMode(bool noCompress, bool lzma);

// --max-size MIB: the largest uncompressed movie accepted.
void AddMaxSizeOption(CLI::App* command, std::optional<uint32_t>& mib);
// The limit in bytes, the processor's default when no option was given.
uint32_t MaxMovieSizeBytes(const std::optional<uint32_t>& mib);

// --banner, --banner-scale, --banner-mask and --banner-alpha: the picture laid over the
// first frame of each movie read.
struct BannerOptions {
  std::optional<std::string> path;
  std::optional<double> scale;
  std::optional<std::string> mask;
  std::optional<int> alpha;
};
void AddBannerOptions(CLI::App* command, BannerOptions& options);
// The mask as a number (0xBBGGRR, -1...); reports one that is not a number and returns
// false. `mask` stays empty when no mask was given.
bool CheckBannerMask(const BannerOptions& options, std::optional<int32_t>& mask);
// The banner settings of a processor about to read a movie.
void SetBanner(CSwfProcessor& processor, const BannerOptions& options,
               std::optional<int32_t> mask);

// --sound-stream MP3 [--sound-start FRAME] [--sound-all]: an MP3 file laid over the movie as
// its streaming sound after the walk, before the save.
struct SoundStreamOptions {
  std::optional<std::string> mp3;
  int32_t start = 1;
  bool all = false;
};
void AddSoundStreamOptions(CLI::App* command, SoundStreamOptions& options);

// What a plain movie shorter than its declared length is reported as, whichever command
// reads it.
std::string ShortFileMessage();
