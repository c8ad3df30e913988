#include "swf/TagSprite.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "swf/SimpleTags.h"
#include "swf/TagHeader.h"
#include "swf/TagPlace.h"
#include "swf/TagUnknown.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Written(swf::Data& d) {
  const auto b = d.Bytes();
  return {b.begin(), b.end()};
}

// Children by letter: S show frame, E end, P a placement (6 bytes: 06 01 02 00 01 00 02 00).
void AddChildren(swf::TagBase* sprite, const std::string& kinds) {
  for (char k : kinds) {
    if (k == 'S') new swf::TagShowFrame(sprite);
    if (k == 'E') new swf::TagEnd(sprite);
    if (k == 'P') {
      auto* place = new swf::TagPlace(sprite);
      place->SetDepth(1);
      place->SetCharacterId(2);
    }
  }
}

struct SpriteCase {
  const char* children;
  uint16_t frames;
  Bytes tail;  // what the sprite writes after its children's records
  // Read from a movie without an End tag; appended to since.
  bool readWithoutEnd = false;
  bool appended = false;
};

class TagSprite_save : public testing::TestWithParam<SpriteCase> {};

TEST_P(TagSprite_save, counts_frames_and_closes_the_timeline) {
  swf::TagHeader header;
  auto* sprite = new swf::TagSprite(&header);
  sprite->SetId(0x0203);
  AddChildren(sprite, GetParam().children);
  sprite->SetReadWithoutEnd(GetParam().readWithoutEnd);
  if (GetParam().appended) sprite->MarkAppended();

  swf::Data children;
  for (swf::TagBase* t = sprite->Children(); t; t = t->Next()) ASSERT_EQ(t->Save(children), 0);
  Bytes body = {0x03, 0x02, static_cast<uint8_t>(GetParam().frames),
                static_cast<uint8_t>(GetParam().frames >> 8)};
  const Bytes childBytes = Written(children);
  body.insert(body.end(), childBytes.begin(), childBytes.end());
  body.insert(body.end(), GetParam().tail.begin(), GetParam().tail.end());
  Bytes expected = {static_cast<uint8_t>(swf::kTagDefineSprite << 6 | body.size()),
                    swf::kTagDefineSprite >> 2};
  expected.insert(expected.end(), body.begin(), body.end());

  for (int round = 0; round < 2; ++round) {  // a second save counts afresh
    swf::Data d;
    ASSERT_EQ(sprite->Save(d), 0);
    EXPECT_EQ(Written(d), expected) << "save " << round + 1;
    EXPECT_EQ(sprite->FrameCount(), GetParam().frames);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TagSprite_save,
    testing::Values(
        // show frame last: only the End is supplied
        SpriteCase{"PS", 1, {0x00, 0x00}},
        // a placement last: a ShowFrame and an End are supplied and counted
        SpriteCase{"P", 1, {0x40, 0x00, 0x00, 0x00}},
        SpriteCase{"SP", 2, {0x40, 0x00, 0x00, 0x00}},
        SpriteCase{"SPSPS", 3, {0x00, 0x00}},
        // an End last: nothing is added
        SpriteCase{"PSE", 1, {}},
        SpriteCase{"S", 1, {0x00, 0x00}},
        // read without an End: written back as read
        SpriteCase{"PS", 1, {}, true},
        SpriteCase{"P", 0, {}, true},
        SpriteCase{"SP", 1, {}, true},
        SpriteCase{"PSE", 1, {}, true},
        // appended to since: closed like a built one
        SpriteCase{"SP", 2, {0x40, 0x00, 0x00, 0x00}, true, true},
        SpriteCase{"PS", 1, {0x00, 0x00}, true, true}),
    [](const auto& info) {
      return std::string(info.param.children) + (info.param.readWithoutEnd ? "_read_open" : "") +
             (info.param.appended ? "_appended" : "");
    });

TEST(TagSprite_save, failing_child_writes_nothing) {
  swf::TagHeader header;
  auto* sprite = new swf::TagSprite(&header);
  AddChildren(sprite, "PS");
  new swf::TagPlace(sprite);  // depth never set
  swf::Data d;
  EXPECT_EQ(sprite->Save(d), -1);
  EXPECT_EQ(d.BitPosition(), 0u);
}

TEST(TagSprite_save, empty_sprite_is_written_with_its_end) {
  swf::TagHeader header;
  auto* sprite = new swf::TagSprite(&header);
  sprite->SetId(9);
  swf::Data d;
  ASSERT_EQ(sprite->Save(d), 0);
  EXPECT_EQ(Written(d), (Bytes{0xC6, 0x09, 9, 0, 0, 0, 0, 0}));
}

TEST(TagSprite_save, empty_sprite_read_without_end_stays_empty) {
  swf::TagHeader header;
  auto* sprite = new swf::TagSprite(&header);
  sprite->SetId(9);
  sprite->SetReadWithoutEnd(true);
  swf::Data d;
  ASSERT_EQ(sprite->Save(d), 0);
  EXPECT_EQ(Written(d), (Bytes{0xC4, 0x09, 9, 0, 0, 0}));
  sprite->MarkAppended();
  swf::Data closed;
  ASSERT_EQ(sprite->Save(closed), 0);
  EXPECT_EQ(Written(closed), (Bytes{0xC6, 0x09, 9, 0, 0, 0, 0, 0}));
}

// The declared count stands while the sprite is saved with the ShowFrames it was read with.
TEST(TagSprite_save, declared_frame_count_follows_the_frames_saved) {
  struct Case {
    const char* children;
    bool readWithoutEnd;
    uint16_t written;
  };
  const Case cases[] = {
      {"SSSSSSE", false, 95},  // as read
      {"SSSSSS", true, 95},    // as read, without End
      {"SSSSSSSE", false, 7},  // a frame more
      {"SSSSSE", false, 5},    // a frame less
      {"SSSSSSP", false, 7},   // a built closing frame is a frame more
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.children);
    swf::TagHeader header;
    auto* sprite = new swf::TagSprite(&header);
    AddChildren(sprite, c.children);
    sprite->SetReadWithoutEnd(c.readWithoutEnd);
    sprite->KeepFrameCount(95, 6);
    swf::Data d;
    ASSERT_EQ(sprite->Save(d), 0);
    const Bytes bytes = Written(d);
    const size_t countAt = bytes[0] == 0xFF ? 8 : 4;  // after the id, past a long header
    EXPECT_EQ(bytes[countAt] | bytes[countAt + 1] << 8, c.written);
  }
}

