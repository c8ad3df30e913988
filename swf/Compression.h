// One-shot compression and decompression of movie bodies: zlib (CWS) and LZMA (ZWS).
#pragma once

#include <cstdint>
#include <span>

#include "swf/Data.h"

namespace swf {

// Appends a zlib stream (header and checksum) of `input` to `out`, at the movie writer's
// level, preceded by `prefix`. False (and nothing appended) on failure.
bool CompressZlib(std::span<const uint8_t> input, Data& out,
                  std::span<const uint8_t> prefix = {});

enum class InflateResult { kOk, kTooLong, kCorrupt, kNoMemory };

// Inflates one zlib stream into `out`. `produced` receives the bytes written, which may be
// fewer than out.size(); a stream that needs more room is kTooLong.
InflateResult InflateZlib(std::span<const uint8_t> input, std::span<uint8_t> out, size_t& produced);

// The 5 property bytes that open every LZMA stream (coder settings and dictionary size).
inline constexpr size_t kLzmaPropertiesSize = 5;

// Appends `prefix`, the 32-bit little-endian size of the LZMA data, the property bytes and
// the raw LZMA data of `input` to `out`: the body of a ZWS movie. The stream has no end
// marker, since readers take the size from the movie header. False (nothing appended) on
// failure.
bool CompressLzma(std::span<const uint8_t> input, Data& out, std::span<const uint8_t> prefix = {});

// Decodes a raw LZMA stream with the given property bytes into exactly out.size() bytes; the
// stream may or may not close with an end marker there, and must end with `input`.
// `produced` receives the bytes written. A stream that ends early, is damaged or goes on
// past that size is kCorrupt.
InflateResult DecompressLzma(std::span<const uint8_t> properties, std::span<const uint8_t> input,
                             std::span<uint8_t> out, size_t& produced);

}  // namespace swf
