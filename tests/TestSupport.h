// Helpers shared by the tests: movie builders, corpus access, temporary files.
#pragma once

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "swf/TagCode.h"  // the codes TagRecord and SplitTag carry

namespace testing_support {

using Bytes = std::vector<uint8_t>;

// Byte builders for hand-made records: concatenation and little-endian integers.
Bytes Cat(std::initializer_list<Bytes> parts);
inline Bytes U8(uint8_t v) { return {v}; }
inline Bytes U16(uint16_t v) { return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)}; }
inline Bytes U32(uint32_t v) { return Cat({U16(static_cast<uint16_t>(v)), U16(static_cast<uint16_t>(v >> 16))}); }
// The bytes of `s` and a terminating zero.
Bytes Str(std::string_view s);
// An action record with operands: its code, the 16-bit operand length, the operands.
Bytes ActionRecord(uint8_t code, const Bytes& operands);

// A tag record with the short header (or the long one when asked or needed).
Bytes TagRecord(int code, const Bytes& body, bool forceLong = false);

// One tag record split out of stored bytes: TagRecord(code, body, longHeader) gives the
// record back exactly.
struct SplitTag {
  int code;
  Bytes body;
  bool longHeader;  // stored with the long header, as every body of 63 bytes or more is
};

// The tag records of `bytes` in file order, up to and including End; sprites are not
// entered. A record cut off by the end of the bytes ends the list and is not part of it.
std::vector<SplitTag> SplitTagRecords(std::span<const uint8_t> bytes);

// Where the tags of a plain (FWS) movie start: after the frame rectangle, rate and count.
// Past the end of a movie too short to have tags.
size_t FirstTagOffset(std::span<const uint8_t> movie);

// The top-level tag records of a plain movie.
std::vector<SplitTag> MovieTagRecords(std::span<const uint8_t> movie);

// An FWS movie of the given version around `tags` (frame 0..11000 x 0..8000, 24 fps,
// frame count 1). The declared length is the true one unless `declared` is given.
Bytes PlainMovie(const Bytes& tags, uint8_t version = 10, int64_t declared = -1);

// The same movie in CWS form.
Bytes CompressedMovie(const Bytes& tags, uint8_t version = 10);

// A CWS movie inflated (zlib) or a ZWS movie decoded (LZMA); returns the whole
// FWS-equivalent movie. Other bytes come back as they are.
Bytes Decompress(const Bytes& movie);

std::filesystem::path TempPath(const std::string& name);
void WriteFile(const std::filesystem::path& path, const Bytes& bytes);
Bytes ReadFile(const std::filesystem::path& path);

// Every .swf under the shared corpus, sorted; empty when the corpus is absent.
std::vector<std::filesystem::path> CorpusMovies();

// Runs a shell command; returns its exit status and captures stdout and stderr.
int RunCommand(const std::string& command, std::string* out = nullptr, std::string* err = nullptr);

}  // namespace testing_support
