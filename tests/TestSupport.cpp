/*
 * Builds and parses SWF bytes for the tests: tag records in short or long header form, plain, zlib
 * and LZMA movie containers, and the split of a movie back into records. Also gives file helpers:
 * a temporary folder for each process, binary reads and writes, the sorted corpus list, and shell
 * commands whose output is captured through that folder.
 */
#include "TestSupport.h"

#include <unistd.h>
#include <lzma.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "swf/TagCode.h"

namespace testing_support {
namespace {

// The record header word: the code in the top ten bits, the length in the low six, all six
// set for a 32-bit length after the word.
constexpr unsigned kTagCodeShift = 6;
constexpr uint16_t kTagLengthMask = 0b111111;

}  // namespace

Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// Zero-terminated, as the bytes of a string in a record body.
Bytes Str(std::string_view s) {
  Bytes out(s.begin(), s.end());
  out.push_back(0);
  return out;
}

// Code byte, then the operand length cast to 16 bits, then the operands.
Bytes ActionRecord(uint8_t code, const Bytes& operands) {
  return Cat({U8(code), U16(static_cast<uint16_t>(operands.size())), operands});
}

// Bodies under 63 bytes fit the six low bits. Longer ones, or forceLong, set all six and add a
// 32-bit length. Code 12 with a 5-byte body gives 12 << 6 | 5 = 0x0305, written 05 03.
Bytes TagRecord(int code, const Bytes& body, bool forceLong) {
  Bytes out;
  const auto n = body.size();
  if (n < kTagLengthMask && !forceLong) {
    const uint16_t w = static_cast<uint16_t>(code << kTagCodeShift | n);
    out = {static_cast<uint8_t>(w), static_cast<uint8_t>(w >> 8)};
  } else {
    const uint16_t w = static_cast<uint16_t>(code << kTagCodeShift | kTagLengthMask);
    out = {static_cast<uint8_t>(w), static_cast<uint8_t>(w >> 8), static_cast<uint8_t>(n),
           static_cast<uint8_t>(n >> 8), static_cast<uint8_t>(n >> 16),
           static_cast<uint8_t>(n >> 24)};
  }
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

std::vector<SplitTag> SplitTagRecords(std::span<const uint8_t> bytes) {
  std::vector<SplitTag> out;
  size_t pos = 0;
  // Stops at a truncated header or body, and after the End record, so bytes after End are not
  // read.
  while (bytes.size() - pos >= 2) {
    const auto word = static_cast<uint16_t>(bytes[pos] | bytes[pos + 1] << 8);
    pos += 2;
    size_t length = word & kTagLengthMask;
    const bool longForm = length == kTagLengthMask;
    if (longForm) {
      if (bytes.size() - pos < 4) break;
      length = bytes[pos] | bytes[pos + 1] << 8 | bytes[pos + 2] << 16 |
               size_t{bytes[pos + 3]} << 24;
      pos += 4;
    }
    if (length > bytes.size() - pos) break;
    const int code = word >> kTagCodeShift;
    const auto body = bytes.subspan(pos, length);
    out.push_back({code, Bytes(body.begin(), body.end()), longForm});
    pos += length;
    if (code == swf::kTagEnd) break;
  }
  return out;
}

size_t FirstTagOffset(std::span<const uint8_t> movie) {
  // Too short to hold the RECT's first byte, so the offset returned lies past the end and
  // MovieTagRecords yields nothing.
  if (movie.size() < 9) return movie.size() + 1;
  // The RECT's top five bits give the width of each of its four fields. For 0x78 that is 15: 5 +
  // 60 = 65 bits, or 9 bytes, so tags start at 8 + 9 + 4 = 21, after rate and frame count.
  const size_t rectBits = 5 + 4 * (size_t{movie[8]} >> 3);
  return 8 + (rectBits + 7) / 8 + 4;
}

std::vector<SplitTag> MovieTagRecords(std::span<const uint8_t> movie) {
  const size_t start = FirstTagOffset(movie);
  if (start > movie.size()) return {};
  return SplitTagRecords(movie.subspan(start));
}

namespace {
// RECT 0, 11000, 0, 8000 in 15-bit fields, then rate 24.0 and one frame.
const Bytes kMovieHeader = {0x78, 0x00, 0x05, 0x5F, 0x00, 0x00, 0x0F, 0xA0,
                            0x00, 0x00, 0x18, 0x01, 0x00};
}  // namespace

// The length at bytes 4 to 7 is the whole file's size, unless declared is given as 0 or more,
// which lets a test write any length.
Bytes PlainMovie(const Bytes& tags, uint8_t version, int64_t declared) {
  Bytes out = {'F', 'W', 'S', version, 0, 0, 0, 0};
  out.insert(out.end(), kMovieHeader.begin(), kMovieHeader.end());
  out.insert(out.end(), tags.begin(), tags.end());
  const auto length = static_cast<uint32_t>(declared >= 0 ? declared : int64_t(out.size()));
  for (int i = 0; i < 4; ++i) out[4 + i] = static_cast<uint8_t>(length >> (8 * i));
  return out;
}

Bytes CompressedMovie(const Bytes& tags, uint8_t version) {
  Bytes plain = PlainMovie(tags, version);
  // Only the bytes after the 8-byte signature, version and length are compressed. The length field
  // keeps the uncompressed size that PlainMovie wrote.
  uLongf size = compressBound(static_cast<uLong>(plain.size() - 8));
  Bytes body(size);
  if (compress2(body.data(), &size, plain.data() + 8, static_cast<uLong>(plain.size() - 8),
                Z_DEFAULT_COMPRESSION) != Z_OK) {
    throw std::runtime_error("compress failed");
  }
  body.resize(size);
  Bytes out(8 + body.size());
  std::copy(plain.begin(), plain.begin() + 8, out.begin());
  std::copy(body.begin(), body.end(), out.begin() + 8);
  out[0] = 'C';
  return out;
}

// The .lzma ("alone") container is the property bytes and the 64-bit size before the raw
// stream, so a ZWS body is decoded by liblzma's container reader rather than the raw coder
// the processor uses.
static Bytes DecompressLzma(const Bytes& movie) {
  // Bytes 8 to 11 are skipped, 12 to 16 are taken as the property bytes, and the stream starts at
  // 17.
  const uint32_t length = movie[4] | movie[5] << 8 | movie[6] << 16 | uint32_t(movie[7]) << 24;
  if (movie.size() < 17 || length < 8) return {};
  Bytes alone(movie.begin() + 12, movie.begin() + 17);
  // The alone header's 64-bit size is the uncompressed length minus the 8 header bytes.
  for (int i = 0; i < 8; ++i) alone.push_back(static_cast<uint8_t>(uint64_t{length - 8u} >> (8 * i)));
  alone.insert(alone.end(), movie.begin() + 17, movie.end());
  // The output is sized from the declared length, so decoding stops at that size.
  Bytes out(length);
  std::copy(movie.begin(), movie.begin() + 8, out.begin());
  out[0] = 'F';
  lzma_stream z = LZMA_STREAM_INIT;
  if (lzma_alone_decoder(&z, UINT64_MAX) != LZMA_OK) return {};
  z.next_in = alone.data();
  z.avail_in = alone.size();
  z.next_out = out.data() + 8;
  z.avail_out = out.size() - 8;
  // A damaged stream gives back what decoded before the damage.
  const bool complete = lzma_code(&z, LZMA_FINISH) == LZMA_STREAM_END;
  if (!complete) out.resize(8 + z.total_out);
  out.resize(8 + z.total_out);
  lzma_end(&z);
  return out;
}

// FWS input, or anything not starting with C or Z, comes back unchanged.
Bytes Decompress(const Bytes& movie) {
  if (movie.size() >= 8 && movie[0] == 'Z') return DecompressLzma(movie);
  if (movie.size() < 8 || movie[0] != 'C') return movie;
  const uint32_t length = movie[4] | movie[5] << 8 | movie[6] << 16 | uint32_t(movie[7]) << 24;
  // At least 8 bytes, so the header copy fits even when the declared length is smaller.
  Bytes out(std::max<uint32_t>(length, 8));
  std::copy(movie.begin(), movie.begin() + 8, out.begin());
  out[0] = 'F';
  z_stream z{};
  inflateInit(&z);
  z.next_in = const_cast<Bytef*>(movie.data() + 8);
  z.avail_in = static_cast<uInt>(movie.size() - 8);
  z.next_out = out.data() + 8;
  z.avail_out = static_cast<uInt>(out.size() - 8);
  // A single inflate call into the full-size buffer. Whatever it produced is kept, so truncated
  // input gives a shorter movie rather than an error.
  inflate(&z, Z_FINISH);
  out.resize(8 + z.total_out);
  inflateEnd(&z);
  return out;
}

std::filesystem::path TempPath(const std::string& name) {
  // One folder per test process, removed when it exits: ctest runs each test in its own.
  struct Folder {
    std::filesystem::path path = std::filesystem::temp_directory_path() /
                                 ("tallis-tests-" + std::to_string(::getpid()));
    Folder() { std::filesystem::create_directories(path); }
    ~Folder() {
      std::error_code ignored;
      std::filesystem::remove_all(path, ignored);
    }
  };
  // The folder is created on the first call and removed by its destructor when the process exits.
  static const Folder folder;
  return folder.path / name;
}

void WriteFile(const std::filesystem::path& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

Bytes ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// TALLIS_CORPUS overrides the built-in directory. A missing directory gives an empty list, an
// iteration error ends the walk, and sorting keeps the order stable across file systems.
std::vector<std::filesystem::path> CorpusMovies() {
  std::vector<std::filesystem::path> movies;
  const char* env = std::getenv("TALLIS_CORPUS");
  const std::filesystem::path root = env ? env : TALLIS_CORPUS_DIR;
  std::error_code ec;
  if (!std::filesystem::is_directory(root, ec)) return movies;
  for (auto it = std::filesystem::recursive_directory_iterator(root, ec);
       it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    if (ec) break;
    if (it->is_regular_file() && it->path().extension() == ".swf") movies.push_back(it->path());
  }
  std::sort(movies.begin(), movies.end());
  return movies;
}

// Output and error go to fixed files in the temporary folder, overwritten on each call.
// WEXITSTATUS extracts the exit code from the wait status that std::system returns.
int RunCommand(const std::string& command, std::string* out, std::string* err) {
  const auto outFile = TempPath("cmd.out");
  const auto errFile = TempPath("cmd.err");
  const std::string full = command + " >" + outFile.string() + " 2>" + errFile.string();
  const int raw = std::system(full.c_str());
  if (out) {
    const Bytes b = ReadFile(outFile);
    out->assign(b.begin(), b.end());
  }
  if (err) {
    const Bytes b = ReadFile(errFile);
    err->assign(b.begin(), b.end());
  }
  return WEXITSTATUS(raw);
}

}  // namespace testing_support
