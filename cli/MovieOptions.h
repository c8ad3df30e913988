// Options of the commands that read or write movies: compression and the size limit.
#pragma once

#include <CLI/CLI.hpp>

#include <cstdint>
#include <optional>
#include <string>

// --no-compress and --lzma (which exclude each other).
void AddCompressionOptions(CLI::App* command, bool& noCompress, bool& lzma);
// The `compress` value of a save: CSwfProcessor::kSavePlain, kSaveZlib or kSaveLzma.
int SaveMode(bool noCompress, bool lzma);

// --max-size MIB: the largest uncompressed movie accepted.
void AddMaxSizeOption(CLI::App* command, std::optional<uint32_t>& mib);
// The limit in bytes, the processor's default when no option was given.
uint32_t MaxMovieSizeBytes(const std::optional<uint32_t>& mib);

// What a plain movie shorter than its declared length is reported as, whichever command
// reads it.
std::string ShortFileMessage();