TEST(TagSprite_save, kept_frame_count_and_long_header_as_read) {
  swf::TagHeader header;
  auto* sprite = new swf::TagSprite(&header);
  sprite->SetId(3);
  AddChildren(sprite, "PE");  // a last frame without ShowFrame: players still count it
  sprite->KeepFrameCount(1, 0);
  sprite->SetLongHeader(true);
  swf::Data d;
  ASSERT_EQ(sprite->Save(d), 0);
  const Bytes bytes = Written(d);
  EXPECT_EQ(bytes[0] | bytes[1] << 8, swf::kTagDefineSprite << 6 | 63);
  EXPECT_EQ(bytes[2], bytes.size() - 6);
  EXPECT_EQ(bytes[6 + 2], 1);  // declared count, not the recount of 0
}

TEST(TagSprite_save, long_body_uses_long_header) {
  swf::TagHeader header;
  auto* sprite = new swf::TagSprite(&header);
  AddChildren(sprite, std::string(30, 'S'));  // 4 + 60 + 2 bytes
  swf::Data d;
  ASSERT_EQ(sprite->Save(d), 0);
  const Bytes bytes = Written(d);
  ASSERT_EQ(bytes.size(), 6u + 66u);
  EXPECT_EQ(bytes[0] | bytes[1] << 8, swf::kTagDefineSprite << 6 | 63);
  EXPECT_EQ(bytes[2], 66);
  EXPECT_EQ(bytes[8] | bytes[9] << 8, 30);  // frame count
}

TEST(TagSprite_prepare, raises_version_3_and_runs_children) {
  swf::TagHeader header;
  auto* sprite = new swf::TagSprite(&header);
  new swf::TagFrameLabel(sprite, "#anchor");
  EXPECT_EQ(header.PrepareSave(), 0);
  EXPECT_EQ(header.MinimumVersion(), 6);

  swf::TagHeader plain;
  new swf::TagSprite(&plain);
  EXPECT_EQ(plain.PrepareSave(), 0);
  EXPECT_EQ(plain.MinimumVersion(), 3);
}

TEST(TagSprite_tree, frame_numbers_count_show_frames_in_the_sprite) {
  swf::TagHeader header;
  auto* sprite = new swf::TagSprite(&header);
  AddChildren(sprite, "SP");
  auto* third = new swf::TagEnd(sprite);
  EXPECT_EQ(third->FrameNumber(), 1);
  EXPECT_EQ(sprite->Id(), 1);  // first id drawn from the header
}

}  // namespace
