/*
 * Drives CSwfProcessor end to end on movies that the test helpers build in memory. A load checks
 * the header, the declared length and the size limit for plain, zlib and LZMA bodies, then walks
 * the tags into a model of timelines in which unchanged records stay as raw runs. A save writes
 * that model back. Failures surface as swf::Error codes, which ErrorOf turns into ints. LoadMovie
 * and LoadMovieFromMemory return 1 on success and 0 for a plain file shorter than it declares.
 * Most tests load, optionally change the model, save, and compare the bytes after the header with
 * what was read.
 */
#include "movie/CSwfProcessor.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "swf/Diagnostics.h"
#include "swf/Errors.h"
#include "swf/SimpleTags.h"
#include "swf/TagSprite.h"
#include "swf/TagUnknown.h"

namespace {

using testing_support::Cat;
using testing_support::Bytes;
using testing_support::CompressedMovie;
using testing_support::FirstTagOffset;
using testing_support::PlainMovie;
using testing_support::TagRecord;

// Tag records with empty bodies, shared as building blocks by the movies below.
const Bytes kEnd = TagRecord(swf::kTagEnd, {});
const Bytes kShowFrame = TagRecord(swf::kTagShowFrame, {});

// Returns the code of the swf::Error that f throws, or -1 when f returns normally. Any other
// exception passes through.
int ErrorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const swf::Error& e) {
    return e.Code();
  }
  return -1;
}

// Goes through a real file, so the path-based load applies the same checks as the memory one.
// Every call rewrites the same temporary path.
int LoadFileError(const Bytes& file) {
  const auto path = testing_support::TempPath("load-error.swf");
  testing_support::WriteFile(path, file);
  CSwfProcessor p;
  return ErrorOf([&] { p.LoadMovie(path.c_str(), 0); });
}

TEST(LoadMovie_errors, header_checks_raise_their_codes) {
  struct Case {
    const char* what;
    Bytes file;
    int code;
  };
  const Bytes ok = PlainMovie(kEnd);
  // Changing one signature byte of a valid movie isolates the signature check from the rest of the
  // header.
  Bytes cwt = ok;
  cwt[2] = 'T';
  Bytes gws = ok;
  gws[0] = 'G';
  const Case cases[] = {
      {"five bytes", Bytes(ok.begin(), ok.begin() + 5), swf::kErrReadHeader},
      {"CWT", cwt, swf::kErrBadHeader},
      {"GWS", gws, swf::kErrBadHeader},
      {"declared 20", PlainMovie({}, 10, 20), swf::kErrBadSize},
      {"damaged body", [] {
         // These flipped bytes lie inside the zlib stream, after the 8-byte header, so inflation
         // fails and the load reports corruption rather than a header error.
         Bytes c = CompressedMovie(Bytes{0x40, 0, 0, 0});
         c[10] ^= 0xFF;
         c[12] ^= 0x55;
         return c;
       }(), swf::kErrCorrupted},
  };
  for (const auto& c : cases) EXPECT_EQ(LoadFileError(c.file), c.code) << c.what;

  CSwfProcessor p;
  // A path that cannot be opened raises its own code before any header is read.
  EXPECT_EQ(ErrorOf([&] { p.LoadMovie("/nonexistent/movie.swf", 0); }), swf::kErrOpenMovie);
}

TEST(LoadMovie_header, minimal_movie_of_21_bytes_loads) {
  const Bytes file = PlainMovie({});
  // A movie with no tags is the 8-byte header, a 9-byte frame rectangle, a 2-byte rate and a
  // 2-byte frame count.
  ASSERT_EQ(file.size(), 21u);
  CSwfProcessor p;
  EXPECT_EQ(p.LoadMovieFromMemory(file, 0), 1);
  EXPECT_EQ(p.version, 10);
  EXPECT_EQ(p.movieLength, 21);
  EXPECT_EQ(p.xmax, 11000);
  EXPECT_EQ(p.ymax, 8000);
  EXPECT_EQ(p.frameRate, 24);
  EXPECT_EQ(p.frameCount, 1);
  // With no tag at all the model has no children, not even End.
  EXPECT_EQ(p.Model().Children(), nullptr);
}

TEST(LoadMovie_header, fractional_frame_rate_keeps_the_whole_part) {
  Bytes file = PlainMovie(kEnd);
  // The rate is 8.8 fixed point, fraction byte first, at offset 8 + 9 just after the rectangle.
  // Writing 0x80 there turns 24 into 24.5, and only the whole part, 24, is kept.
  file[8 + 9] = 0x80;  // 24.5
  CSwfProcessor p;
  p.LoadMovieFromMemory(file, 0);
  EXPECT_EQ(p.frameRate, 24);
}

TEST(LoadMovie_short, plain_file_shorter_than_declared_walks_nothing) {
  const Bytes file = PlainMovie(Cat({kShowFrame, kEnd}), 10, 200);
  const auto path = testing_support::TempPath("short.swf");
  testing_support::WriteFile(path, file);
  CSwfProcessor p;
  // The file holds far fewer than the declared 200 bytes. The load returns 0 before reading the
  // header, so xmin keeps its initial -1.
  EXPECT_EQ(p.LoadMovie(path.c_str(), 0), 0);
  EXPECT_EQ(p.Model().Children(), nullptr);
  EXPECT_EQ(p.xmin, -1);  // the header was never read
  CSwfProcessor q;
  EXPECT_EQ(q.LoadMovieFromMemory(file, 0), 0);
}

TEST(LoadMovie_compressed, shorter_body_is_accepted_longer_is_corrupt) {
  const Bytes tags = Cat({kShowFrame, kEnd});
  Bytes shorter = CompressedMovie(tags);
  // Byte 4 is the low byte of the little-endian declared length, which counts the uncompressed
  // movie.
  shorter[4] += 10;  // declares 10 bytes more than the body holds
  CSwfProcessor a;
  EXPECT_EQ(a.LoadMovieFromMemory(shorter, 0), 1);
  // movieLength reports the declared value, not the inflated size.
  EXPECT_EQ(a.movieLength, static_cast<int32_t>(21 + tags.size() + 10));
  EXPECT_STREQ(a.Model().Children()->Name(), "showframe");

  Bytes longer = CompressedMovie(tags);
  // Declaring one byte fewer than the body inflates to counts as corruption, unlike declaring
  // more.
  longer[4] -= 1;
  CSwfProcessor b;
  EXPECT_EQ(ErrorOf([&] { b.LoadMovieFromMemory(longer, 0); }), swf::kErrCorrupted);
}

