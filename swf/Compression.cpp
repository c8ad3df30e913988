#include "swf/Compression.h"

#include <libdeflate.h>

#include <cstring>
#include <memory>

namespace swf {
namespace {

// Same level as zlib's default; libdeflate reaches equal or smaller output about twice as
// fast. Compressors are costly to set up, so each thread keeps one.
constexpr int kLevel = 6;

struct CompressorDeleter {
  void operator()(libdeflate_compressor* c) const { libdeflate_free_compressor(c); }
};
struct DecompressorDeleter {
  void operator()(libdeflate_decompressor* d) const { libdeflate_free_decompressor(d); }
};

libdeflate_compressor* ThreadCompressor() {
  thread_local std::unique_ptr<libdeflate_compressor, CompressorDeleter> compressor(
      libdeflate_alloc_compressor(kLevel));
  return compressor.get();
}

libdeflate_decompressor* ThreadDecompressor() {
  thread_local std::unique_ptr<libdeflate_decompressor, DecompressorDeleter> decompressor(
      libdeflate_alloc_decompressor());
  return decompressor.get();
}

}  // namespace

bool CompressZlib(std::span<const uint8_t> input, Data& out, std::span<const uint8_t> prefix) {
  libdeflate_compressor* compressor = ThreadCompressor();
  if (!compressor) return false;
  // Compressed straight into the output, so the movie is not copied once more.
  const size_t bound = libdeflate_zlib_compress_bound(compressor, input.size());
  uint8_t* space = out.BeginWrite(prefix.size() + bound);
  if (!prefix.empty()) std::memcpy(space, prefix.data(), prefix.size());
  const size_t size = libdeflate_zlib_compress(compressor, input.data(), input.size(),
                                               space + prefix.size(), bound);
  if (size == 0) {
    out.EndWrite(0);
    return false;
  }
  out.EndWrite(prefix.size() + size);
  return true;
}

InflateResult InflateZlib(std::span<const uint8_t> input, std::span<uint8_t> out,
                          size_t& produced) {
  produced = 0;
  libdeflate_decompressor* decompressor = ThreadDecompressor();
  if (!decompressor) return InflateResult::kCorrupt;
  size_t consumed = 0;
  const libdeflate_result result = libdeflate_zlib_decompress_ex(
      decompressor, input.data(), input.size(), out.data(), out.size(), &consumed, &produced);
  switch (result) {
    case LIBDEFLATE_SUCCESS: return InflateResult::kOk;
    case LIBDEFLATE_INSUFFICIENT_SPACE: return InflateResult::kTooLong;
    default: return InflateResult::kCorrupt;
  }
}

}  // namespace swf
