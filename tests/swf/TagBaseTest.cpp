/*
 * Exercises swf::TagBase and its simplest subclasses: the record header encoding in
 * WriteTagHeader, and the sibling list that a tag joins when built with a parent. It covers
 * unlinking on delete, recursive deletion of children, moving tags with Detach, ReplaceWith and
 * InsertBefore, frame numbering, label search, and ids handed out by the header's counter. The
 * later tests check the exact bytes that Save writes for background colours, CSM text settings,
 * end, show frame, frame labels, unknown tags and raw chunks.
 */
#include "swf/TagBase.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "swf/SimpleTags.h"
#include "swf/TagHeader.h"
#include "swf/TagUnknown.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Expects Save to return 0, then copies the written bytes out for comparison.
Bytes Saved(swf::TagBase& tag) {
  swf::Data d;
  EXPECT_EQ(tag.Save(d), 0);
  const auto b = d.Bytes();
  return {b.begin(), b.end()};
}

// Lists the direct children's names in the order Children and Next walk them.
std::vector<std::string> Names(swf::TagBase& parent) {
  std::vector<std::string> names;
  for (auto* t = parent.Children(); t; t = t->Next()) names.emplace_back(t->Name());
  return names;
}

// A tag that records its own deletion.
struct Probe : swf::TagBase {
  // Passing a parent appends the probe to that parent's children. The destructor counts each
  // deletion so the tests can detect double or missing deletes.
  Probe(swf::TagBase* parent, int* deaths) : TagBase("probe", parent), deaths(deaths) {}
  ~Probe() override { ++*deaths; }
  int Save(swf::Data&) override { return 0; }
  int* deaths;
};

// The short form is a little-endian word, code * 64 + length. For example, SetBackgroundColor (9)
// with length 3 gives 579 = 0x0243, written as 0x43, 0x02. A length of 63 or more, or forceLong,
// puts 63 in the low six bits and follows with a 32-bit little-endian length: 70000 becomes 0x70,
// 0x11, 0x01, 0x00.
TEST(WriteTagHeader, short_and_long_forms) {
  struct Case {
    int code;
    uint32_t length;
    bool forceLong;
    Bytes bytes;
  };
  const Case cases[] = {
      {swf::kTagShowFrame, 0, false, {0x40, 0x00}},
      {swf::kTagSetBackgroundColor, 3, false, {0x43, 0x02}},
      {swf::kTagFrameLabel, 62, false, {0xFE, 0x0A}},
      {swf::kTagFrameLabel, 63, false, {0xFF, 0x0A, 63, 0, 0, 0}},
      {swf::kTagDefineBits, 5, true, {0xBF, 0x01, 5, 0, 0, 0}},
      {swf::kTagDefineBitsLossless, 70000, false, {0x3F, 0x05, 0x70, 0x11, 0x01, 0x00}},
  };
  for (const auto& c : cases) {
    swf::Data d;
    swf::WriteTagHeader(d, c.code, c.length, c.forceLong);
    const auto b = d.Bytes();
    EXPECT_EQ(Bytes(b.begin(), b.end()), c.bytes) << "code " << c.code << " length " << c.length;
  }
}

// Deleting the middle tag joins its neighbours, so end's Previous is now the show frame.
TEST(TagTree, construction_appends_and_destruction_unlinks) {
  swf::TagHeader header;
  int deaths = 0;
  new swf::TagShowFrame(&header);
  auto* middle = new Probe(&header, &deaths);
  new swf::TagEnd(&header);
  EXPECT_EQ(Names(header), (std::vector<std::string>{"showframe", "probe", "end"}));
  delete middle;
  EXPECT_EQ(deaths, 1);
  EXPECT_EQ(Names(header), (std::vector<std::string>{"showframe", "end"}));
  EXPECT_EQ(header.Children()->Next()->Previous(), header.Children());
}

