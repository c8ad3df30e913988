#include "swf/Compression.h"

#include <libdeflate.h>
#include <lzma.h>

#include <algorithm>
#include <cstdlib>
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

// LZMA's default preset: movies are saved this way to be small, and the preset above it
// costs several times the time for a percent or two.
constexpr uint32_t kLzmaPreset = LZMA_PRESET_DEFAULT;
// The smallest dictionary the coder accepts.
constexpr uint32_t kLzmaMinDictionary = 4096;

struct LzmaStream {
  lzma_stream stream = LZMA_STREAM_INIT;
  LzmaStream() = default;
  LzmaStream(const LzmaStream&) = delete;
  LzmaStream& operator=(const LzmaStream&) = delete;
  ~LzmaStream() { lzma_end(&stream); }
};

// A dictionary larger than the data never helps, and would make a hostile property byte
// cost gigabytes.
uint32_t DictionaryFor(uint32_t dictionary, size_t size) {
  const uint64_t wanted = std::max<uint64_t>(size, kLzmaMinDictionary);
  return static_cast<uint32_t>(std::min<uint64_t>(dictionary, wanted));
}

void WriteU32(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v), p[1] = static_cast<uint8_t>(v >> 8);
  p[2] = static_cast<uint8_t>(v >> 16), p[3] = static_cast<uint8_t>(v >> 24);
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

bool CompressLzma(std::span<const uint8_t> input, Data& out, std::span<const uint8_t> prefix) {
  lzma_options_lzma options;
  if (lzma_lzma_preset(&options, kLzmaPreset)) return false;
  options.dict_size = DictionaryFor(options.dict_size, input.size());
  // Without the end-marker flag the stream stops at the last byte: the movie header gives
  // readers the size.
  options.ext_flags = 0;
  lzma_filter filters[] = {{LZMA_FILTER_LZMA1EXT, &options}, {LZMA_VLI_UNKNOWN, nullptr}};
  uint8_t properties[kLzmaPropertiesSize];
  if (lzma_properties_encode(filters, properties) != LZMA_OK) return false;

  LzmaStream coder;
  if (lzma_raw_encoder(&coder.stream, filters) != LZMA_OK) return false;
  // LZMA expands incompressible data by well under 2%; the margin covers small inputs.
  const size_t bound = input.size() + input.size() / 32 + 1024;
  const size_t head = prefix.size() + 4 + kLzmaPropertiesSize;
  uint8_t* space = out.BeginWrite(head + bound);
  coder.stream.next_in = input.data();
  coder.stream.avail_in = input.size();
  coder.stream.next_out = space + head;
  coder.stream.avail_out = bound;
  if (lzma_code(&coder.stream, LZMA_FINISH) != LZMA_STREAM_END ||
      coder.stream.total_out > UINT32_MAX) {
    out.EndWrite(0);
    return false;
  }
  if (!prefix.empty()) std::memcpy(space, prefix.data(), prefix.size());
  WriteU32(space + prefix.size(), static_cast<uint32_t>(coder.stream.total_out));
  std::memcpy(space + prefix.size() + 4, properties, kLzmaPropertiesSize);
  out.EndWrite(head + coder.stream.total_out);
  return true;
}

InflateResult DecompressLzma(std::span<const uint8_t> properties, std::span<const uint8_t> input,
                             std::span<uint8_t> out, size_t& produced) {
  produced = 0;
  if (properties.size() != kLzmaPropertiesSize) return InflateResult::kCorrupt;
  lzma_filter filters[] = {{LZMA_FILTER_LZMA1EXT, nullptr}, {LZMA_VLI_UNKNOWN, nullptr}};
  if (lzma_properties_decode(&filters[0], nullptr, properties.data(), properties.size()) !=
      LZMA_OK) {
    return InflateResult::kCorrupt;
  }
  // Allocated by liblzma with the default allocator.
  const std::unique_ptr<lzma_options_lzma, decltype(&std::free)> options(
      static_cast<lzma_options_lzma*>(filters[0].options), &std::free);
  options->dict_size = DictionaryFor(options->dict_size, out.size());
  // Writers differ on the end marker; both forms are accepted, but only at the declared size.
  options->ext_flags = LZMA_LZMA1EXT_ALLOW_EOPM;
  lzma_set_ext_size(*options, out.size());

  LzmaStream coder;
  switch (lzma_raw_decoder(&coder.stream, filters)) {
    case LZMA_OK: break;
    case LZMA_MEM_ERROR: return InflateResult::kNoMemory;
    default: return InflateResult::kCorrupt;
  }
  coder.stream.next_in = input.data();
  coder.stream.avail_in = input.size();
  coder.stream.next_out = out.data();
  coder.stream.avail_out = out.size();
  const lzma_ret result = lzma_code(&coder.stream, LZMA_FINISH);
  produced = coder.stream.total_out;
  if (result == LZMA_MEM_ERROR) return InflateResult::kNoMemory;
  // Data left after the declared size means the stream holds more than the header says.
  return result == LZMA_STREAM_END && produced == out.size() && coder.stream.avail_in == 0
             ? InflateResult::kOk
             : InflateResult::kCorrupt;
}

}  // namespace swf
