// Frame labels, background colours and text-renderer settings, each family driven by one
// {version, value, bytes} table: the reading test loads the bytes through the tag walk and
// finds the value (and the record kept as it was), the writing test saves the value and
// finds the bytes.
//
// A record header is spelled as its two bytes in binary: the first holds the code's two low
// bits and the 6-bit length, the second the code's eight high bits.
#include "swf/SimpleTags.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "movie/CSwfProcessor.h"
#include "swf/TagHeader.h"

namespace {

using testing_support::Bytes;
using testing_support::Cat;
using testing_support::TagRecord;

Bytes Saved(swf::TagBase& tag) {
  swf::Data d;
  EXPECT_EQ(tag.Save(d), 0);
  const auto b = d.Bytes();
  return {b.begin(), b.end()};
}

// A movie of `version` whose one frame holds `record`.
Bytes MovieWith(const Bytes& record, uint8_t version) {
  return testing_support::PlainMovie(
      Cat({record, TagRecord(swf::kTagShowFrame, {}), TagRecord(swf::kTagEnd, {})}), version);
}

bool Holds(const Bytes& movie, const Bytes& record) {
  return std::search(movie.begin(), movie.end(), record.begin(), record.end()) != movie.end();
}

// ---- FrameLabel ----

struct FrameLabelCase {
  uint8_t version;
  std::string label;  // "#" first for a named anchor
  Bytes bytes;
};

std::vector<FrameLabelCase> FrameLabelCases() {
  return {
      {3, "start",
       {0b11'000110, 0b00001010,  // FrameLabel (43), 6 bytes
        's', 't', 'a', 'r', 't', 0}},
      {6, "#anchor",
       {0b11'001000, 0b00001010,  // FrameLabel, 8 bytes
        'a', 'n', 'c', 'h', 'o', 'r', 0,
        0b0000'0001}},  // named anchor
      {6, "\xC3\xA9t\xC3\xA9",
       {0b11'000110, 0b00001010,  // FrameLabel, 6 bytes
        0xC3, 0xA9, 't', 0xC3, 0xA9, 0}},  // UTF-8 from version 6 on
      {3, std::string(62, 'a'),
       Cat({{0b11'111111, 0b00001010,  // FrameLabel, long form
             63, 0, 0, 0},             // 63 bytes
            Bytes(62, 'a'), {0}})},
  };
}

TEST(TagFrameLabel_table, reading_offers_the_label_and_keeps_the_record) {
  for (const auto& c : FrameLabelCases()) {
    SCOPED_TRACE(c.label);
    CSwfProcessor p;
    std::vector<std::string> offered;
    p.hookContext = &offered;
    p.HookFrameLabel = [](CString& label, void* context) -> int32_t {
      static_cast<std::vector<std::string>*>(context)->push_back(label.str());
      return 0;
    };
    ASSERT_EQ(p.LoadMovieFromMemory(MovieWith(c.bytes, c.version), 0), 1);
    EXPECT_EQ(offered, std::vector<std::string>{c.label});
    EXPECT_TRUE(Holds(p.SaveToMemory(0), c.bytes));
  }
}

TEST(TagFrameLabel_table, writing_saves_the_bytes) {
  for (const auto& c : FrameLabelCases()) {
    SCOPED_TRACE(c.label);
    swf::TagHeader header;
    auto* label = new swf::TagFrameLabel(&header, c.label.c_str());
    ASSERT_EQ(header.PrepareSave(), 0);
    EXPECT_LE(header.MinimumVersion(), c.version);
    EXPECT_EQ(Saved(*label), c.bytes);
  }
}

// ---- SetBackgroundColor ----

struct BackgroundCase {
  uint8_t version;
  uint32_t rgb;  // 0xRRGGBB
  Bytes bytes;
};

const BackgroundCase kBackgrounds[] = {
    {1, 0x112233,
     {0b01'000011, 0b00000010,  // SetBackgroundColor (9), 3 bytes
      0x11, 0x22, 0x33}},       // red, green, blue
    {10, 0xFFFFFF, {0b01'000011, 0b00000010, 0xFF, 0xFF, 0xFF}},
    {4, 0x000000, {0b01'000011, 0b00000010, 0x00, 0x00, 0x00}},
};

TEST(TagSetBackgroundColor_table, reading_offers_the_opaque_colour_and_keeps_the_record) {
  for (const auto& c : kBackgrounds) {
    SCOPED_TRACE(c.rgb);
    CSwfProcessor p;
    std::vector<uint32_t> offered;
    p.hookContext = &offered;
    p.HookBackgroundColor = [](uint32_t* color, void* context) -> int32_t {
      static_cast<std::vector<uint32_t>*>(context)->push_back(*color);
      return 0;
    };
    ASSERT_EQ(p.LoadMovieFromMemory(MovieWith(c.bytes, c.version), 0), 1);
    EXPECT_EQ(offered, std::vector<uint32_t>{0xFF000000u | c.rgb});
    EXPECT_TRUE(Holds(p.SaveToMemory(0), c.bytes));
  }
}

TEST(TagSetBackgroundColor_table, writing_saves_the_bytes) {
  for (const auto& c : kBackgrounds) {
    SCOPED_TRACE(c.rgb);
    swf::TagHeader header;
    auto* background = new swf::TagSetBackgroundColor(&header);
    background->SetColor(static_cast<uint8_t>(c.rgb >> 16), static_cast<uint8_t>(c.rgb >> 8),
                         static_cast<uint8_t>(c.rgb));
    ASSERT_EQ(header.PrepareSave(), 0);
    EXPECT_LE(header.MinimumVersion(), c.version);
    EXPECT_EQ(Saved(*background), c.bytes);
  }
}

// ---- CSMTextSettings ----

struct CSMValue {
  uint16_t textId;
  uint8_t flags;
  uint32_t thickness;  // bit patterns of the file's floats
  uint32_t sharpness;
  bool operator==(const CSMValue&) const = default;
};

struct CSMCase {
  uint8_t version;
  CSMValue value;
  Bytes bytes;
};

const CSMCase kCSMSettings[] = {
    {8, {7, 0b01'010'000, 0x3F800000, 0x40000000},
     {0b10'001100, 0b00010010,  // CSMTextSettings (74), 12 bytes
      7, 0,                     // text id
      0b01'010'000,             // advanced renderer, subpixel grid fit, reserved
      0x00, 0x00, 0x80, 0x3F,   // thickness 1.0
      0x00, 0x00, 0x00, 0x40,   // sharpness 2.0
      0}},                      // reserved
    {8, {0xFFFF, 0b00'001'000, 0x00000000, 0xC1200000},
     {0b10'001100, 0b00010010, 0xFF, 0xFF,
      0b00'001'000,            // normal renderer, pixel grid fit
      0x00, 0x00, 0x00, 0x00,  // thickness 0.0
      0x00, 0x00, 0x20, 0xC1,  // sharpness -10.0
      0}},
    {10, {2, 0b11'001'000, 0x3F000000, 0x00000000},
     {0b10'001100, 0b00010010, 2, 0, 0b11'001'000, 0x00, 0x00, 0x00, 0x3F, 0x00, 0x00, 0x00,
      0x00, 0}},
};

TEST(TagCSMTextSettings_table, reading_builds_the_settings_and_keeps_the_record) {
  for (const auto& c : kCSMSettings) {
    SCOPED_TRACE(c.value.textId);
    CSwfProcessor p;
    ASSERT_EQ(p.LoadMovieFromMemory(MovieWith(c.bytes, c.version), 0), 1);
    const swf::TagBase* found = p.Model().Children();
    while (found && !found->IsA("CSMTextSettings")) found = found->Next();
    ASSERT_NE(found, nullptr);
    const auto& settings = static_cast<const swf::TagCSMTextSettings&>(*found);
    EXPECT_EQ((CSMValue{settings.textId, settings.flags, settings.thickness, settings.sharpness}),
              c.value);
    EXPECT_TRUE(Holds(p.SaveToMemory(0), c.bytes));
  }
}

TEST(TagCSMTextSettings_table, writing_saves_the_bytes) {
  for (const auto& c : kCSMSettings) {
    SCOPED_TRACE(c.value.textId);
    swf::TagHeader header;
    auto* settings = new swf::TagCSMTextSettings(&header, c.value.textId, c.value.flags,
                                                 c.value.thickness, c.value.sharpness);
    ASSERT_EQ(header.PrepareSave(), 0);
    EXPECT_LE(header.MinimumVersion(), c.version);
    EXPECT_EQ(Saved(*settings), c.bytes);
  }
}

}  // namespace