TEST(LoadMovie_compressed, huge_declared_length_does_not_allocate_it) {
  Bytes movie = CompressedMovie(Cat({kShowFrame, kEnd}));
  movie[4] = movie[5] = movie[6] = 0xFF;
  movie[7] = 0x7F;  // about 2 GB declared for a few dozen bytes
  CSwfProcessor p;
  // With the limit at UINT32_MAX, only the declared length of 0x7FFFFFFF could make this load
  // fail.
  p.maxMovieSize = UINT32_MAX;
  EXPECT_EQ(p.LoadMovieFromMemory(movie, 0), 1);
}

TEST(ProcessTags, tags_kept_raw_with_their_header_form) {
  // Records nothing looks up again share one run; a font stays a tag of its own, as text
  // rebuilding finds it by id. Both keep the header form they were read with.
  const Bytes shape = TagRecord(swf::kTagDefineShape, {1, 0, 9});
  // The last argument writes the record with a long header, a 4-byte length even for a short body.
  // Both the chunk and the font keep that form.
  const Bytes shortLong = TagRecord(swf::kTagDefineBitsJPEG2, {1, 0, 0xFF, 0xD8}, true);
  const Bytes fontLong = TagRecord(swf::kTagDefineFont, {2, 0}, true);
  const Bytes tags = Cat({shape, shortLong, fontLong, kShowFrame, kEnd});
  const Bytes movie = PlainMovie(tags);
  CSwfProcessor p;
  ASSERT_EQ(p.LoadMovieFromMemory(movie, 0), 1);
  // The shape and JPEG records are held as one TagChunk whose bytes are exactly the two records as
  // read.
  auto* run = static_cast<swf::TagChunk*>(p.Model().Children());
  ASSERT_STREQ(run->Name(), "chunk");
  EXPECT_EQ(Bytes(run->Bytes(), run->Bytes() + run->Size()), Cat({shape, shortLong}));
  auto* font = static_cast<swf::TagUnknown*>(run->Next());
  ASSERT_STREQ(font->Name(), "unknown");
  EXPECT_EQ(font->Code(), swf::kTagDefineFont);
  EXPECT_EQ(font->BodySize(), 2);
  EXPECT_TRUE(font->LongHeader());
  EXPECT_STREQ(font->Next()->Name(), "showframe");
  EXPECT_STREQ(font->Next()->Next()->Name(), "end");
  const Bytes out = p.SaveToMemory(0);
  // Saved unchanged, everything after the header equals the loaded tags, long headers included.
  EXPECT_EQ(Bytes(out.begin() + static_cast<long>(FirstTagOffset(out)), out.end()), tags);
}

TEST(ProcessTags, walk_ends_at_end_tag_or_end_of_data) {
  // Bytes after the End tag are not tags of the movie.
  const Bytes afterEnd = PlainMovie(Cat({kShowFrame, kEnd, kShowFrame}));
  CSwfProcessor a;
  a.LoadMovieFromMemory(afterEnd, 0);
  // End is the last child; the ShowFrame after it is not in the model.
  EXPECT_STREQ(a.Model().Children()->Next()->Name(), "end");
  EXPECT_EQ(a.Model().Children()->Next()->Next(), nullptr);

  // A tag running past the data is not part of the movie: the walk ends before it.
  const Bytes cut =
      PlainMovie(Cat({kShowFrame, TagRecord(swf::kTagDefineShape, Bytes(40, 7)), kEnd}));
  Bytes truncated = cut;
  // The shape record is 2 + 40 bytes and End is 2, so cutting 22 bytes leaves the shape 20 bytes
  // short.
  truncated.resize(cut.size() - 22);
  // The declared length is rewritten to the truncated size. Otherwise the file would be rejected
  // as shorter than declared, and the walk itself could not be shown stopping at the cut tag.
  for (int i = 0; i < 4; ++i) truncated[4 + i] = static_cast<uint8_t>(truncated.size() >> (8 * i));
  CSwfProcessor b;
  ASSERT_EQ(b.LoadMovieFromMemory(truncated, 0), 1);
  EXPECT_STREQ(b.Model().Children()->Name(), "showframe");
  EXPECT_EQ(b.Model().Children()->Next(), nullptr);
}

// A sprite body too short for its id and frame count must not borrow the next tag's bytes.
TEST(ProcessTags, a_sprite_shorter_than_its_header_is_kept_as_it_is) {
  // Bodies of 0, 2 and 3 bytes, all below the 4 bytes of id and frame count.
  for (const Bytes& body : {Bytes{}, Bytes{5, 0}, Bytes{5, 0, 1}}) {
    SCOPED_TRACE(body.size());
    const Bytes movie = PlainMovie(
        Cat({TagRecord(swf::kTagDefineSprite, body),
             TagRecord(swf::kTagSetBackgroundColor, {0x11, 0x22, 0x33}), kShowFrame, kEnd}));
    CSwfProcessor p;
    ASSERT_EQ(p.LoadMovieFromMemory(movie, 0), 1);
    // The malformed sprite gets no timeline. It joins the background-colour record in one raw
    // chunk, and the save is identical to the input.
    EXPECT_STREQ(p.Model().Children()->Name(), "chunk");  // kept with the record after it
    EXPECT_EQ(p.SaveToMemory(0), movie);
  }
}

