// Windows: the movie is written beside its target under a temporary name, flushed to disk and
// moved over the target, which keeps the target whole until the new file is complete.
#include "movie/FileOutput.h"

#include <windows.h>

#include <string>
#include <utility>

#include "swf/Errors.h"

namespace movie {
namespace {

[[noreturn]] void RaiseWrite(DWORD error) {
  char text[256] = {};
  const DWORD length =
      FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0,
                     text, sizeof text, nullptr);
  std::string reason(text, length);
  while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r' || reason.back() == '.'))
    reason.pop_back();
  swf::Raise(swf::kErrOpenWrite, reason.empty() ? "error " + std::to_string(error) : reason);
}

class Handle {
 public:
  explicit Handle(HANDLE h) : h_(h) {}
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  ~Handle() {
    if (h_ != INVALID_HANDLE_VALUE) CloseHandle(h_);
  }
  HANDLE Get() const { return h_; }
  bool Close() { return CloseHandle(std::exchange(h_, INVALID_HANDLE_VALUE)) != 0; }

 private:
  HANDLE h_;
};

bool WriteAll(HANDLE file, std::span<const uint8_t> bytes) {
  while (!bytes.empty()) {
    const DWORD chunk = bytes.size() > 0x40000000u ? 0x40000000u : static_cast<DWORD>(bytes.size());
    DWORD written = 0;
    if (!WriteFile(file, bytes.data(), chunk, &written, nullptr) || written == 0) return false;
    bytes = bytes.subspan(written);
  }
  return true;
}

}  // namespace

void WriteFileSafely(const char* path, std::span<const uint8_t> bytes) {
  const std::string target(path);
  const DWORD attributes = GetFileAttributesA(path);
  const bool exists = attributes != INVALID_FILE_ATTRIBUTES;
  if (exists && (attributes & FILE_ATTRIBUTE_DIRECTORY)) RaiseWrite(ERROR_ACCESS_DENIED);

  const size_t slash = target.find_last_of("\\/");
  const std::string directory = slash == std::string::npos ? "." : target.substr(0, slash);
  char temporary[MAX_PATH + 1] = {};
  if (!GetTempFileNameA(directory.c_str(), "tls", 0, temporary)) RaiseWrite(GetLastError());
  struct Remove {
    const char* path;
    bool keep = false;
    ~Remove() {
      if (!keep) DeleteFileA(path);
    }
  } remove{temporary};

  Handle out(CreateFileA(temporary, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr));
  if (out.Get() == INVALID_HANDLE_VALUE) RaiseWrite(GetLastError());
  // Flushed before the move, so that a crash cannot leave the new name on an empty file.
  if (!WriteAll(out.Get(), bytes) || !FlushFileBuffers(out.Get()) || !out.Close()) {
    RaiseWrite(GetLastError());
  }
  if (!MoveFileExA(temporary, path, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    RaiseWrite(GetLastError());
  }
  remove.keep = true;
}

}  // namespace movie