// Leaving the block destroys the header, which deletes the parent probe, and that deletes its two
// children. A count of exactly 3 means no tag was deleted twice.
TEST(TagTree, deleting_a_parent_deletes_its_children_once) {
  int deaths = 0;
  {
    swf::TagHeader header;
    auto* parent = new Probe(&header, &deaths);
    new Probe(parent, &deaths);
    new Probe(parent, &deaths);
  }
  EXPECT_EQ(deaths, 3);
}

TEST(TagTree, detach_replace_and_insert_before) {
  swf::TagHeader header;
  auto* a = new swf::TagShowFrame(&header);
  auto* b = new swf::TagFrameLabel(&header, "b");
  auto* c = new swf::TagEnd(&header);

  // Detach returns the next sibling and leaves the tag owned by the caller, so the test deletes
  // it.
  EXPECT_EQ(b->Detach(), c);
  EXPECT_EQ(Names(header), (std::vector<std::string>{"showframe", "end"}));
  delete b;

  auto* replacement = new swf::TagSetBackgroundColor(nullptr);
  // The parentless replacement takes a's place and a's parent.
  a->ReplaceWith(replacement);
  EXPECT_EQ(header.Children(), replacement);
  EXPECT_EQ(replacement->Parent(), &header);
  EXPECT_EQ(c->Previous(), replacement);
  delete a;  // its own links still point at the old place, but nothing points at it
  EXPECT_EQ(Names(header), (std::vector<std::string>{"setbackgroundcolor", "end"}));

  // InsertBefore returns the inserted tag. Inserting before the first child makes that tag the
  // parent's new Children().
  auto* inserted = c->InsertBefore(new swf::TagShowFrame(nullptr));
  EXPECT_EQ(inserted->Parent(), &header);
  EXPECT_EQ(Names(header), (std::vector<std::string>{"setbackgroundcolor", "showframe", "end"}));
  auto* first = header.Children()->InsertBefore(new swf::TagFrameLabel(nullptr, "top"));
  EXPECT_EQ(header.Children(), first);
}

// New tags go after the last child, whichever way the last one changed before.
TEST(TagTree, appending_after_the_last_child_changed) {
  swf::TagHeader header;
  auto* a = new swf::TagShowFrame(&header);
  auto* b = new swf::TagFrameLabel(&header, "b");
  // Deleting the last child must update where later appends go, or the new label would follow a
  // freed tag.
  delete b;  // the last child deleted
  new swf::TagFrameLabel(&header, "c");
  EXPECT_EQ(Names(header), (std::vector<std::string>{"showframe", "framelabel"}));

  auto* last = header.Children()->Next();
  // Once detached and with its own links cleared, the tag is deleted outside the list, and the
  // next append still lands after the show frame.
  last->Detach();  // the last child taken out
  last->ClearLinks();
  delete last;
  new swf::TagEnd(&header);
  EXPECT_EQ(Names(header), (std::vector<std::string>{"showframe", "end"}));

  swf::TagBase* replaced = header.Children()->Next();
  replaced->ReplaceWith(new swf::TagSetBackgroundColor(nullptr));
  delete replaced;
  new swf::TagEnd(&header);  // after the replacement of the last child
  EXPECT_EQ(Names(header), (std::vector<std::string>{"showframe", "setbackgroundcolor", "end"}));

  // A tag appended to the same parent, then moved into the last child's place.
  auto* moved = new swf::TagShowFrame(&header);
  // Before this call the list is showframe, setbackgroundcolor, end, moved. Replacing end with
  // moved leaves showframe, setbackgroundcolor, moved, and the next append must follow moved.
  replaced = header.Children()->Next()->Next();
  replaced->ReplaceWith(moved);
  delete replaced;
  new swf::TagEnd(&header);
  EXPECT_EQ(Names(header), (std::vector<std::string>{"showframe", "setbackgroundcolor",
                                                     "showframe", "end"}));
  EXPECT_EQ(a->Next()->Next(), moved);
}

