// The list file of ReplaceImage2 and the two replacement hooks.
#include "host/ImageReplacement.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>

#include "TestSupport.h"
#include "swf/Errors.h"

namespace {

using Entries = std::map<uint16_t, std::optional<std::string>>;

// Binary mode, so CR and LF bytes reach the reader exactly as given; every case reuses the same
// file name.
std::string Write(const std::string& name, const std::string& text) {
  const auto path = testing_support::TempPath(name);
  std::ofstream(path, std::ios::binary) << text;
  return path.string();
}

TEST(ImageList_read, lines_ids_and_paths) {
  // With lines cut at 4096 characters, "6," plus 5000 path characters keeps 2 + 4094 = 4096, so
  // the path read is its first 4094 characters.
  const std::string longPath(5000, 'p');
  const struct {
    const char* name;
    std::string text;
    Entries entries;
  } cases[] = {
      {"comma then semicolon: the first line of an id counts", "12,a.jpg\n12;b.png\n",
       {{12, "a.jpg"}}},
      {"an id alone keeps its bitmap, whatever follows", "7\n7,c.gif\n", {{7, std::nullopt}}},
      {"leading tabs and several blanks", "\t\t5    x.png\n", {{5, "x.png"}}},
      {"no line end after the last line", "3,last.png", {{3, "last.png"}}},
      {"CR LF, CR alone, empty and delimiter-only lines", "1,a.png\r\n\r\n ,;\t\r2,b.png\r",
       {{1, "a.png"}, {2, "b.png"}}},
      {"a third token is ignored", "4,a.png,b.png\n", {{4, "a.png"}}},
      // The id's low 16 bits, read like atoi: a sign, digits up to the first other character.
      {"65537 is 1", "65537,a.png\n", {{1, "a.png"}}},
      {"-1 is 65535", "-1,a.png\n", {{65535, "a.png"}}},
      {"+9 is 9", "+9,a.png\n", {{9, "a.png"}}},
      {"digits then letters", "15px,a.png\n", {{15, "a.png"}}},
      {"no digits is 0", "logo,a.png\n", {{0, "a.png"}}},
      // Only the first 4096 characters of a line count.
      {"a long line is cut", "6," + longPath + "\n", {{6, longPath.substr(0, 4094)}}},
      {"an empty file", "", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case rewrites the file and reads it anew, so no entries carry over from the case
    // before.
    const ImageList list = ReadImageList(Write("list.txt", c.text).c_str());
    EXPECT_EQ(list.entries, c.entries);
  }
}

// Every way of failing to read ends in the same invalid-file error, whose detail names the path
// and the cause: a folder opens but cannot be read, and /dev/zero never ends.
TEST(ImageList_read, a_list_that_cannot_be_read_is_an_invalid_file) {
  const struct {
    const char* name;
    std::string path;
    const char* detail;
  } cases[] = {
      {"missing", "/nonexistent/list.txt", "cannot open the file: No such file or directory"},
      {"a folder", testing_support::TempPath("").string(), "cannot read the file"},
      // A device that never ends is cut off instead of read forever.
      {"endless", "/dev/zero", "longer than"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      ReadImageList(c.path.c_str());
      ADD_FAILURE() << "read";
    } catch (const swf::Error& e) {
      EXPECT_EQ(e.Code(), swf::kErrInvalidFile);
      EXPECT_STREQ(e.what(), "Invalid file.");
      EXPECT_NE(e.Detail().find(c.path), std::string::npos) << e.Detail();
      EXPECT_NE(e.Detail().find(c.detail), std::string::npos) << e.Detail();
    }
  }
}

// Both hooks answer 1 and set the image only for their ids; noscale is 1 exactly when a hook
// answers, since both sources hold noscale 1.
TEST(ImageList_hooks, the_hooks_answer_for_their_ids_only) {
  ImageReplacement one;
  one.image = "one.png";
  one.id = 12;
  one.noscale = 1;
  ImageList list;
  list.noscale = 1;
  // Id 7 is listed without a path, so its bitmap is kept and the hook answers 0, as for an id not
  // listed at all.
  list.entries = {{12, "listed.png"}, {7, std::nullopt}};
  const struct {
    const char* name;
    bool listed;
    uint16_t id;
    int32_t result;
    const char* image;
  } cases[] = {
      {"one: its id", false, 12, 1, "one.png"},
      {"one: another id", false, 13, 0, ""},
      {"list: a listed path", true, 12, 1, "listed.png"},
      {"list: listed without a path", true, 7, 0, ""},
      {"list: not listed", true, 8, 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Fresh outputs per case, so an empty image shows the hook wrote nothing.
    CString image, mask;
    int32_t quality = 0, noscale = 0;
    const int32_t result =
        c.listed ? ReplaceListedImagesHook(c.id, image, mask, &quality, &noscale, &list)
                 : ReplaceOneImageHook(c.id, image, mask, &quality, &noscale, &one);
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(image.str(), c.image);
    EXPECT_EQ(noscale, c.result);
    // The mask and quality stay as the walk gave them.
    EXPECT_TRUE(mask.empty());
    EXPECT_EQ(quality, 0);
  }
}

}  // namespace
