#include "movie/FileOutput.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "swf/Errors.h"

namespace movie {
namespace {

class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  int Get() const { return fd_; }
  // Closes now, so that a failure to flush is seen; true on success.
  bool Close() {
    const int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0;
  }

 private:
  int fd_;
};

[[noreturn]] void RaiseWrite(int error) { swf::Raise(swf::kErrOpenWrite, std::strerror(error)); }

bool WriteAll(int fd, std::span<const uint8_t> bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes = bytes.subspan(static_cast<size_t>(written));
  }
  return true;
}

// The process's file creation mask, read without changing it: umask() would have to set it
// to learn it, which races with threads creating files meanwhile.
mode_t CurrentUmask() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("Umask:", 0) == 0) {
      return static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8) & 0777);
    }
  }
  return 022;
}

void WriteDirectly(const char* path, std::span<const uint8_t> bytes) {
  Descriptor out(::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
  if (out.Get() < 0) RaiseWrite(errno);
  if (!WriteAll(out.Get(), bytes) || !out.Close()) RaiseWrite(errno);
}

// Where a save really goes: the file a symbolic link points to, or the path itself.
std::string ResolveTarget(const char* path) {
  if (char* real = ::realpath(path, nullptr)) {
    std::string resolved(real);
    std::free(real);
    return resolved;
  }
  return path;
}

}  // namespace

void WriteFileSafely(const char* path, std::span<const uint8_t> bytes) {
  const std::string target = ResolveTarget(path);
  struct stat existing;
  const bool exists = ::stat(target.c_str(), &existing) == 0;
  if (exists && !S_ISREG(existing.st_mode)) return WriteDirectly(target.c_str(), bytes);

  const size_t slash = target.rfind('/');
  const std::string directory = slash == std::string::npos ? "." : target.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
  std::string temporary = directory + (slash == std::string::npos ? "/." : ".") + name +
                          ".tallis-XXXXXX";
  Descriptor out(::mkostemp(temporary.data(), O_CLOEXEC));
  if (out.Get() < 0) {
    // A file that may be written in a directory that may not: replacing it in place is all
    // that can be done.
    if (exists && (errno == EACCES || errno == EPERM) && ::access(target.c_str(), W_OK) == 0) {
      return WriteDirectly(target.c_str(), bytes);
    }
    RaiseWrite(errno);
  }
  struct Remove {
    const std::string& path;
    bool keep = false;
    ~Remove() {
      if (!keep) ::unlink(path.c_str());
    }
  } remove{temporary};

  if (exists) {
    // The owner may not be ours to give; the permissions always are.
    if (::fchown(out.Get(), existing.st_uid, existing.st_gid) != 0) {
    }
    ::fchmod(out.Get(), existing.st_mode & 07777);
  } else {
    ::fchmod(out.Get(), 0666 & ~CurrentUmask());
  }
  // Synced before the rename, so that a crash cannot leave the new name on an empty file.
  if (!WriteAll(out.Get(), bytes) || ::fsync(out.Get()) != 0 || !out.Close()) RaiseWrite(errno);
  if (::rename(temporary.c_str(), target.c_str()) != 0) RaiseWrite(errno);
  remove.keep = true;
}

}  // namespace movie
