// An MP3 file read at given offsets, never past its size: from disk through a small window
// (so the file is streamed, not held), or from bytes in memory.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace swf {

class Mp3Source {
 public:
  // Opens `path` for reading; null, with the reason in `problem`, when it cannot be.
  static std::unique_ptr<Mp3Source> Open(const char* path, std::string& problem);
  // Over `bytes`, which must outlive the source.
  explicit Mp3Source(std::span<const uint8_t> bytes) : memory_(bytes), size_(bytes.size()) {}
  ~Mp3Source();
  Mp3Source(const Mp3Source&) = delete;
  Mp3Source& operator=(const Mp3Source&) = delete;

  // Bytes in the file when it was opened.
  uint64_t Size() const { return size_; }
  // Fills `out` from offset `at`; false when the bytes are not all there (past the size, or
  // the file shrank or failed meanwhile), `out` then holding no meaning.
  bool Read(uint64_t at, std::span<uint8_t> out);

 private:
  Mp3Source(std::FILE* file, uint64_t size);
  bool ReadFile(uint64_t at, std::span<uint8_t> out);

  std::FILE* file_ = nullptr;
  std::span<const uint8_t> memory_;
  uint64_t size_ = 0;
  // The bytes of the file last read around a small read, from windowAt_.
  std::vector<uint8_t> window_;
  uint64_t windowAt_ = 0;
  size_t windowFilled_ = 0;
};

}  // namespace swf