// The probe stands in for any tag that is neither header nor sprite. It comes before the first
// show frame and so is in frame 0, while the label after one show frame is in frame 1.
TEST(TagTree, frame_number_counts_earlier_show_frames_of_header_or_sprite) {
  int deaths = 0;
  swf::TagHeader header;
  auto* sprite = new Probe(&header, &deaths);
  new swf::TagShowFrame(&header);
  auto* label = new swf::TagFrameLabel(&header, "x");
  EXPECT_EQ(header.FrameNumber(), 0);
  EXPECT_EQ(sprite->FrameNumber(), 0);
  EXPECT_EQ(label->FrameNumber(), 1);
  // Children of a tag that is neither header nor sprite are in frame 0.
  new swf::TagShowFrame(sprite);
  auto* inner = new swf::TagEnd(sprite);
  EXPECT_EQ(inner->FrameNumber(), 0);
}

// From last, the search reaches a tag nested inside an earlier sibling. Matching is
// case-sensitive, and Header() returns the top header at any depth but null for the header itself.
TEST(TagTree, find_labelled_searches_siblings_then_children) {
  swf::TagHeader header;
  auto* first = new swf::TagShowFrame(&header);
  auto* holder = new swf::TagShowFrame(&header);
  auto* nested = new swf::TagEnd(holder);
  nested->SetLabel("deep");
  auto* last = new swf::TagEnd(&header);
  last->SetLabel("end");
  EXPECT_EQ(swf::TagBase::FindLabelled(last, "deep"), nested);
  EXPECT_EQ(swf::TagBase::FindLabelled(first, "end"), last);
  EXPECT_EQ(swf::TagBase::FindLabelled(first, "END"), nullptr);
  EXPECT_EQ(last->Header(), &header);
  EXPECT_EQ(nested->Header(), &header);
  EXPECT_EQ(header.Header(), nullptr);
}

// Each new TagBaseID draws the next value from the header's counter, starting at 1. SetId changes
// only that tag, and the counter stays at 2.
TEST(TagBaseID, ids_come_from_the_header_counter) {
  struct Character : swf::TagBaseID {
    explicit Character(swf::TagBase* p) : TagBaseID("shape", p) {}
    int Save(swf::Data&) override { return 0; }
  };
  swf::TagHeader header;
  auto* one = new Character(&header);
  auto* two = new Character(&header);
  EXPECT_EQ(one->Id(), 1);
  EXPECT_EQ(two->Id(), 2);
  two->SetId(700);
  EXPECT_EQ(two->Id(), 700);
  EXPECT_EQ(header.IdCounter(), 2);
}

// The background alpha of 128 is not written, since the record holds three colour bytes. The CSM
// header 0x8C, 0x12 decodes to 0x128C = 74 * 64 + 12.
TEST(SimpleTags, records_as_written) {
  swf::TagHeader header;
  auto* bg = new swf::TagSetBackgroundColor(&header);
  bg->SetColor(0x11, 0x22, 0x33, 128);
  auto* csm = new swf::TagCSMTextSettings(&header, 7, 0xC8, 0x3F800000, 0x40000000);
  auto* end = new swf::TagEnd(&header);
  auto* show = new swf::TagShowFrame(&header);

  EXPECT_EQ(Saved(*bg), (Bytes{0x43, 0x02, 0x11, 0x22, 0x33}));
  EXPECT_EQ(Saved(*csm), (Bytes{0x8C, 0x12, 7, 0, 0xC8, 0, 0, 0x80, 0x3F, 0, 0, 0, 0x40, 0}));
  EXPECT_EQ(Saved(*end), (Bytes{0, 0}));
  // Saving a show frame counts a frame in the header, so the count goes from 0 to 1.
  header.SetFrameCount(0);
  EXPECT_EQ(Saved(*show), (Bytes{0x40, 0}));
  EXPECT_EQ(header.FrameCount(), 1);
}

