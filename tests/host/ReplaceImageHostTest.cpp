// ReplaceImage, ReplaceImage2 and the banner properties as a host calls them.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "ImageFiles.h"
#include "TestSupport.h"
#include "host/CTallis.h"
#include "platform/ComPtr.h"

namespace {

using platform::BStr;
using platform::ComPtr;
using platform::Variant;
using testing_support::Bytes;
using testing_support::Cat;
using testing_support::TagRecord;
using testing_support::U16;
using testing_support::U8;

ComPtr<ITallis> NewTallis() {
  ComPtr<ITallis> tallis;
  EXPECT_EQ(CreateTallis(tallis.Put()), S_OK);
  return tallis;
}

// Widens byte by byte, which is correct only for ASCII paths such as the temporary ones used here.
BStr Path(const std::string& s) { return BStr(std::u16string(s.begin(), s.end()).c_str()); }

// GetErrorInfo hands over and clears the thread's error object, so this reads the latest failing
// call's error once; empty when there is none.
std::u16string ErrorDescription() {
  ComPtr<IErrorInfo> info;
  BStr text;
  if (GetErrorInfo(0, info.Put()) == S_OK) info->GetDescription(text.Put());
  return std::u16string(text.View());
}

std::string Write(const std::string& name, const Bytes& bytes) {
  const auto path = testing_support::TempPath(name);
  testing_support::WriteFile(path, bytes);
  return path.string();
}

// A DefineBitsLossless record for the given id and size with a fixed 8-byte payload: 2 + 1 + 2 + 2
// + 8 = 15 body bytes, the size Replaced treats as not rebuilt.
Bytes Lossless(uint16_t id, uint16_t width, uint16_t height) {
  return TagRecord(swf::kTagDefineBitsLossless,
                   Cat({U16(id), U8(5), U16(width), U16(height),
                        Bytes{0x78, 0x9C, 0x03, 0x00, 0, 0, 0, 1}}));
}

// Bitmaps 1 (10 x 6) and 2 (4 x 4), one frame.
std::string TwoBitmaps() {
  return Write("host-bitmaps.swf",
               testing_support::PlainMovie(Cat({Lossless(1, 10, 6), Lossless(2, 4, 4),
                                                TagRecord(swf::kTagShowFrame, {}),
                                                TagRecord(swf::kTagEnd, {})})));
}

std::string Png() {
  // A 3 x 3 picture whose 27 channel bytes are all 200, so a rebuilt pixel reads 0xFFC8C8C8: 200
  // is 0xC8, with full alpha.
  return Write("host-3x3.png", testing_support::MakePng(3, 3, 3, Bytes(27, 200)));
}

// The saved movie's records (plain).
std::vector<testing_support::SplitTag> Saved(ITallis* tallis) {
  Variant saved;
  EXPECT_EQ(tallis->save2(VARIANT_FALSE, saved.Ptr()), S_OK);
  // A one-dimensional byte array whose element count is the saved movie's length.
  SAFEARRAY* array = saved.Get().parray;
  void* data = nullptr;
  EXPECT_EQ(SafeArrayAccessData(array, &data), S_OK);
  const Bytes bytes(static_cast<uint8_t*>(data),
                    static_cast<uint8_t*>(data) + array->rgsabound[0].cElements);
  SafeArrayUnaccessData(array);
  return testing_support::MovieTagRecords(bytes);
}

// Whether the record was rebuilt from the picture (the movie's own bodies are 15 bytes).
bool Replaced(const testing_support::SplitTag& tag, int width, int height) {
  const auto decoded = testing_support::DecodeBitmapTag(tag.code, tag.body);
  return tag.body.size() != 15 && decoded && decoded->width == width && decoded->height == height &&
         decoded->pixels.at(0) == 0xFFC8C8C8;
}

TEST(CTallis_replace_image, only_the_low_16_bits_of_the_id_count) {
  const auto tallis = NewTallis();
  const BStr movie = Path(TwoBitmaps()), png = Path(Png());
  // 65537 keeps its low 16 bits, 1, so bitmap 1 is rebuilt at its old 10 x 6 and bitmap 2 stays;
  // the four records are both bitmaps, ShowFrame and End.
  ASSERT_EQ(tallis->ReplaceImage(movie.Get(), 65537, png.Get(), 0), S_OK);
  const auto tags = Saved(tallis.Get());
  ASSERT_EQ(tags.size(), 4u);
  EXPECT_TRUE(Replaced(tags[0], 10, 6));  // scaled to the old size
  EXPECT_FALSE(Replaced(tags[1], 4, 4));
  LONG frames = 0;
  tallis->get_frameCount(&frames);
  EXPECT_EQ(frames, 1);

  // With noscale the picture keeps its size.
  ASSERT_EQ(tallis->ReplaceImage(movie.Get(), 2, png.Get(), 1), S_OK);
  // ReplaceImage loads the movie again, so bitmap 1 is back to its own bytes while bitmap 2 holds
  // the picture at 3 x 3.
  const auto kept = Saved(tallis.Get());
  EXPECT_FALSE(Replaced(kept[0], 10, 6));
  EXPECT_TRUE(Replaced(kept[1], 3, 3));
}

TEST(CTallis_replace_image, a_list_names_the_bitmaps) {
  const auto tallis = NewTallis();
  const std::string png = Png();
  const auto list = testing_support::TempPath("host-list.txt");
  // Id 2 gets the picture; id 1's first line has no path, so its later line with one is ignored.
  std::ofstream(list) << "2;" << png << "\n1\n1," << png;
  const BStr movie = Path(TwoBitmaps()), listPath = Path(list.string());
  ASSERT_EQ(tallis->ReplaceImage2(movie.Get(), listPath.Get(), 0), S_OK);
  const auto tags = Saved(tallis.Get());
  ASSERT_EQ(tags.size(), 4u);
  EXPECT_FALSE(Replaced(tags[0], 10, 6));  // its first line has no path
  EXPECT_TRUE(Replaced(tags[1], 4, 4));
}

TEST(CTallis_replace_image, a_list_that_cannot_be_opened_is_an_invalid_file) {
  const auto tallis = NewTallis();
  ASSERT_EQ(tallis->load(Path(TwoBitmaps()).Get()), S_OK);
  const BStr movie = Path(TwoBitmaps()), list(u"/nonexistent/list.txt");
  EXPECT_EQ(tallis->ReplaceImage2(movie.Get(), list.Get(), 0), DISP_E_EXCEPTION);
  // The COM error carries only the short message; TallisErrorDetail gives the detail naming the
  // list path.
  EXPECT_EQ(ErrorDescription(), u"Invalid file.");
  EXPECT_NE(std::string(TallisErrorDetail()).find("/nonexistent/list.txt"), std::string::npos);
  // The old movie is gone; the new one read nothing.
  LONG x = 0;
  tallis->get__x(&x);
  EXPECT_EQ(x, -1);
}

TEST(CTallis_banner, a_banner_set_after_load_comes_with_the_next_load) {
  const auto tallis = NewTallis();
  const BStr movie = Path(TwoBitmaps());
  const BStr banner = Path(Write("host-banner.bmp", testing_support::MakeBmp({.rows = Bytes(4)})));
  ASSERT_EQ(tallis->load(movie.Get()), S_OK);
  // Setting the banner leaves the loaded movie alone, still four records; the next load adds
  // three, with a PlaceObject third.
  ASSERT_EQ(tallis->put_Banner(banner.Get()), S_OK);
  EXPECT_EQ(Saved(tallis.Get()).size(), 4u);
  ASSERT_EQ(tallis->load(movie.Get()), S_OK);
  const auto tags = Saved(tallis.Get());
  ASSERT_EQ(tags.size(), 7u);
  EXPECT_EQ(tags[2].code, swf::kTagPlaceObject);
  // The replacement walk lays it too.
  const BStr png = Path(Png());
  ASSERT_EQ(tallis->ReplaceImage(movie.Get(), 1, png.Get(), 0), S_OK);
  EXPECT_EQ(Saved(tallis.Get()).size(), 7u);
}

TEST(CTallis_banner, an_unreadable_banner_fails_the_load_with_out_of_memory) {
  const auto tallis = NewTallis();
  const BStr banner(u"/nonexistent/banner.bmp");
  // put_Banner only stores the path. The load reads it and fails as out of memory with a detail
  // naming the banner; ReplaceImage, which loads too, fails the same way.
  ASSERT_EQ(tallis->put_Banner(banner.Get()), S_OK);
  const BStr movie = Path(TwoBitmaps()), png = Path(Png());
  EXPECT_EQ(tallis->load(movie.Get()), DISP_E_EXCEPTION);
  EXPECT_EQ(ErrorDescription(), u"Out of memory.");
  EXPECT_NE(std::string(TallisErrorDetail()).find("banner /nonexistent/banner.bmp"),
            std::string::npos);
  EXPECT_EQ(tallis->ReplaceImage(movie.Get(), 1, png.Get(), 0), DISP_E_EXCEPTION);
  EXPECT_EQ(ErrorDescription(), u"Out of memory.");
}

}  // namespace
