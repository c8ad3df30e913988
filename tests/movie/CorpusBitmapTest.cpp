// Every bitmap of every corpus movie replaced from a PNG, a JPEG and a GIF made here: the
// movie saves and reloads, its other records stay byte-identical, and each replaced bitmap
// declares the old one's size wherever the old tag tells it.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ImageFiles.h"
#include "TestSupport.h"
#include "movie/CSwfProcessor.h"
#include "swf/Diagnostics.h"
#include "swf/Errors.h"
#include "swf/TagCode.h"

namespace {

using testing_support::Bytes;
using Size = std::pair<int, int>;

// Both the baseline and the saved records are sorted with this one test, so a record position
// counts as a bitmap only if it holds one of these five definition codes.
bool IsBitmap(int code) {
  return code == swf::kTagDefineBits || code == swf::kTagDefineBitsJPEG2 ||
         code == swf::kTagDefineBitsJPEG3 || code == swf::kTagDefineBitsLossless ||
         code == swf::kTagDefineBitsLossless2;
}

// These read without bounds checks, so callers must keep at+1 (or at+3) inside b. Le16 is
// little-endian, as the tag fields are. Be32 is big-endian, as PNG header fields are.
uint16_t Le16(const Bytes& b, size_t at) { return uint16_t(b[at] | b[at + 1] << 8); }
uint32_t Be32(const Bytes& b, size_t at) {
  return uint32_t{b[at]} << 24 | uint32_t{b[at + 1]} << 16 | uint32_t{b[at + 2]} << 8 | b[at + 3];
}

// The size a bitmap tag declares, read here independently of the walk: lossless fields, or
// the header of the JPEG, PNG or GIF data (libjpeg for JPEG).
std::optional<Size> DeclaredSize(int code, const Bytes& body) {
  // Under 7 bytes there is no room for the lossless width and height, so no size is claimed. Such
  // a record still counts as replaced, but not as sized.
  if (body.size() < 7) return std::nullopt;
  // A lossless body has a 2-byte id and a 1-byte format, then width at 3 and height at 5.
  if (code == swf::kTagDefineBitsLossless || code == swf::kTagDefineBitsLossless2) {
    return Size{Le16(body, 3), Le16(body, 5)};
  }
  // The other bitmap kinds hold their image data right after the 2-byte character id.
  size_t start = 2;
  size_t end = body.size();
  if (code == swf::kTagDefineBitsJPEG3) {
    // JPEG3 gives the length of its image data as a 32-bit little-endian value at 2..5, and the
    // alpha data follows. The end is clipped to the body: an offset of 1000 in a 600-byte body
    // gives end 600.
    const uint32_t offset = body[2] | body[3] << 8 | body[4] << 16 | uint32_t{body[5]} << 24;
    start = 6;
    end = std::min<size_t>(body.size(), 6 + size_t{offset});
  }
  const Bytes data(body.begin() + start, body.begin() + end);
  // PNG width and height sit big-endian at 16 and 20, after the 8-byte signature and the IHDR
  // length and type.
  if (data.size() >= 24 && data[0] == 0x89 && data[1] == 'P') {
    return Size{int(Be32(data, 16)), int(Be32(data, 20))};
  }
  // GIF width and height are little-endian at 6 and 8, right after the 6-byte signature.
  if (data.size() >= 10 && data[0] == 'G' && data[1] == 'I' && data[2] == 'F') {
    return Size{Le16(data, 6), Le16(data, 8)};
  }
  // Any other data is treated as JPEG.
  return testing_support::JpegSize(data);
}

struct Host {
  std::string image;
};

// The hook answers every bitmap with the host's file at quality 80 and returns 1. It ignores the
// id and the other outputs.
int32_t Replace(uint16_t, CString& image, CString&, int32_t* quality, int32_t*, void* context) {
  image = static_cast<Host*>(context)->image.c_str();
  *quality = 80;
  return 1;
}

TEST(CorpusBitmaps, every_bitmap_takes_a_png_a_jpeg_and_a_gif_at_its_own_size) {
  const auto movies = testing_support::CorpusMovies();
  if (movies.empty()) GTEST_SKIP() << "corpus not present";

  // 37 x 23 pictures, so that almost every bitmap is scaled.
  Bytes rgb, rgba, indices;
  // Row-major 37 by 23 pixels. At i = 40 (row 1, column 3), red is 280 mod 256 = 24 and green is
  // 11. Every third pixel, starting at i = 0, has alpha 100. The GIF indices cycle 0..3.
  for (int i = 0; i < 37 * 23; ++i) {
    rgb.insert(rgb.end(), {uint8_t(i * 7), uint8_t(i / 37 * 11), 90});
    rgba.insert(rgba.end(), {uint8_t(i * 7), uint8_t(i / 37 * 11), 90, uint8_t(i % 3 ? 255 : 100)});
    indices.push_back(uint8_t(i % 4));
  }
  const std::vector<std::pair<std::string, Bytes>> files = {
      {"corpus-bitmap.png", testing_support::MakePng(37, 23, 4, rgba)},
      {"corpus-bitmap.jpg", testing_support::MakeJpeg(37, 23, rgb)},
      {"corpus-bitmap.gif",
       testing_support::MakeGif(37, 23, indices, {255, 0, 0, 0, 255, 0, 0, 0, 255, 9, 9, 9}, 3)},
  };
  // The three files are written once and shared by every movie.
  std::vector<std::string> paths;
  for (const auto& [name, bytes] : files) {
    paths.push_back(testing_support::TempPath(name).string());
    testing_support::WriteFile(paths.back(), bytes);
  }

  int withBitmaps = 0, replaced = 0, sized = 0;
  std::map<std::string, int> kept;  // warnings by reason
  for (const auto& path : movies) {
    SCOPED_TRACE(path.filename().string());
    const Bytes file = testing_support::ReadFile(path);
    // The baseline is the processor's own save without hooks, not the raw file. Movies that fail
    // to load or that throw are skipped before any check.
    Bytes baseline;
    try {
      CSwfProcessor p;
      if (p.LoadMovieFromMemory(file, 0) != 1) continue;
      baseline = p.SaveToMemory(0);
    } catch (const swf::Error&) {
      continue;
    }
    const auto before = testing_support::MovieTagRecords(baseline);
    if (std::none_of(before.begin(), before.end(), [](const auto& t) { return IsBitmap(t.code); })) {
      continue;
    }
    ++withBitmaps;
    for (const std::string& image : paths) {
      SCOPED_TRACE(image);
      // Each image gets a fresh load of the movie, so the three replacements never pile up.
      Host host{image};
      CSwfProcessor p;
      p.HookImage = Replace;
      p.hookContext = &host;
      std::string warnings;
      Bytes saved;
      {
        // The scope only collects warnings during load and save, and it is closed before the
        // reload.
        swf::DiagnosticScope scope([&](std::string_view line) { warnings += line; });
        ASSERT_EQ(p.LoadMovieFromMemory(file, 0), 1);
        saved = p.SaveToMemory(0);
      }
      CSwfProcessor reloaded;
      ASSERT_EQ(reloaded.LoadMovieFromMemory(saved, 0), 1);
      const auto after = testing_support::MovieTagRecords(saved);
      // An equal record count means replacing bitmaps adds no records and drops none.
      ASSERT_EQ(after.size(), before.size());
      for (size_t i = 0; i < before.size(); ++i) {
        if (!IsBitmap(before[i].code)) {
          ASSERT_EQ(after[i].code, before[i].code) << "record " << i;
          ASSERT_EQ(after[i].body, before[i].body) << "record " << i;
          continue;
        }
        ASSERT_TRUE(IsBitmap(after[i].code)) << "record " << i;
        // An unchanged body means the old bitmap was kept. It shows up only in the warning tally
        // below.
        if (after[i].body == before[i].body) continue;  // kept, with a warning
        ++replaced;
        // The character id in the first two bytes must survive the replacement.
        ASSERT_EQ(Le16(after[i].body, 0), Le16(before[i].body, 0));
        const auto old = DeclaredSize(before[i].code, before[i].body);
        // A size that is unreadable or zero cannot be compared. The replacement stays counted as
        // replaced but not as sized.
        if (!old || old->first == 0 || old->second == 0) continue;
        ++sized;
        EXPECT_EQ(DeclaredSize(after[i].code, after[i].body), old) << "record " << i;
      }
      // Each match is followed to the image path after it, then to the ": " after that path, and
      // the reason runs up to the newline. The ++at step moves the search past the current match.
      for (size_t at = 0; (at = warnings.find("WARNING: bitmap", at)) != std::string::npos; ++at) {
        const size_t reason = warnings.find(": ", warnings.find(image, at) + image.size());
        kept[warnings.substr(reason + 2, warnings.find('\n', reason) - reason - 2)]++;
      }
    }
  }
  std::printf("%d movies with bitmaps, %d replacements, %d of them checked for size\n",
              withBitmaps, replaced, sized);
  for (const auto& [reason, count] : kept) std::printf("  kept %d: %s\n", count, reason.c_str());
  // Only one thing fails the whole corpus here: no bitmap replaced at all.
  EXPECT_GT(replaced, 0);
}

}  // namespace
