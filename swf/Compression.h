// One-shot zlib-format compression and decompression of movie bodies.
#pragma once

#include <cstdint>
#include <span>

#include "swf/Data.h"

namespace swf {

// Appends a zlib stream (header and checksum) of `input` to `out`, at the movie writer's
// level, preceded by `prefix`. False (and nothing appended) on failure.
bool CompressZlib(std::span<const uint8_t> input, Data& out,
                  std::span<const uint8_t> prefix = {});

enum class InflateResult { kOk, kTooLong, kCorrupt };

// Inflates one zlib stream into `out`. `produced` receives the bytes written, which may be
// fewer than out.size(); a stream that needs more room is kTooLong.
InflateResult InflateZlib(std::span<const uint8_t> input, std::span<uint8_t> out, size_t& produced);

}  // namespace swf