TEST(ProcessTags, sprites_are_walked_into_their_own_timeline) {
  // Sprite 5 declares 2 frames: a raw tag, ShowFrame, a raw tag, End.
  const Bytes inner = Cat({TagRecord(swf::kTagPlaceObject2, {0x02, 1, 0, 1, 0}), kShowFrame,
                           TagRecord(swf::kTagPlaceObject2, {0x02, 2, 0, 1, 0}), kEnd});
  // The body starts with id 5 and frame count 2, both 16-bit little-endian, followed by the inner
  // tags.
  const Bytes sprite = TagRecord(swf::kTagDefineSprite, Cat({Bytes{5, 0, 2, 0}, inner}), true);
  const Bytes movie = PlainMovie(Cat({sprite, kShowFrame, kEnd}));
  CSwfProcessor p;
  ASSERT_EQ(p.LoadMovieFromMemory(movie, 0), 1);
  auto* tag = p.Model().Children();
  ASSERT_STREQ(tag->Name(), "sprite");
  EXPECT_EQ(static_cast<swf::TagSprite*>(tag)->Id(), 5);
  int children = 0;
  for (auto* t = tag->Children(); t; t = t->Next()) ++children;
  // Each inner record becomes a child: the two PlaceObject2 tags, the ShowFrame between them and
  // End.
  EXPECT_EQ(children, 4);
  EXPECT_STREQ(tag->Next()->Name(), "showframe");
  // Unchanged, it saves back byte for byte (long header form included).
  const Bytes out = p.SaveToMemory(0);
  // 21 is the header length of these movies, so this compares every tag, the sprite's long header
  // included.
  EXPECT_EQ(Bytes(out.begin() + 21, out.end()), Bytes(movie.begin() + 21, movie.end()));
}

// Players stop at a sprite's End, but what its body holds after it (a second End, in real
// movies) is part of the tag: a copy keeps it, as a pass that keeps the tag raw does.
TEST(ProcessTags, bytes_after_a_sprites_end_are_kept) {
  // Four extra bytes after the sprite's End that must reach the output untouched.
  const Bytes after = {0, 0, 0x07, 0x40};
  for (const bool ended : {true, false}) {
    SCOPED_TRACE(ended ? "after End" : "no End");
    // When ended is false the body stops after ShowFrame with no End, and it must still save as
    // read.
    const Bytes body = Cat({Bytes{5, 0, 1, 0}, kShowFrame, ended ? Cat({kEnd, after}) : Bytes{}});
    const Bytes movie = PlainMovie(Cat({TagRecord(swf::kTagDefineSprite, body), kShowFrame, kEnd}));
    CSwfProcessor p;
    ASSERT_EQ(p.LoadMovieFromMemory(movie, 0), 1);
    const Bytes out = p.SaveToMemory(0);
    EXPECT_EQ(Bytes(out.begin() + 21, out.end()), Bytes(movie.begin() + 21, movie.end()));
  }
}

TEST(ProcessTags, sprite_tags_cannot_reach_past_the_sprite) {
  // The inner tag claims 40 bytes; the sprite holds 3. The outer walk goes on after it.
  Bytes body = {5, 0, 1, 0, 0x28, 0x02, 1, 2, 3};
  const Bytes movie = PlainMovie(Cat({TagRecord(swf::kTagDefineSprite, body),
                                      TagRecord(swf::kTagSetBackgroundColor, {1, 2, 3}), kEnd}));
  CSwfProcessor p;
  ASSERT_EQ(p.LoadMovieFromMemory(movie, 0), 1);
  auto* sprite = p.Model().Children();
  // The overlong inner tag is not added, so the sprite has no children, and the outer walk resumes
  // at the next movie tag.
  EXPECT_EQ(sprite->Children(), nullptr);
  EXPECT_STREQ(sprite->Next()->Name(), "chunk");
  EXPECT_STREQ(sprite->Next()->Next()->Name(), "end");
}

TEST(ProcessTags, deeply_nested_sprites_do_not_exhaust_the_stack) {
  // 100000 sprites, each holding the next and an End, built outside in.
  constexpr int kLevels = 100000;
  std::vector<uint32_t> bodyLength(kLevels);
  // The innermost body is its 4 bytes of id and frame count plus a 2-byte End.
  bodyLength[kLevels - 1] = 4 + 2;
  for (int level = kLevels - 2; level >= 0; --level) {
    // Each outer body adds its own id and count (4), the inner sprite's 6-byte long header, the
    // inner body and its own End (2).
    bodyLength[level] = 4 + 6 + bodyLength[level + 1] + 2;
  }
  Bytes nested;
  nested.reserve(12 * kLevels);
  for (int level = 0; level < kLevels; ++level) {
    const uint32_t n = bodyLength[level];
    // 0xFF, 0x09 is a long-form DefineSprite header followed by the 32-bit length, then id 1 and
    // frame count 1.
    nested.insert(nested.end(), {0xFF, 0x09, static_cast<uint8_t>(n), static_cast<uint8_t>(n >> 8),
                                 static_cast<uint8_t>(n >> 16), static_cast<uint8_t>(n >> 24),
                                 1, 0, 1, 0});
  }
  // All the headers come first and all the Ends last, so the innermost sprite closes first. Each
  // level takes 12 bytes, matching the reserve above.
  for (int level = 0; level < kLevels; ++level) nested.insert(nested.end(), {0, 0});
  CSwfProcessor p;
  ASSERT_EQ(p.LoadMovieFromMemory(PlainMovie(Cat({nested, kEnd})), 0), 1);
  const Bytes out = p.SaveToMemory(0);
  // The last 2 bytes are the movie's own End; everything before them must equal the nested
  // sprites.
  EXPECT_EQ(Bytes(out.begin() + 21, out.end() - 2), nested);  // the deep levels verbatim
}

