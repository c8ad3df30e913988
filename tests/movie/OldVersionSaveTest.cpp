// Movies below version 6 are saved with their own version and Windows-1252 strings, and
// raised to version 6 only when something in them needs it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "movie/CSwfProcessor.h"
#include "swf/Diagnostics.h"

namespace {

using testing_support::Bytes;
using testing_support::ActionRecord;
using testing_support::Cat;
using testing_support::Str;
using testing_support::U32;
using testing_support::SplitTag;
using testing_support::TagRecord;
using testing_support::U16;
using testing_support::U8;


// A version-5 style movie: a script with 8-bit strings and a jump over them, a label, a clip
// with a name and a 16-bit clip event whose script has an 8-bit string, and a kept edit text.
Bytes OldTags() {
  // Two of the string's bytes are above 0x7F. Once raised, each becomes two UTF-8 bytes, so the
  // push body grows by 2.
  const Bytes push = ActionRecord(0x96, Cat({U8(0), Str("Gr\xFC\xDF" "e")}));
  // The jump offset equals the push size, so it lands just after the push. The raised test checks
  // that it still does after the push has grown.
  const Bytes script = Cat({ActionRecord(0x99, U16(static_cast<uint16_t>(push.size()))), push,
                            ActionRecord(0x83, Cat({Str("http://caf\xE9.example/"), Str("_blank")})),
                            U8(0)});
  const Bytes eventScript = Cat({ActionRecord(0x96, Cat({U8(0), Str("\xE9t\xE9")})), U8(0x26), U8(0)});
  // The clip name is followed by clip events in 16-bit form: a reserved word, the all-events word,
  // one event with its flags, size and script, and a 16-bit zero end.
  const Bytes place = Cat({U8(0xA2), U16(1), U16(2), Str("na\xEFve"), U16(0), U16(0x0040),
                           U16(0x0040), U32(static_cast<uint32_t>(eventScript.size())),
                           eventScript, U16(0)});
  // The edit text has id 3, a zero rectangle, flags 0x0080, and then two terminated strings, a
  // variable name and a text. Each of them holds a byte above 0x7F.
  const Bytes edit = Cat({U16(3), Bytes{0x08, 0x00}, U16(0x0080), Str("v\xE9"), Str("\x80" "5")});
  // The raised test indexes tags[0] to tags[3] in exactly this order.
  return Cat({TagRecord(swf::kTagDefineEditText, edit), TagRecord(swf::kTagDoAction, script),
              TagRecord(swf::kTagFrameLabel, Str("\xE9t\xE9")),
              TagRecord(swf::kTagPlaceObject2, place), TagRecord(swf::kTagShowFrame, {}),
              TagRecord(swf::kTagEnd, {})});
}

// Set by the hooks below: what a clip name and a script string become.
std::string gNewName;
// This hook and SameUrl accept every string offered without changing it. A substituted movie must
// then save exactly as an unhooked one does.
int32_t SameString(CString&, void*) { return 1; }
int32_t SameUrl(CString&, CString&, void*) { return 1; }
// The new name comes from gNewName, so that global must be set before the movie is loaded and
// saved.
int32_t RenameClip(CString& value, void*) {
  value = CString(gNewName.c_str());
  return 1;
}

struct Saved {
  Bytes movie;
  std::vector<std::string> warnings;
};

// Diagnostics are captured for the whole load and save. A compressed result is decompressed, so
// callers always compare plain bytes. An empty newName leaves HookClipName as the substitute
// setting chose.
Saved LoadAndSave(const Bytes& movie, bool substituteAll, const std::string& newName = "",
                  int compress = 0) {
  Saved result;
  swf::DiagnosticScope scope(
      [&](std::string_view line) { result.warnings.emplace_back(line); });
  CSwfProcessor p;
  if (substituteAll) {
    p.HookGetUrl = SameUrl;
    p.HookString = p.HookFrameLabel = p.HookClipName = SameString;
  }
  // The assignment is made on every call, so RenameClip never sees a name left over from an
  // earlier case.
  gNewName = newName;
  if (!newName.empty()) p.HookClipName = RenameClip;
  EXPECT_EQ(p.LoadMovieFromMemory(movie, 0), 1);
  result.movie = p.SaveToMemory(compress);
  if (compress) result.movie = testing_support::Decompress(result.movie);
  return result;
}

// The tag records are rebuilt with their original long-header flag. The comparison therefore
// covers records alone, not the header in front of them.
Bytes RecordsOf(const Bytes& movie) {
  Bytes out;
  for (const SplitTag& tag : testing_support::MovieTagRecords(movie)) {
    const Bytes record = TagRecord(tag.code, tag.body, tag.longHeader);
    out.insert(out.end(), record.begin(), record.end());
  }
  return out;
}

TEST(OldVersionSave, every_version_below_6_is_kept_with_its_records) {
  // 4 versions times 2 hook settings times 2 compressions gives 16 saves, each of which must keep
  // its records byte for byte and warn about nothing.
  for (const uint8_t version : {1, 3, 4, 5}) {
    for (const bool substitute : {false, true}) {
      for (const int compress : {0, 1}) {
        SCOPED_TRACE(testing::Message() << "version " << int(version) << ", substitute "
                                        << substitute << ", compress " << compress);
        const Bytes movie = testing_support::PlainMovie(OldTags(), version);
        const Saved saved = LoadAndSave(movie, substitute, "", compress);
        ASSERT_GT(saved.movie.size(), 8u);
        // Byte 3 of a movie's header is its version.
        EXPECT_EQ(saved.movie[3], version);
        EXPECT_EQ(RecordsOf(saved.movie), RecordsOf(movie));
        EXPECT_TRUE(saved.warnings.empty());
      }
    }
  }
}

TEST(OldVersionSave, a_new_string_windows_1252_holds_is_written_in_it) {
  const Bytes movie = testing_support::PlainMovie(OldTags(), 5);
  // Both é and € have Windows-1252 bytes, so the name is written as those bytes, the version stays
  // 5 and no warning is given.
  const Saved saved = LoadAndSave(movie, false, "caf\xC3\xA9 \xE2\x82\xAC");  // "café €"
  EXPECT_EQ(saved.movie[3], 5);
  const Bytes records = RecordsOf(saved.movie);
  const Bytes name = Str("caf\xE9 \x80");
  EXPECT_NE(std::search(records.begin(), records.end(), name.begin(), name.end()), records.end());
  EXPECT_TRUE(saved.warnings.empty());
}

TEST(OldVersionSave, a_character_windows_1252_lacks_raises_the_movie_and_converts_it) {
  const Bytes movie = testing_support::PlainMovie(OldTags(), 5);
  for (const int compress : {0, 1}) {
    const Saved saved = LoadAndSave(movie, false, "\xCE\xA9mega", compress);  // "Ωmega"
    ASSERT_GT(saved.movie.size(), 8u);
    // Omega has no Windows-1252 byte, so the whole movie is raised and a single warning names both
    // versions and the string that forced the raise.
    EXPECT_EQ(saved.movie[3], 6);
    ASSERT_EQ(saved.warnings.size(), 1u);
    EXPECT_NE(saved.warnings[0].find("raised from version 5 to 6"), std::string::npos);
    EXPECT_NE(saved.warnings[0].find("\xCE\xA9mega"), std::string::npos);

    const auto tags = testing_support::MovieTagRecords(saved.movie);
    // Six records: the four content tags, then ShowFrame and End.
    ASSERT_EQ(tags.size(), 6u);
    // Every string of the kept tags is UTF-8 now; the jump still lands after the push.
    const Bytes push = ActionRecord(0x96, Cat({U8(0), Str("Gr\xC3\xBC\xC3\x9F" "e")}));
    EXPECT_EQ(tags[0].body, Cat({U16(3), Bytes{0x08, 0x00}, U16(0x0080), Str("v\xC3\xA9"),
                                 Str("\xE2\x82\xAC" "5")}));
    EXPECT_EQ(tags[1].body,
              Cat({ActionRecord(0x99, U16(static_cast<uint16_t>(push.size()))), push,
                   ActionRecord(0x83, Cat({Str("http://caf\xC3\xA9.example/"), Str("_blank")})), U8(0)}));
    EXPECT_EQ(tags[2].body, Str("\xC3\xA9t\xC3\xA9"));
    // The new name in UTF-8, the clip events in 32 bits.
    const Bytes eventScript =
        Cat({ActionRecord(0x96, Cat({U8(0), Str("\xC3\xA9t\xC3\xA9")})), U8(0x26), U8(0)});
    // Each 16-bit flag word of the clip events gains a zero word, the end mark becomes a 32-bit
    // zero, and the event size is that of the converted script.
    EXPECT_EQ(tags[3].body,
              Cat({U8(0xA2), U16(1), U16(2), Str("\xCE\xA9mega"), U16(0), U16(0x0040), U16(0),
                   U16(0x0040), U16(0), U32(static_cast<uint32_t>(eventScript.size())),
                   eventScript, U32(0)}));
  }
}

// The second save must equal the first, so strings that are already UTF-8 are not converted again,
// and the version-6 event form is not widened twice.
TEST(OldVersionSave, a_raised_movie_saves_the_same_again) {
  swf::DiagnosticScope quiet([](std::string_view) {});
  CSwfProcessor p;
  gNewName = "\xCE\xA9";
  p.HookClipName = RenameClip;
  ASSERT_EQ(p.LoadMovieFromMemory(testing_support::PlainMovie(OldTags(), 4), 0), 1);
  const Bytes first = p.SaveToMemory(0);
  EXPECT_EQ(first[3], 6);
  EXPECT_EQ(p.SaveToMemory(0), first);
}

TEST(OldVersionSave, movies_of_version_6_and_later_keep_their_form) {
  // Even with every hook set, movies of version 6 or later keep their raw 8-bit strings as they
  // are, byte for byte.
  for (const uint8_t version : {6, 7, 10}) {
    SCOPED_TRACE(int(version));
    const Bytes movie = testing_support::PlainMovie(OldTags(), version);
    const Saved saved = LoadAndSave(movie, true);
    EXPECT_EQ(saved.movie[3], version);
    EXPECT_EQ(RecordsOf(saved.movie), RecordsOf(movie));
  }
}

}  // namespace
