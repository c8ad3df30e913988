// `tallis replace-image`, `tallis replace-images` and the banner options as a user runs them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "ImageFiles.h"
#include "TestSupport.h"
#include "examples/SampleMovie.h"

namespace {

using testing_support::Bytes;
using testing_support::RunCommand;
using testing_support::TempPath;

const std::string kCli = TALLIS_CLI;
const std::string kLogo = std::string(TALLIS_SOURCE_DIR) + "/examples/logo.png";
// The sample's logo: bitmap 8, 48 x 48 pixels.
constexpr uint16_t kLogoId = 8;

// Writes a fresh compressed sample on each call, so a test that passes a name another test used
// gets the builder's bytes again, not that test's output.
std::string Sample(const std::string& name = "replace-sample.swf") {
  const auto path = TempPath(name);
  testing_support::WriteFile(path, examples::BuildSampleMovie(true));
  return path.string();
}

// The decoded bitmap `id` of a plain movie, if it has one that decodes.
std::optional<testing_support::DecodedBitmap> Bitmap(const std::filesystem::path& movie, uint16_t id) {
  // Records that do not decode as a bitmap are skipped, and the first one with the wanted id is
  // returned; every caller writes its movie with --no-compress so the records can be read.
  for (const auto& tag : testing_support::MovieTagRecords(testing_support::ReadFile(movie))) {
    auto decoded = testing_support::DecodeBitmapTag(tag.code, tag.body);
    if (decoded && decoded->id == id) return decoded;
  }
  return std::nullopt;
}

// Counts the movie's records, which lets the banner test see how many records a banner adds.
size_t RecordCount(const std::filesystem::path& movie) {
  return testing_support::MovieTagRecords(testing_support::ReadFile(movie)).size();
}

// Each check decodes bitmap 8 of the output and compares its size with the bitmap it replaced.
TEST(Cli_replace_image, the_new_picture_takes_the_old_size) {
  const auto out = TempPath("replaced.swf");
  std::string err;
  ASSERT_EQ(RunCommand(kCli + " replace-image " + Sample() + " 8 " + kLogo + " --no-compress -o " +
                           out.string(),
                       nullptr, &err),
            0)
      << err;
  // The replacement is scaled to the 48 x 48 of the bitmap it replaces.
  const auto logo = Bitmap(out, kLogoId);
  ASSERT_TRUE(logo);
  EXPECT_EQ(logo->width, 48);
  EXPECT_EQ(logo->height, 48);
  // 65544 is 8 in 16 bits; --noscale keeps the picture's 96 x 96.
  const auto big = TempPath("replaced-noscale.swf");
  // 65544 is 65536 + 8, so the id is cut to 16 bits and still names bitmap 8 rather than being
  // rejected.
  ASSERT_EQ(RunCommand(kCli + " replace-image " + Sample() + " 65544 " + kLogo +
                       " --noscale --no-compress -o " + big.string()),
            0);
  EXPECT_EQ(Bitmap(big, kLogoId)->width, 96);
}

TEST(Cli_replace_images, relative_paths_are_found_beside_the_list) {
  const auto folder = TempPath("lists");
  std::filesystem::create_directories(folder);
  std::filesystem::copy_file(kLogo, folder / "logo.png",
                             std::filesystem::copy_options::overwrite_existing);
  std::ofstream(folder / "list.txt") << "# not an id, so bitmap 0\n8, logo.png\n";
  const auto out = TempPath("listed.swf");
  std::string err;
  // Running from / means logo.png can only be found by resolving it against the folder of
  // list.txt; the list's first line gives no id, and the empty stderr shows it raises no warning.
  ASSERT_EQ(RunCommand("cd / && " + kCli + " replace-images " + Sample() + " " +
                           (folder / "list.txt").string() + " --no-compress -o " + out.string(),
                       nullptr, &err),
            0)
      << err;
  EXPECT_EQ(Bitmap(out, kLogoId)->width, 48);
  EXPECT_EQ(err, "");
}

TEST(Cli_replace_images, ids_the_movie_lacks_change_nothing_a_copy_keeps) {
  const auto list = TempPath("absent.txt");
  // Bitmap 999 is not in the sample, so the replaced movie must be byte for byte what a plain copy
  // with the same compression writes.
  std::ofstream(list) << "999," << kLogo << "\n";
  const auto replaced = TempPath("absent-replaced.swf");
  const auto copied = TempPath("absent-copied.swf");
  ASSERT_EQ(RunCommand(kCli + " replace-images " + Sample() + " " + list.string() +
                       " --no-compress -o " + replaced.string()),
            0);
  ASSERT_EQ(RunCommand(kCli + " copy --no-compress " + Sample() + " " + copied.string()), 0);
  EXPECT_EQ(testing_support::ReadFile(replaced), testing_support::ReadFile(copied));
}

TEST(Cli_replace_image, batch_mode_writes_each_movie_into_the_folder) {
  const std::string a = Sample("batch-a.swf"), b = Sample("batch-b.swf");
  const auto dir = TempPath("replaced-batch");
  std::string err;
  // With --out-dir each output keeps its input's file name inside the folder, and the run ends
  // with a summary on stderr counting the movies and the failures.
  ASSERT_EQ(RunCommand(kCli + " replace-image --out-dir " + dir.string() + " -j 2 " + a + " " + b +
                           " 8 " + kLogo + " --no-compress",
                       nullptr, &err),
            0)
      << err;
  EXPECT_NE(err.find("2 movies, 0 failed"), std::string::npos) << err;
  for (const char* name : {"batch-a.swf", "batch-b.swf"}) {
    EXPECT_EQ(Bitmap(dir / name, kLogoId)->width, 48) << name;
  }
  const auto list = TempPath("batch-list.txt");
  std::ofstream(list) << "8," << kLogo << "\n";
  // A second run into the now existing folder, without --no-compress, only has to succeed.
  ASSERT_EQ(RunCommand(kCli + " replace-images --out-dir " + dir.string() + " " + a + " " +
                       list.string()),
            0);
}

TEST(Cli_replace_image, usage_and_failures) {
  const std::string movie = Sample();
  const std::string out = TempPath("usage.swf").string();
  const auto bmp = TempPath("logo.bmp");
  // A BMP with only four bytes of rows, which the command cannot use as a picture.
  testing_support::WriteFile(bmp, testing_support::MakeBmp({.rows = Bytes(4)}));
  // Status 2 marks a usage error, 1 a movie that failed and 0 a run that finished; each message is
  // matched as a substring of stderr.
  const struct {
    std::string args;
    int status;
    std::string message;
  } cases[] = {
      {"replace-image " + movie + " eight " + kLogo + " -o " + out, 2, "ID must be a whole number"},
      {"replace-image " + movie + " 8 " + kLogo, 2, "-o/--output OUT is required"},
      {"replace-image " + movie + " " + movie + " 8 " + kLogo + " -o " + out, 2,
       "many movies need --out-dir"},
      {"replace-images " + movie + " /nonexistent/list.txt -o " + out, 1,
       "tallis: /nonexistent/list.txt: Invalid file. (list file /nonexistent/list.txt: cannot "
       "open the file: No such file or directory)"},
      {"replace-image /nonexistent/movie.swf 8 " + kLogo + " -o " + out, 1,
       "tallis: /nonexistent/movie.swf: Cannot open movie file."},
      // A picture that cannot be used keeps the bitmap, with a warning naming the movie.
      {"replace-image " + movie + " 8 " + bmp.string() + " -o " + out, 0,
       "tallis: " + movie + ": WARNING: bitmap 8 kept: " + bmp.string()},
      {"replace-image --banner-mask blue " + movie + " 8 " + kLogo + " -o " + out, 1,
       "--banner-mask: expected a number"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    std::string err;
    EXPECT_EQ(RunCommand(kCli + " " + c.args, nullptr, &err), c.status);
    EXPECT_NE(err.find(c.message), std::string::npos) << err;
  }
}

TEST(Cli_banner, copy_and_the_new_commands_lay_the_banner) {
  const auto banner = TempPath("cli-banner.bmp");
  testing_support::WriteFile(banner, testing_support::MakeBmp({.width = 2, .rows = Bytes(8)}));
  // The same options go to both commands so that each output can be compared with a plain copy.
  const std::string options = " --banner " + banner.string() +
                              " --banner-scale 2 --banner-mask 0x00FF00 --banner-alpha 200";
  const auto plain = TempPath("banner-none.swf");
  ASSERT_EQ(RunCommand(kCli + " copy --no-compress " + Sample() + " " + plain.string()), 0);
  const size_t records = RecordCount(plain);
  const auto copied = TempPath("banner-copy.swf");
  const auto replaced = TempPath("banner-replaced.swf");
  std::string err;
  ASSERT_EQ(RunCommand(kCli + " copy --no-compress" + options + " " + Sample() + " " +
                           copied.string(),
                       nullptr, &err),
            0)
      << err;
  ASSERT_EQ(RunCommand(kCli + " replace-image --no-compress" + options + " " + Sample() + " 8 " +
                       kLogo + " -o " + replaced.string()),
            0);
  // Both commands add the same three records for the banner, and replacing bitmap 8 adds or
  // removes none of its own.
  EXPECT_EQ(RecordCount(copied), records + 3);
  EXPECT_EQ(RecordCount(replaced), records + 3);
  // An unreadable banner fails the movie.
  EXPECT_EQ(RunCommand(kCli + " copy --banner /nonexistent.bmp " + Sample() + " " +
                           copied.string(),
                       nullptr, &err),
            1);
  // A banner that cannot be opened ends the movie with status 1, and the message names the banner
  // and the open that failed.
  EXPECT_NE(err.find("Out of memory. (banner /nonexistent.bmp: cannot open the file"),
            std::string::npos)
      << err;
}

}  // namespace