// Bytes a handler leaves unread are reported once, by the walk, only when the tag was
// rebuilt from what was read and so loses them; a tag kept as it was keeps them.
TEST(ProcessTags, unread_bytes_of_a_rebuilt_tag_are_reported_with_its_offset) {
  // hooked installs a background-colour hook, which makes that tag rebuilt from what was read.
  // warning is the exact text expected on the diagnostic sink.
  struct Case {
    const char* what;
    Bytes tags;
    bool hooked;
    std::string warning;
  };
  // Two bytes beyond the three that a background colour uses.
  const Bytes longColor = TagRecord(swf::kTagSetBackgroundColor, {1, 2, 3, 4, 5});
  const Bytes color = TagRecord(swf::kTagSetBackgroundColor, {1, 2, 3});
  const auto sprite = [](const Bytes& tags) {
    return TagRecord(swf::kTagDefineSprite, Cat({Bytes{5, 0, 1, 0}, tags}));
  };
  const std::string dropped = " bytes were not read and are dropped\n";
  // The reported offset is the tag's position in the whole movie: 21 for the first tag after the
  // header.
  const Case cases[] = {
      {"rebuilt colour with two bytes more", longColor, true,
       "WARNING: SetBackgroundColor tag at offset 21: its last 2 of 5" + dropped},
      {"colour kept as it was", longColor, false, ""},
      {"rebuilt colour of the right size", color, true, ""},
      {"ShowFrame with a body", TagRecord(swf::kTagShowFrame, {7}), false,
       "WARNING: ShowFrame tag at offset 21: its last 1 of 1" + dropped},
      // The offset is the movie's, not the sprite's: 21 + 2 (sprite header) + 4.
      {"inside a sprite", sprite(Cat({longColor, kEnd})), true,
       "WARNING: SetBackgroundColor tag at offset 27: its last 2 of 5" + dropped},
      {"a sprite's second End", sprite(Cat({kEnd, kEnd})), false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string lines;
    // For the rest of the iteration, diagnostic lines go to this lambda instead of their usual
    // sink.
    swf::DiagnosticScope scope([&](std::string_view line) { lines += line; });
    CSwfProcessor p;
    // The hook leaves the colour as it is; its presence alone makes the tag rebuilt.
    if (c.hooked) p.HookBackgroundColor = [](uint32_t*, void*) -> int32_t { return 1; };
    ASSERT_EQ(p.LoadMovieFromMemory(PlainMovie(Cat({c.tags, kEnd})), 0), 1);
    EXPECT_EQ(lines, c.warning);
  }
}

TEST(ScanExportTable, names_by_id_with_later_export_winning) {
  // An export body is a 16-bit count followed, per entry, by a 16-bit id and a zero-terminated
  // name: here id 5 "snd" and id 6 "x".
  const Bytes exports = {2, 0, 5, 0, 's', 'n', 'd', 0, 6, 0, 'x', 0};
  // A second export of id 5, whose name "new" replaces "snd".
  const Bytes again = {1, 0, 5, 0, 'n', 'e', 'w', 0};
  const Bytes movie = PlainMovie(Cat(
      {TagRecord(swf::kTagExportAssets, exports), TagRecord(swf::kTagExportAssets, again), kEnd}));
  CSwfProcessor on;
  // The table is filled only when exportTable is set; the processor below without it stays empty.
  on.exportTable = 1;
  on.LoadMovieFromMemory(movie, 0);
  ASSERT_NE(on.ExportNameTable.Find(5), nullptr);
  EXPECT_STREQ(*on.ExportNameTable.Find(5), "new");
  EXPECT_STREQ(*on.ExportNameTable.Find(6), "x");

  CSwfProcessor off;
  off.LoadMovieFromMemory(movie, 0);
  EXPECT_TRUE(off.ExportNameTable.Empty());

  // A count larger than the tag holds stops at the tag's end.
  const Bytes lying = {200, 0, 7, 0, 'a', 0};
  CSwfProcessor bounded;
  bounded.exportTable = 1;
  bounded.LoadMovieFromMemory(PlainMovie(Cat({TagRecord(swf::kTagExportAssets, lying), kEnd})), 0);
  EXPECT_STREQ(*bounded.ExportNameTable.Find(7), "a");
}

uint16_t FrameCountOf(std::span<const uint8_t> movie) {
  // The frame count is the 16-bit little-endian field just before the first tag.
  const size_t at = FirstTagOffset(movie) - 2;
  return static_cast<uint16_t>(movie[at] | movie[at + 1] << 8);
}

// A movie read from a file is written back with the closing records it had: players stop
// at the last frame of a timeline without an End tag and would loop over a closed one.
TEST(Save, timelines_are_closed_as_they_were_read) {
  struct Case {
    const char* what;
    Bytes tags;
  };
  const Bytes bg = TagRecord(swf::kTagSetBackgroundColor, {1, 2, 3});
  const Bytes place = TagRecord(swf::kTagPlaceObject2, {0x02, 1, 0, 1, 0});
  const auto sprite = [](const Bytes& inner) {
    return TagRecord(swf::kTagDefineSprite, Cat({Bytes{5, 0, 1, 0}, inner}));
  };
  const Case cases[] = {
      {"movie with End", Cat({bg, kShowFrame, kEnd})},
      {"movie ending in ShowFrame", Cat({bg, kShowFrame})},
      {"movie ending in another tag", bg},
      {"two frames then a tag", Cat({kShowFrame, kShowFrame, bg})},
      {"sprite with End", Cat({sprite(Cat({place, kShowFrame, kEnd})), kShowFrame, kEnd})},
      {"sprite ending in ShowFrame", Cat({sprite(Cat({place, kShowFrame})), kShowFrame, kEnd})},
      {"sprite ending in another tag",
       Cat({sprite(Cat({kShowFrame, place})), kShowFrame, kEnd})},
      {"empty sprite", Cat({sprite({}), kShowFrame, kEnd})},
      {"sprite and movie without End", Cat({sprite(place), kShowFrame, place})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case, with an End or without, must save back byte for byte.
    const Bytes movie = PlainMovie(c.tags, 6);
    CSwfProcessor p;
    ASSERT_EQ(p.LoadMovieFromMemory(movie, 0), 1);
    EXPECT_EQ(p.SaveToMemory(0), movie);
  }
}

// The frame count a timeline declared is written while it keeps the ShowFrames it was read
// with (players take the declared count as its length); once its frames change, the
// ShowFrames written. A timeline appended to is closed like a built one.
TEST(Save, declared_frame_count_is_kept_while_the_frames_are) {
  // change edits the loaded model. written and frames are what the save must then produce.
  struct Case {
    const char* what;
    Bytes tags;
    std::function<void(swf::TagBase& timeline)> change;
    Bytes written;  // the tags after the change
    uint16_t frames;
  };
  const Bytes bg = TagRecord(swf::kTagSetBackgroundColor, {1, 2, 3});
  const Bytes six = Cat({kShowFrame, kShowFrame, kShowFrame, kShowFrame, kShowFrame, kShowFrame});
  const auto nothing = [](swf::TagBase&) {};
  const auto appendBackground = [](swf::TagBase& timeline) {
    (new swf::TagUnknown(&timeline))->SetTag(swf::kTagSetBackgroundColor, Bytes{1, 2, 3});
    timeline.MarkAppended();
  };
  const Case cases[] = {
      {"unchanged, with End", Cat({six, kEnd}), nothing, Cat({six, kEnd}), 95},
      {"unchanged, without End", six, nothing, six, 95},
      {"a frame inserted before the End", Cat({six, kEnd}),
       [](swf::TagBase& t) {
         for (auto* tag = t.Children(); tag; tag = tag->Next()) {
           if (tag->IsA("end")) tag->InsertBefore(new swf::TagShowFrame(nullptr));
         }
       },
       Cat({six, kShowFrame, kEnd}), 7},
      // The six frames were read as one run: it is replaced by five.
      {"a frame removed", Cat({six, kEnd}),
       [](swf::TagBase& t) {
         // The six ShowFrames form one object, so deleting the first child removes all six, and
         // End serves as the anchor for five new ones.
         swf::TagBase* end = t.Children()->Next();
         delete t.Children();
         for (int i = 0; i < 5; ++i) end->InsertBefore(new swf::TagShowFrame(nullptr));
       },
       Cat({kShowFrame, kShowFrame, kShowFrame, kShowFrame, kShowFrame, kEnd}), 5},
      {"a frame appended without saying so", six,
       [](swf::TagBase& t) { new swf::TagShowFrame(&t); }, Cat({six, kShowFrame}), 7},
      {"a tag appended to a timeline without End", six, appendBackground,
       Cat({six, bg, kShowFrame, kEnd}), 7},
      {"a frame appended to a timeline without End", six,
       [](swf::TagBase& t) {
         new swf::TagShowFrame(&t);
         t.MarkAppended();
       },
       Cat({six, kShowFrame, kEnd}), 7},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes movie = PlainMovie(c.tags, 6);
    // Declares 95 frames, which does not match the six ShowFrames, so a kept count can be told
    // from a recounted one.
    movie[FirstTagOffset(movie) - 2] = 95;
    CSwfProcessor p;
    ASSERT_EQ(p.LoadMovieFromMemory(movie, 0), 1);
    c.change(p.Model());
    const Bytes out = p.SaveToMemory(0);
    EXPECT_EQ(Bytes(out.begin() + static_cast<long>(FirstTagOffset(out)), out.end()), c.written);
    EXPECT_EQ(FrameCountOf(out), c.frames);
    // The declared length in the output header must equal the size written after the change.
    const uint32_t length = out[4] | out[5] << 8 | out[6] << 16 | uint32_t(out[7]) << 24;
    EXPECT_EQ(length, out.size());
  }

  // The same through a sprite read without End: appended to, it is closed and recounted.
  const Bytes place = TagRecord(swf::kTagPlaceObject2, {0x02, 1, 0, 1, 0});
  const auto sprite = [](uint16_t frames, const Bytes& inner) {
    return TagRecord(swf::kTagDefineSprite,
                     Cat({Bytes{5, 0, static_cast<uint8_t>(frames), 0}, inner}));
  };
  CSwfProcessor p;
  // The sprite declares 9 frames but holds one ShowFrame and no End.
  ASSERT_EQ(p.LoadMovieFromMemory(
                PlainMovie(Cat({sprite(9, Cat({kShowFrame, place})), kShowFrame, kEnd}), 6), 0),
            1);
  // Children() is the sprite, so the record goes into its timeline. It is then written with count
  // 2, a closing ShowFrame and End.
  appendBackground(*p.Model().Children());
  const Bytes out = p.SaveToMemory(0);
  EXPECT_EQ(Bytes(out.begin() + static_cast<long>(FirstTagOffset(out)), out.end()),
            Cat({sprite(2, Cat({kShowFrame, place, bg, kShowFrame, kEnd})), kShowFrame, kEnd}));
}

// Built with the model rather than read, a timeline is closed with what it lacks.
TEST(Save, built_timelines_are_closed_with_show_frame_and_end) {
  struct Case {
    const char* children;  // S show frame, E end, B a background colour, [..] a sprite
    Bytes tags;            // as written after the movie header
    uint16_t frames;
  };
  const Bytes bg = TagRecord(swf::kTagSetBackgroundColor, {1, 2, 3});
  const auto sprite = [](uint16_t frames, const Bytes& inner) {
    return TagRecord(swf::kTagDefineSprite,
                     Cat({Bytes{1, 0, static_cast<uint8_t>(frames), 0}, inner}));
  };
  // For "[]S", the empty built sprite gets only End and a frame count of 0.
  const Case cases[] = {
      {"BSE", Cat({bg, kShowFrame, kEnd}), 1},
      {"BS", Cat({bg, kShowFrame, kEnd}), 1},
      {"B", Cat({bg, kShowFrame, kEnd}), 1},
      {"SSB", Cat({kShowFrame, kShowFrame, bg, kShowFrame, kEnd}), 3},
      {"[]S", Cat({sprite(0, kEnd), kShowFrame, kEnd}), 1},
      {"[B]S", Cat({sprite(1, Cat({bg, kShowFrame, kEnd})), kShowFrame, kEnd}), 1},
      {"[BS]", Cat({sprite(1, Cat({bg, kShowFrame, kEnd})), kShowFrame, kEnd}), 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.children);
    // The TagHeader is the movie root. '[' descends into a new sprite and ']' returns to its
    // parent.
    swf::TagHeader header;
    swf::TagBase* timeline = &header;
    for (const char* k = c.children; *k; ++k) {
      if (*k == 'S') new swf::TagShowFrame(timeline);
      if (*k == 'E') new swf::TagEnd(timeline);
      if (*k == 'B') (new swf::TagUnknown(timeline))->SetTag(swf::kTagSetBackgroundColor, Bytes{1, 2, 3});
      if (*k == '[') timeline = new swf::TagSprite(timeline);
      if (*k == ']') timeline = timeline->Parent();
    }
    swf::Data out;
    // Save returns 0 on success.
    ASSERT_EQ(header.Save(out), 0);
    const auto bytes = out.Bytes();
    const size_t tagsAt = FirstTagOffset(bytes);
    ASSERT_LE(tagsAt, bytes.size());
    EXPECT_EQ(Bytes(bytes.begin() + static_cast<long>(tagsAt), bytes.end()), c.tags);
    EXPECT_EQ(FrameCountOf(bytes), c.frames);
  }
}

TEST(Save, version_kept_frame_moved_to_origin_rate_whole) {
  // Header rect (-100, 300, 50, 250) needs 10-bit fields.
  Bytes movie = {'F', 'W', 'S', 4, 0, 0, 0, 0};
  swf::Data rect;
  swf::Rectangle{-100, 300, 50, 250}.Save(rect);
  const auto r = rect.Bytes();
  movie.insert(movie.end(), r.begin(), r.end());
  // Rate 12.5 in 8.8 form with the fraction byte first, frame count 1, a ShowFrame header 0x0040
  // and End.
  movie.insert(movie.end(), {0x80, 0x0C, 1, 0, 0x40, 0, 0, 0});  // 12.5 fps
  // The movie is under 256 bytes, so the low byte of the declared length is enough.
  movie[4] = static_cast<uint8_t>(movie.size());
  CSwfProcessor p;
  ASSERT_EQ(p.LoadMovieFromMemory(movie, 0), 1);
  const Bytes out = p.SaveToMemory(0);
  EXPECT_EQ(p.version, 4);
  EXPECT_EQ(out[3], 4);
  movie::ByteReader reader(out);
  reader.Seek(8);
  // The frame keeps its width of 300 - (-100) = 400 and its height of 250 - 50 = 200, but starts
  // at 0, 0.
  const auto frame = reader.ReadRect();
  EXPECT_EQ(frame.xmin, 0);
  EXPECT_EQ(frame.xmax, 400);
  EXPECT_EQ(frame.ymin, 0);
  EXPECT_EQ(frame.ymax, 200);
  // The fraction is dropped: 12.5 is written as 12 in 8.8 form.
  EXPECT_EQ(reader.ReadU16(), 0x0C00);
}

TEST(Save, compressed_output_inflates_to_declared_length) {
  CSwfProcessor p;
  ASSERT_EQ(p.LoadMovieFromMemory(
                PlainMovie(Cat({TagRecord(swf::kTagSetBackgroundColor, {1, 2, 3}), kEnd})), 0),
            1);
  const Bytes plain = p.SaveToMemory(0);
  const Bytes packed = p.SaveToMemory(1);
  EXPECT_EQ(Bytes(packed.begin(), packed.begin() + 3), (Bytes{'C', 'W', 'S'}));
  EXPECT_EQ(Bytes(plain.begin(), plain.begin() + 3), (Bytes{'F', 'W', 'S'}));
  // Both signatures are followed by the same bytes 4 to 7, the uncompressed length.
  EXPECT_EQ(Bytes(packed.begin() + 4, packed.begin() + 8), Bytes(plain.begin() + 4, plain.begin() + 8));
  Bytes inflated = testing_support::Decompress(packed);
  // The inflated copy still carries 'C' as its signature; once that is swapped, it must equal the
  // plain save.
  inflated[0] = 'F';
  EXPECT_EQ(inflated, plain);
}

TEST(Save, header_defaults_and_forced_version) {
  struct Case {
    bool compress;
    uint8_t forced;
    int result;
    uint8_t version;
  };
  // Plain with no forced version writes 1 and compressed writes 6. Compressed with 5 forced fails
  // with 1, while plain with 5 forced writes 5.
  const Case cases[] = {{false, 0, 0, 1}, {true, 0, 0, 6}, {true, 5, 1, 0}, {false, 5, 0, 5}};
  for (const auto& c : cases) {
    swf::TagHeader header;
    new swf::TagShowFrame(&header);
    header.SetCompress(c.compress);
    header.SetForcedVersion(c.forced);
    swf::Data out;
    EXPECT_EQ(header.Save(out), c.result);
    if (c.result == 0) {
      EXPECT_EQ(out.Bytes()[3], c.version);
    } else {
      // A failed save leaves the output empty.
      EXPECT_EQ(out.ByteSize(), 0u);
    }
  }
  // A forced version below what a tag needs fails.
  swf::TagHeader anchored;
  new swf::TagFrameLabel(&anchored, "#a");
  anchored.SetForcedVersion(5);
  swf::Data out;
  EXPECT_EQ(anchored.Save(out), 1);
}

TEST(Save, failures_are_reported_not_written_as_empty_files) {
  CSwfProcessor empty;  // nothing loaded: no tags at all
  empty.LoadMovieFromMemory(PlainMovie({}), 0);
  const auto path = testing_support::TempPath("never-written.swf");
  std::filesystem::remove(path);
  // Saving a model without tags raises kErrCorrupted, and the file is never created.
  EXPECT_EQ(ErrorOf([&] { empty.SaveToFile(path.c_str(), 1); }), swf::kErrCorrupted);
  EXPECT_FALSE(std::filesystem::exists(path));

  CSwfProcessor p;
  p.LoadMovieFromMemory(PlainMovie(kEnd), 0);
  // An unwritable directory raises kErrOpenWrite and leaves the loaded movie in place.
  EXPECT_EQ(ErrorOf([&] { p.SaveToFile("/nonexistent/dir/out.swf", 1); }), swf::kErrOpenWrite);
  // The movie stays and can be saved elsewhere.
  const auto ok = testing_support::TempPath("saved.swf");
  EXPECT_EQ(p.SaveToFile(ok.c_str(), 0), 1);
  EXPECT_EQ(testing_support::ReadFile(ok), p.SaveToMemory(0));
}

TEST(Save, the_same_model_saves_repeatedly) {
  CSwfProcessor p;
  p.LoadMovieFromMemory(PlainMovie(Cat({kShowFrame, kShowFrame, kEnd})), 0);
  const Bytes first = p.SaveToMemory(1);
  // Saving leaves the model as it was, so repeated saves, plain or compressed, give the same
  // bytes.
  EXPECT_EQ(p.SaveToMemory(0), p.SaveToMemory(0));
  EXPECT_EQ(p.SaveToMemory(1), first);
}

}  // namespace

namespace {

// A branch over a string the host grows past what a 16-bit distance reaches: the save
// fails with "Movie corrupted." instead of writing a branch that lands nowhere.
TEST(SaveToMemory, a_branch_that_can_no_longer_reach_its_target_fails_the_save) {
  // Push action with a 4-byte body: type byte 0, then "ab" and its terminator.
  const Bytes pushed = {0x96, 4, 0, 0, 'a', 'b', 0};  // Push "ab"
  // A jump with a 2-byte body whose offset skips the 7-byte push and lands on the final 0x00.
  const Bytes jump = {0x99, 2, 0, static_cast<uint8_t>(pushed.size()), 0};
  const Bytes script = Cat({jump, pushed, Bytes{0x00}});
  const Bytes movie =
      PlainMovie(Cat({TagRecord(swf::kTagDoAction, script), TagRecord(swf::kTagShowFrame, {}),
                      TagRecord(swf::kTagEnd, {})}));
  for (const size_t length : {size_t{100}, size_t{40000}}) {
    SCOPED_TRACE(length);
    CSwfProcessor p;
    // hookContext points at the loop's length, which the hook reads back to size the replacement.
    p.hookContext = const_cast<size_t*>(&length);
    // Replaces the pushed string with length copies of 'x', so the jump must stretch over it.
    p.HookString = [](CString& value, void* context) -> int32_t {
      value = std::string(*static_cast<size_t*>(context), 'x').c_str();
      return 1;
    };
    ASSERT_EQ(p.LoadMovieFromMemory(movie, 0), 1);
    testing::internal::CaptureStderr();
    const int error = ErrorOf([&] { p.SaveToMemory(0); });
    const std::string err = testing::internal::GetCapturedStderr();
    // A signed 16-bit offset reaches 32767 bytes, so 100 fits and 40000 does not. The failing save
    // also writes "out of bounds" to stderr.
    if (length < 32000) {
      EXPECT_EQ(error, -1) << err;
    } else {
      EXPECT_EQ(error, swf::kErrCorrupted);
      EXPECT_NE(err.find("out of bounds"), std::string::npos) << err;
    }
  }
}

// A ZWS movie as written by the processor itself.
Bytes LzmaMovie(const Bytes& tags) {
  CSwfProcessor p;
  EXPECT_EQ(p.LoadMovieFromMemory(PlainMovie(tags), 0), 1);
  // kSaveLzma selects ZWS output.
  return p.SaveToMemory(CSwfProcessor::kSaveLzma);
}

TEST(LoadMovie_lzma, reads_what_it_writes) {
  const Bytes tags = Cat({TagRecord(swf::kTagSetBackgroundColor, {1, 2, 3}), kShowFrame, kEnd});
  const Bytes zws = LzmaMovie(tags);
  ASSERT_EQ(Bytes(zws.begin(), zws.begin() + 3), (Bytes{'Z', 'W', 'S'}));
  CSwfProcessor p;
  ASSERT_EQ(p.LoadMovieFromMemory(zws, 0), 1);
  EXPECT_EQ(p.compression, swf::Compression::kLzma);
  // Decompress turns the ZWS file into the plain movie, which is what a plain save of the loaded
  // model writes.
  EXPECT_EQ(p.SaveToMemory(0), testing_support::Decompress(zws));
  // The declared length is the uncompressed one, as for CWS.
  const Bytes plain = p.SaveToMemory(0);
  EXPECT_EQ(Bytes(zws.begin() + 4, zws.begin() + 8), Bytes(plain.begin() + 4, plain.begin() + 8));
}

TEST(LoadMovie_lzma, damaged_truncated_or_lying_bodies_are_corrupt) {
  const Bytes good = LzmaMovie(Cat({TagRecord(swf::kTagSetBackgroundColor, {1, 2, 3}), kEnd}));
  const auto changed = [&good](const std::function<void(Bytes&)>& change) {
    Bytes b = good;
    change(b);
    return b;
  };
  // Each damaged copy must fail as corrupt both from memory and from a file. Byte 8 is the low
  // byte of the compressed size stored after the 8-byte header, and byte 4 the low byte of the
  // declared length.
  const struct {
    const char* what;
    Bytes file;
  } cases[] = {
      {"body shorter than its 9-byte header", Bytes(good.begin(), good.begin() + 15)},
      {"stream cut short", Bytes(good.begin(), good.end() - 3)},
      // The stream is read no further than the size before the properties says.
      {"data size below the real one", changed([](Bytes& b) { b[8] -= 3; })},
      {"declared length above the real one", changed([](Bytes& b) { b[4] += 1; })},
      {"declared length below the real one", changed([](Bytes& b) { b[4] -= 1; })},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CSwfProcessor p;
    EXPECT_EQ(ErrorOf([&] { p.LoadMovieFromMemory(c.file, 0); }), swf::kErrCorrupted);
    EXPECT_EQ(LoadFileError(c.file), swf::kErrCorrupted);
  }
  // A data size beyond the file reads what is there.
  Bytes longer = good;
  // Byte 11 is the high byte of that compressed size, so it now claims far more than the file
  // holds; the load reads what is there and succeeds.
  longer[11] = 0x10;
  CSwfProcessor p;
  EXPECT_EQ(p.LoadMovieFromMemory(longer, 0), 1);
}

TEST(LoadMovie_limit, a_movie_declaring_more_than_the_limit_fails_before_allocating) {
  const Bytes tags = Cat({kShowFrame, kEnd});
  const Bytes plain = PlainMovie(tags);
  // Overwrites the 4-byte little-endian declared length at offset 4.
  const auto declaring = [](Bytes b, uint32_t length) {
    for (int i = 0; i < 4; ++i) b[4 + i] = static_cast<uint8_t>(length >> (8 * i));
    return b;
  };
  // The limit is checked against the declared length: a plain movie loads when its size equals the
  // limit and fails one byte below it.
  const struct {
    const char* what;
    Bytes file;
    uint32_t limit;
    int code;  // -1: loads
  } cases[] = {
      {"plain at the limit", plain, static_cast<uint32_t>(plain.size()), -1},
      {"plain above the limit", plain, static_cast<uint32_t>(plain.size() - 1), swf::kErrOutOfMemory},
      {"zlib declaring 4 GiB", declaring(CompressedMovie(tags), UINT32_MAX),
       CSwfProcessor::kDefaultMaxMovieSize, swf::kErrOutOfMemory},
      {"LZMA declaring 4 GiB", declaring(LzmaMovie(tags), UINT32_MAX),
       CSwfProcessor::kDefaultMaxMovieSize, swf::kErrOutOfMemory},
      {"zlib within a small limit", CompressedMovie(tags), 64, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CSwfProcessor p;
    p.maxMovieSize = c.limit;
    std::string detail;
    int code = -1;
    try {
      p.LoadMovieFromMemory(c.file, 0);
    } catch (const swf::Error& e) {
      code = e.Code();
      detail = e.Detail();
    }
    EXPECT_EQ(code, c.code);
    if (c.code == swf::kErrOutOfMemory) {
      // The error detail names the limit that was in force.
      EXPECT_NE(detail.find("above the limit of " + std::to_string(c.limit) + " bytes"),
                std::string::npos)
          << detail;
    }
    // Files go through the same checks.
    const auto path = testing_support::TempPath("limit.swf");
    testing_support::WriteFile(path, c.file);
    CSwfProcessor q;
    q.maxMovieSize = c.limit;
    EXPECT_EQ(ErrorOf([&] { q.LoadMovie(path.c_str(), 0); }), c.code);
  }
}

TEST(LoadMovieFromFile, reads_a_pipe_of_unknown_size) {
  const Bytes movie = CompressedMovie(Cat({TagRecord(swf::kTagSetBackgroundColor, {1, 2, 3}),
                                           kShowFrame, kEnd}));
  const Bytes plain = PlainMovie(Cat({kShowFrame, kEnd}));
  // A zlib movie and a plain one, each read through a pipe whose size cannot be learnt in advance.
  for (const Bytes* file : {&movie, &plain}) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    // The whole movie is written and the write end closed before reading, so the reader meets end
    // of file right after it.
    ASSERT_EQ(write(fds[1], file->data(), file->size()), static_cast<ssize_t>(file->size()));
    close(fds[1]);
    FILE* in = fdopen(fds[0], "rb");
    CSwfProcessor p;
    EXPECT_EQ(p.LoadMovieFromFile(in, 0), 1);
    std::fclose(in);
    EXPECT_EQ(p.SaveToMemory(0), testing_support::Decompress(*file));
  }
  // A pipe that ends before the declared length is a short file.
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  ASSERT_EQ(write(fds[1], plain.data(), plain.size() - 1), static_cast<ssize_t>(plain.size() - 1));
  close(fds[1]);
  FILE* in = fdopen(fds[0], "rb");
  CSwfProcessor p;
  // One byte short of its declared length, the piped plain movie returns 0, as a short file does.
  EXPECT_EQ(p.LoadMovieFromFile(in, 0), 0);
  std::fclose(in);
}

// Runs of records that nothing rebuilds are held as one object each, and written back
// byte for byte.
TEST(ProcessTags, runs_of_frames_and_raw_records_are_kept_as_one_tag_each) {
  const Bytes place = TagRecord(swf::kTagRemoveObject2, {1, 0});
  // Code 1000 has no handler of its own and joins the run like the other raw records.
  const Bytes unnamed = TagRecord(1000, {});
  const Bytes longForm = TagRecord(swf::kTagStartSound, {1, 0, 0}, true);
  const Bytes shape = TagRecord(swf::kTagDefineShape, {1, 0, 9});
  const Bytes tags = Cat({kShowFrame, kShowFrame, kShowFrame, place, unnamed, longForm, shape,
                          place, kShowFrame, kEnd});
  CSwfProcessor p;
  ASSERT_EQ(p.LoadMovieFromMemory(PlainMovie(tags), 0), 1);
  std::vector<std::string> names;
  for (swf::TagBase* t = p.Model().Children(); t; t = t->Next()) names.push_back(t->Name());
  // The three ShowFrames become one object, and the five records up to the next ShowFrame become
  // one chunk.
  EXPECT_EQ(names, (std::vector<std::string>{"showframe", "chunk", "showframe", "end"}));
  auto* frames = static_cast<swf::TagShowFrame*>(p.Model().Children());
  // Count gives how many ShowFrames the run stands for.
  EXPECT_EQ(frames->Count(), 3u);
  // The ShowFrame after the chunk is numbered 3, following the run's three.
  EXPECT_EQ(frames->Next()->Next()->FrameNumber(), 3);
  const Bytes out = p.SaveToMemory(0);
  EXPECT_EQ(Bytes(out.begin() + static_cast<long>(FirstTagOffset(out)), out.end()), tags);
  EXPECT_EQ(FrameCountOf(out), 1);  // the declared count, as the frames are unchanged
}

}  // namespace
