#include "cli/MovieOptions.h"

#include <algorithm>

#include "movie/CSwfProcessor.h"
#include "swf/Errors.h"

void AddCompressionOptions(CLI::App* command, bool& noCompress, bool& lzma) {
  auto* plain = command->add_flag("--no-compress", noCompress, "Write the plain (FWS) form");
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

uint32_t MaxMovieSizeBytes(const std::optional<uint32_t>& mib) {
  if (!mib) return CSwfProcessor::kDefaultMaxMovieSize;
  // 4096 MiB is every length a movie header can declare.
  return static_cast<uint32_t>(std::min<uint64_t>(uint64_t{*mib} << 20, UINT32_MAX));
}

std::string ShortFileMessage() {
  return swf::DescribeError(swf::ErrorMessage(swf::kErrBadSize),
                            "the file is shorter than its declared length");
}
