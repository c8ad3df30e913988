/*
 * Serves byte ranges of an MP3 source, either an open file or `memory_` when there is no file.
 * File reads go through a 64 KiB window, refilled at the requested offset on a miss. Reads larger
 * than the window go straight to the file.
 */
#include "swf/Mp3Source.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace swf {
namespace {

// Headers are read four bytes at a time, frames a few hundred: a window of this size turns
// a whole file's worth of them into a read per window.
constexpr size_t kWindowSize = size_t{64} << 10;

}  // namespace

std::unique_ptr<Mp3Source> Mp3Source::Open(const char* path, std::string& problem) {
  std::FILE* file = std::fopen(path ? path : "", "rb");
  if (!file) {
    problem = std::string("cannot open the file: ") + std::strerror(errno);
    return nullptr;
  }
  struct stat info;
  // The size comes from fstat, which only a regular file reports meaningfully.
  if (fstat(fileno(file), &info) != 0 || !S_ISREG(info.st_mode)) {
    problem = "not a regular file";
    std::fclose(file);
    return nullptr;
  }
  return std::unique_ptr<Mp3Source>(new Mp3Source(file, static_cast<uint64_t>(info.st_size)));
}

Mp3Source::Mp3Source(std::FILE* file, uint64_t size) : file_(file), size_(size) {}

Mp3Source::~Mp3Source() {
  if (file_) std::fclose(file_);
}

bool Mp3Source::Read(uint64_t at, std::span<uint8_t> out) {
  // The second test subtracts only after the first has ruled out `at > size_`, so it cannot wrap.
  if (at > size_ || out.size() > size_ - at) return false;
  if (out.empty()) return true;
  if (!file_) {
    std::memcpy(out.data(), memory_.data() + at, out.size());
    return true;
  }
  // Each subtraction is guarded by the test before it; a hit copies from inside the filled window.
  if (at >= windowAt_ && at - windowAt_ <= windowFilled_ &&
      out.size() <= windowFilled_ - (at - windowAt_)) {
    std::memcpy(out.data(), window_.data() + (at - windowAt_), out.size());
    return true;
  }
  if (out.size() >= kWindowSize) return ReadFile(at, out);
  window_.resize(kWindowSize);
  // The window stops at the end of the file: with a 100000-byte file and `at` 80000, only 20000
  // bytes are read.
  const size_t wanted = static_cast<size_t>(std::min<uint64_t>(kWindowSize, size_ - at));
  // Reset before reading so a failed read leaves no stale window to hit later.
  windowFilled_ = 0;
  if (!ReadFile(at, std::span<uint8_t>(window_.data(), wanted))) return false;
  windowAt_ = at;
  windowFilled_ = wanted;
  std::memcpy(out.data(), window_.data(), out.size());
  return true;
}

bool Mp3Source::ReadFile(uint64_t at, std::span<uint8_t> out) {
  // fseeko takes a signed off_t, so offsets beyond INT64_MAX are refused first.
  if (at > static_cast<uint64_t>(INT64_MAX) ||
      fseeko(file_, static_cast<off_t>(at), SEEK_SET) != 0) {
    return false;
  }
  return std::fread(out.data(), 1, out.size(), file_) == out.size();
}

}  // namespace swf
