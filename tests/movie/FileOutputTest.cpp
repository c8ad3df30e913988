/*
 * Exercises movie::WriteFileSafely on real files in a temporary directory. A new file gets the
 * umask's default mode, while a replacement keeps the existing mode and leaves no temporary file
 * behind. A symbolic link is written through and stays a link, and a character device is written
 * in place. Failures throw swf::Error with kErrOpenWrite and the system's reason, and leave the
 * directory unchanged. The partial-write case forks a child, so its file size limit never reaches
 * the test runner. FreshDir gives each test an empty directory, and Entries counts what remains in
 * it.
 */
#include "movie/FileOutput.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>

#include "TestSupport.h"
#include "swf/Errors.h"

namespace {

namespace fs = std::filesystem;
using testing_support::Bytes;

// Leftovers of an earlier run are removed first, so the entry counts later start from zero.
fs::path FreshDir(const std::string& name) {
  const fs::path dir = testing_support::TempPath(name);
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

// Counts direct entries only; a leftover temporary file would raise the count.
size_t Entries(const fs::path& dir) {
  return static_cast<size_t>(std::distance(fs::directory_iterator(dir), fs::directory_iterator()));
}

// Masks to the permission and special bits so the file type bits stay out of the comparison; e.g.
// 0100640 gives 0640.
mode_t ModeOf(const fs::path& path) {
  struct stat st;
  EXPECT_EQ(::stat(path.c_str(), &st), 0);
  return st.st_mode & 07777;
}

TEST(WriteFileSafely, creates_and_replaces_keeping_permissions) {
  const fs::path dir = FreshDir("safe-write");
  const fs::path target = dir / "out.swf";
  movie::WriteFileSafely(target.c_str(), Bytes{1, 2, 3});
  EXPECT_EQ(testing_support::ReadFile(target), (Bytes{1, 2, 3}));
  // The umask can only be read by setting it, so it is set to 0 and put straight back. With a mask
  // of 022 the expected mode is 0644.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  EXPECT_EQ(ModeOf(target), 0666 & ~mask);

  ::chmod(target.c_str(), 0640);
  movie::WriteFileSafely(target.c_str(), Bytes{4, 5});
  EXPECT_EQ(testing_support::ReadFile(target), (Bytes{4, 5}));
  // The replacement keeps 0640 rather than taking 0666 & ~mask again.
  EXPECT_EQ(ModeOf(target), 0640u);
  EXPECT_EQ(Entries(dir), 1u);  // no temporary file left behind
}

TEST(WriteFileSafely, a_link_is_followed_and_stays_a_link) {
  const fs::path dir = FreshDir("safe-link");
  testing_support::WriteFile(dir / "real.swf", {9});
  fs::create_symlink("real.swf", dir / "link.swf");
  movie::WriteFileSafely((dir / "link.swf").c_str(), Bytes{7, 7});
  EXPECT_TRUE(fs::is_symlink(dir / "link.swf"));
  EXPECT_EQ(testing_support::ReadFile(dir / "real.swf"), (Bytes{7, 7}));
}

TEST(WriteFileSafely, devices_are_written_directly) {
  // Renaming over /dev/null would replace the device with a file.
  movie::WriteFileSafely("/dev/null", Bytes(100, 1));
  struct stat st;
  ASSERT_EQ(::stat("/dev/null", &st), 0);
  EXPECT_TRUE(S_ISCHR(st.st_mode));
}

TEST(WriteFileSafely, failures_name_the_reason_and_leave_nothing_behind) {
  const fs::path dir = FreshDir("safe-fail");
  try {
    movie::WriteFileSafely((dir / "no-such-dir" / "out.swf").c_str(), Bytes{1});
    ADD_FAILURE() << "no error";
  } catch (const swf::Error& e) {
    EXPECT_EQ(e.Code(), swf::kErrOpenWrite);
    EXPECT_EQ(e.Detail(), "No such file or directory");
  }
  EXPECT_EQ(Entries(dir), 0u);
}

// A write that stops part way (here at the file size limit, as on a full disk) leaves the old
// file whole. Run in a child, whose limit does not reach the test runner.
TEST(WriteFileSafely, a_write_failing_part_way_leaves_the_old_file_as_it_was) {
  const fs::path dir = FreshDir("safe-limit");
  const fs::path target = dir / "movie.swf";
  const Bytes old(3000, 0xAB);
  testing_support::WriteFile(target, old);
  // The child reports through its exit code: 0 for the expected error, 2 for any other error, 1
  // when nothing was thrown.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // SIGXFSZ is ignored, so writing past the limit fails with "File too large" instead of killing
    // the child.
    std::signal(SIGXFSZ, SIG_IGN);
    // 8192 bytes lies above the 3000-byte old file but below the 100000 bytes written, so the new
    // write stops part way.
    const rlimit limit{8192, 8192};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    try {
      movie::WriteFileSafely(target.c_str(), Bytes(100000, 0xCD));
    } catch (const swf::Error& e) {
      ::_exit(e.Code() == swf::kErrOpenWrite && e.Detail() == "File too large" ? 0 : 2);
    }
    ::_exit(1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  // The old content must be whole, and it must be the directory's only entry.
  EXPECT_EQ(testing_support::ReadFile(target), old);
  EXPECT_EQ(Entries(dir), 1u);
}

}  // namespace