// The body is the label plus its 0 terminator. An anchor drops its leading '#' and adds a flag
// byte, so "#anchr" gives 5 + 1 + 1 = 7 bytes and needs version 6. A 62-character label has a
// 63-byte body and so takes the long form.
TEST(TagFrameLabel, labels_anchors_and_versions) {
  struct Case {
    std::string label;
    int length;
    bool longForm;
    uint8_t version;
  };
  const Case cases[] = {
      {"#anchr", 7, false, 6},
      {"start", 6, false, 3},
      {std::string(61, 'a'), 62, false, 3},
      {std::string(62, 'a'), 63, true, 3},
  };
  for (const auto& c : cases) {
    swf::TagHeader header;
    auto* label = new swf::TagFrameLabel(&header, c.label.c_str());
    ASSERT_EQ(header.PrepareSave(), 0);
    EXPECT_EQ(header.MinimumVersion(), c.version) << c.label;
    const Bytes bytes = Saved(*label);
    // Rebuilds the little-endian header word to split it into code (high ten bits) and length (low
    // six).
    const uint16_t word = bytes[0] | bytes[1] << 8;
    EXPECT_EQ(word >> 6, swf::kTagFrameLabel);
    if (c.longForm) {
      EXPECT_EQ(word & 63, 63);
      EXPECT_EQ(bytes[2], c.length);
      EXPECT_EQ(bytes.size(), 6u + c.length);
    } else {
      EXPECT_EQ(word & 63, c.length) << c.label;
      EXPECT_EQ(bytes.size(), 2u + c.length);
    }
    if (c.label[0] == '#') {
      EXPECT_EQ(Bytes(bytes.begin() + 2, bytes.end()),
                (Bytes{'a', 'n', 'c', 'h', 'r', 0, 1}));
    }
  }
}

// Without a label the tag writes nothing, not even a header, and asks for no minimum version.
TEST(TagFrameLabel, without_label_writes_nothing_and_raises_nothing) {
  swf::TagHeader header;
  auto* label = new swf::TagFrameLabel(&header);
  EXPECT_EQ(header.PrepareSave(), 0);
  EXPECT_EQ(header.MinimumVersion(), 0);
  EXPECT_TRUE(Saved(*label).empty());
}

// Unknown tags are saved from the code and body given to SetTag. With none set, Save fails and
// writes no bytes.
TEST(TagUnknown, saves_code_and_body_or_fails) {
  swf::TagHeader header;
  auto* empty = new swf::TagUnknown(&header);
  empty->SetTag(swf::kTagDefineSprite, {});
  EXPECT_EQ(Saved(*empty), (Bytes{0xC0, 0x09}));  // 39 * 64 = 2496

  auto* unset = new swf::TagUnknown(&header);
  swf::Data d;
  EXPECT_NE(unset->Save(d), 0);
  EXPECT_EQ(d.ByteSize(), 0u);

  // A short body first stored with a long header keeps that form.
  auto* longForm = new swf::TagUnknown(&header);
  const uint8_t body[] = {1, 0, 0xAA};
  longForm->SetTag(swf::kTagDefineBitsJPEG2, body, true);
  // 0x057F is code 21 with 63 in the low bits, then the 32-bit length 3. Identifies is true only
  // for this code with id 1, the value of the body's first two bytes read little-endian.
  EXPECT_EQ(Saved(*longForm), (Bytes{0x7F, 0x05, 3, 0, 0, 0, 1, 0, 0xAA}));
  EXPECT_TRUE(longForm->Identifies(swf::kTagDefineBitsJPEG2, 1));
  EXPECT_FALSE(longForm->Identifies(swf::kTagDefineBitsLossless, 1));
  EXPECT_FALSE(longForm->Identifies(swf::kTagDefineBitsJPEG2, 2));
}

// With no data Save fails. Once set, the bytes are written exactly as given, with no header added.
TEST(TagChunk, writes_records_unchanged_or_fails_when_empty) {
  swf::TagHeader header;
  auto* chunk = new swf::TagChunk(&header);
  swf::Data d;
  EXPECT_NE(chunk->Save(d), 0);
  const uint8_t records[] = {0x40, 0x00, 0x00, 0x00};
  chunk->SetData(records);
  EXPECT_EQ(Saved(*chunk), (Bytes{0x40, 0x00, 0x00, 0x00}));
}

}  // namespace
