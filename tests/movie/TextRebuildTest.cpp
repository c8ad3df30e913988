// Static and edit texts rebuilt with a system font, at the processor level: movies built
// byte by byte are loaded with text hooks, saved, and read back through the same hooks.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "movie/CDefineText.h"
#include "movie/CSwfProcessor.h"
#include "movie/TextMovies.h"
#include "swf/Errors.h"
#include "swf/TagFont.h"
#include "swf/TagUnknown.h"

namespace {

using namespace text_movies;

// Loads `movie` with `host` answering; the error code when the load fails, else -1.
int Load(CSwfProcessor& processor, Host& host, const Bytes& movie) {
  Attach(processor, host);
  try {
    processor.LoadMovieFromMemory(movie, CSwfProcessor::kModeWalk);
  } catch (const swf::Error& e) {
    return e.Code();
  }
  return -1;
}

// What a host answering 1 and changing nothing sees in `movie`.
Host ReadBack(const Bytes& movie) {
  CSwfProcessor processor;
  Host host;
  EXPECT_EQ(Load(processor, host, movie), -1);
  return host;
}

int CountTags(swf::TagBase* first, const char* name, int code = -1) {
  int n = 0;
  for (swf::TagBase* tag = first; tag; tag = tag->Next()) {
    if (tag->IsA(name) &&
        (code < 0 || static_cast<swf::TagUnknown*>(tag)->Code() == code)) {
      ++n;
    }
    n += CountTags(tag->Children(), name, code);
  }
  return n;
}

// Records of `code` kept as they were: tags of their own or records in runs.
int CountKept(swf::TagBase* first, int code) {
  int n = 0;
  for (swf::TagBase* tag = first; tag; tag = tag->Next()) {
    if (tag->IsA("unknown") && static_cast<swf::TagUnknown*>(tag)->Code() == code) ++n;
    if (tag->IsA("chunk")) {
      const auto* run = static_cast<swf::TagChunk*>(tag);
      for (const auto& record : testing_support::SplitTagRecords(
               std::span<const uint8_t>(run->Bytes(), static_cast<size_t>(run->Size())))) {
        if (record.code == code) ++n;
      }
    }
    n += CountKept(tag->Children(), code);
  }
  return n;
}

const Bytes kFont = Font2(5, "DejaVu Sans", "Hello");  // glyphs H e l l o

// A rebuilt text left unchanged reads back run for run: text, colour and position.
void ExpectSameRuns(const Host& back, const Host& host) {
  ASSERT_EQ(back.runs.size(), host.runs.size());
  for (size_t i = 0; i < host.runs.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(back.runs[i].text, host.runs[i].text);
    EXPECT_EQ(back.runs[i].color, host.runs[i].color);
    EXPECT_EQ(back.runs[i].alpha, host.runs[i].alpha);
    EXPECT_EQ(back.runs[i].x, host.runs[i].x);
    EXPECT_EQ(back.runs[i].y, host.runs[i].y);
  }
}

TextRun Styled(std::vector<uint32_t> glyphs, uint32_t color = 0xFF0000FF) {
  TextRun r;
  r.fontId = 5;
  r.color = color;
  r.x = 20;
  r.y = 300;
  r.glyphs = std::move(glyphs);
  return r;
}

TEST(TextRebuild_Static, ChangedStringAndColourAreSavedAndReadBack) {
  const Bytes movie = Movie(Cat({kFont, Text(11, 7, {Styled({0, 1, 2, 3, 4})})}));
  CSwfProcessor processor;
  Host host;
  host.changeRun = [](RunSeen& r) {
    r.text = " Hole in one";  // spaces survive the round trip
    r.color = 0x00FF00;
  };
  ASSERT_EQ(Load(processor, host, movie), -1);
  ASSERT_EQ(host.runs.size(), 1u);
  EXPECT_EQ(host.runs[0].text, "Hello");
  EXPECT_EQ(host.runs[0].font, "DejaVu Sans");
  EXPECT_EQ(host.runs[0].color, 0x0000FF);  // read as 0xRRGGBB
  EXPECT_EQ(host.runs[0].alpha, 255);
  EXPECT_EQ(host.runs[0].x, 20);
  EXPECT_EQ(host.runs[0].y, 300);
  EXPECT_EQ(host.runs[0].height, 240);
  EXPECT_EQ(host.runs[0].advance, INT32_MIN);
  EXPECT_NE(processor.RewrittenTextIds.Find(7), nullptr);

  const Host back = ReadBack(processor.SaveToMemory(0));
  ASSERT_EQ(back.runs.size(), 1u);
  EXPECT_EQ(back.runs[0].text, " Hole in one");
  EXPECT_EQ(back.runs[0].color, 0x00FF00);
  EXPECT_EQ(back.runs[0].alpha, 255);
  EXPECT_EQ(back.runs[0].height, 240);
  EXPECT_EQ(back.runs[0].y, 300);
}

TEST(TextRebuild_Static, TwoRunsKeepTheirColoursWhenUnchanged) {
  TextRun second;
  second.color = 0x80FF0000;
  second.x = 600;
  second.glyphs = {2, 4};
  const Bytes movie = Movie(Cat({kFont, Text(33, 7, {Styled({0, 1}), second})}));
  CSwfProcessor processor;
  Host host;
  ASSERT_EQ(Load(processor, host, movie), -1);
  ASSERT_EQ(host.runs.size(), 2u);
  EXPECT_EQ(host.runs[1].color, 0xFF0000);
  EXPECT_EQ(host.runs[1].alpha, 0x80);
  EXPECT_EQ(host.runs[1].x, 600);
  EXPECT_EQ(host.runs[1].y, 300);  // an x offset alone leaves the line where it was

  ExpectSameRuns(ReadBack(processor.SaveToMemory(0)), host);
}

TEST(TextRebuild_Static, TextsSharingAFontGetOneFontInPlaceOfTheOld) {
  const Bytes movie = Movie(Cat({kFont, Text(11, 7, {Styled({0, 1})}),
                                 Text(11, 8, {Styled({2, 3, 4})})}));
  CSwfProcessor processor;
  Host host;
  int call = 0;
  // New strings the movie's font cannot spell: both texts need a system face.
  host.changeRun = [&call](RunSeen& r) {
    r.font = call++ == 0 ? "DejaVu Sans" : "Liberation Serif";
    r.bold = 0;
    r.text = call == 1 ? "Hi" : "you";
  };
  ASSERT_EQ(Load(processor, host, movie), -1);
  swf::TagBase* first = processor.Model().Children();
  EXPECT_EQ(CountTags(first, "font"), 1);
  EXPECT_EQ(CountKept(first, 48), 0);
  ASSERT_TRUE(first->IsA("font"));  // where the DefineFont2 stood
  auto* font = static_cast<swf::TagFont*>(first);
  EXPECT_EQ(font->Id(), 5);
  ASSERT_NE(font->GetName(), nullptr);
  EXPECT_EQ(std::string(font->GetName()).rfind("DejaVu Sans", 0), 0u) << font->GetName();
  EXPECT_EQ(FindFontTag(processor.Model().Children()->Next(), 5), font);

  const Bytes saved = processor.SaveToMemory(0);
  int fonts = 0;
  for (const Record& r : Records(saved))
    fonts += (r.code == swf::kTagDefineFont2 || r.code == swf::kTagDefineFont);
  EXPECT_EQ(fonts, 1);
  const Host back = ReadBack(saved);
  ASSERT_EQ(back.runs.size(), 2u);
  EXPECT_EQ(back.runs[0].text, "Hi");
  EXPECT_EQ(back.runs[1].text, "you");
}

TEST(TextRebuild_Static, DefineFontWithItsInfoIsReplacedWhereItStood) {
  // DefineFont 5 with two empty glyphs, then DefineFontInfo naming them "Hi".
  const Bytes defineFont =
      testing_support::TagRecord(swf::kTagDefineFont, {5, 0, 4, 0, 6, 0, 0x10, 0, 0x10, 0});
  const Bytes info = {5,   0,   11,  'D', 'e', 'j', 'a', 'V', 'u',
                      ' ', 'S', 'a', 'n', 's', 0,   'H', 'i'};
  const Bytes movie =
      Movie(Cat({defineFont, testing_support::TagRecord(swf::kTagDefineFontInfo, info),
                 Text(11, 7, {Styled({0, 1})})}));
  CSwfProcessor processor;
  Host host;
  ASSERT_EQ(Load(processor, host, movie), -1);
  ASSERT_EQ(host.runs.size(), 1u);
  EXPECT_EQ(host.runs[0].text, "Hi");
  swf::TagBase* first = processor.Model().Children();
  EXPECT_TRUE(first->IsA("font"));
  EXPECT_EQ(CountKept(first, 10), 0);
  EXPECT_EQ(CountKept(first, 13), 0);
  EXPECT_EQ(ReadBack(processor.SaveToMemory(0)).runs.at(0).text, "Hi");
}

// Runs whose style record leaves out an offset start where the previous glyphs left the pen
// (every glyph of these movies advances 100 twips), as the player draws them.
TEST(TextRebuild_Static, RunsWithoutOffsetsStartAtThePen) {
  TextRun sameLine;  // a colour change only
  sameLine.color = 0xFF00FF00;
  sameLine.glyphs = {2, 3};
  TextRun nextLine;  // a new line given by y alone
  nextLine.y = 600;
  nextLine.glyphs = {4};
  const Bytes movie = Movie(Cat({kFont, Text(11, 7, {Styled({0, 1}), sameLine, nextLine})}));
  CSwfProcessor processor;
  Host host;
  ASSERT_EQ(Load(processor, host, movie), -1);
  ASSERT_EQ(host.runs.size(), 3u);
  EXPECT_EQ(host.runs[0].x, 20);
  EXPECT_EQ(host.runs[1].x, 220);
  EXPECT_EQ(host.runs[1].y, 300);
  EXPECT_EQ(host.runs[2].x, 420);
  EXPECT_EQ(host.runs[2].y, 600);

  // Rebuilt, each run keeps its own start instead of piling onto the first.
  ExpectSameRuns(ReadBack(processor.SaveToMemory(0)), host);
}

// The decisions for unusual static texts, and the answers that leave a text raw.
struct Case {
  const char* name;
  Bytes tags;
  int32_t answer;
  int error;                 // -1: loads
  bool raw;                  // the text tag is kept verbatim
  std::vector<std::string> runs;  // what the host is offered
  const char* newText = nullptr;  // the host's new string for every run, if any
};

class TextRebuild_Cases : public testing::TestWithParam<Case> {};

TEST_P(TextRebuild_Cases, Behave) {
  const Case& c = GetParam();
  const Bytes movie = Movie(c.tags);
  CSwfProcessor processor;
  Host host;
  host.answer = c.answer;
  if (c.newText) host.changeRun = [&c](RunSeen& r) { r.text = c.newText; };
  testing::internal::CaptureStderr();
  const int error = Load(processor, host, movie);
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(error, c.error);
  EXPECT_EQ(host.beforeCalls, 1);
  std::vector<std::string> texts;
  for (const RunSeen& r : host.runs) texts.push_back(r.text);
  EXPECT_EQ(texts, c.runs);
  if (error >= 0) return;
  const int rawTexts = CountKept(processor.Model().Children(), 11) +
                       CountKept(processor.Model().Children(), 33);
  EXPECT_EQ(rawTexts, c.raw ? 1 : 0);
  if (c.raw) {
    // The raw text keeps its font definition too.
    EXPECT_EQ(CountKept(processor.Model().Children(), 48), 1);
    const Bytes saved = processor.SaveToMemory(0);
    EXPECT_EQ(saved, movie);
  }
}

TextRun NoFont() {
  TextRun r;
  r.color = 0xFF000000;
  r.glyphs = {0, 1};
  return r;
}

TextRun OtherFont() {
  TextRun r = Styled({0});
  r.fontId = 9;
  return r;
}

INSTANTIATE_TEST_SUITE_P(
    Texts, TextRebuild_Cases,
    testing::Values(
        Case{"GlyphBeyondTheFontOffersReplacementCharacter",
             Cat({kFont, Text(11, 7, {Styled({0, 200, 4})})}), 1, -1, false,
             {"H\xEF\xBF\xBDo"}},
        Case{"NoGlyphRecordStaysRaw", Cat({kFont, Text(11, 7, {Styled({})})}), 1, -1, true, {}},
        Case{"RunWithoutFontStaysRaw", Cat({kFont, Text(11, 7, {NoFont()})}), 1, -1, true, {}},
        Case{"FontTheMovieLacksStaysRaw", Cat({kFont, Text(11, 7, {OtherFont()})}), 1, -1, true,
             {}},
        Case{"FontFileMissingFailsANewString",
             Cat({Font2(5, "/no/such/font.ttf", "Hello"), Text(11, 7, {Styled({0})})}), 1,
             swf::kErrLoadFont, false, {"H"}, "Hi"},
        Case{"FontFileMissingKeepsTheMoviesGlyphs",
             Cat({Font2(5, "/no/such/font.ttf", "Hello"), Text(11, 7, {Styled({0})})}), 1, -1,
             false, {"H"}},
        Case{"AnsweredNoStaysRaw", Cat({kFont, Text(11, 7, {Styled({0, 1})})}), 0, -1, true,
             {}},
        Case{"MissingEndRecordStaysRaw", Cat({kFont, Text(11, 7, {Styled({0, 1})}, false)}), 1,
             -1, true, {}},
        Case{"OversizedGlyphBitsStaysRaw", Cat({kFont, Text(11, 7, {Styled({0})}, true, 40)}),
             1, -1, true, {}},
        Case{"CutInsideGlyphsStaysRaw",
             Cat({kFont, testing_support::TagRecord(
                             11, Bytes{7, 0, 0, 0, 8, 8, 0x88, 5, 0, 240, 0, 5, 1})}),
             1, -1, true, {}}),
    [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

TEST(TextRebuild_Edit, ChangedTextKeepsColourAndFlags) {
  const Bytes movie = Movie(Cat({kFont, EditText(9, Edit{})}));
  CSwfProcessor processor;
  Host host;
  host.changeEdit = [](EditSeen& e) { e.text = "new text"; };
  ASSERT_EQ(Load(processor, host, movie), -1);
  ASSERT_EQ(host.edits.size(), 1u);
  EXPECT_EQ(host.edits[0].text, "old");
  EXPECT_EQ(host.edits[0].font, "DejaVu Sans");
  EXPECT_EQ(static_cast<uint32_t>(host.edits[0].color), 0xFFFF0000u);
  EXPECT_EQ(host.edits[0].var, "field");
  EXPECT_NE(processor.RewrittenTextIds.Find(9), nullptr);

  const Host back = ReadBack(processor.SaveToMemory(0));
  ASSERT_EQ(back.edits.size(), 1u);
  EXPECT_EQ(back.edits[0].text, "new text");
  EXPECT_EQ(static_cast<uint32_t>(back.edits[0].color), 0xFFFF0000u);
  EXPECT_EQ(back.edits[0].var, "field");
  EXPECT_EQ(back.edits[0].height, 240);
  EXPECT_EQ(back.edits[0].flags & 0x00FF, 0x0085);
}

TEST(TextRebuild_Edit, TextWithoutItsFlagIsNotWritten) {
  const Bytes movie = Movie(Cat({kFont, EditText(9, Edit{})}));
  CSwfProcessor processor;
  Host host;
  host.changeEdit = [](EditSeen& e) {
    e.flags = static_cast<uint16_t>(e.flags & ~0x0080);
    e.text = "ignored";
  };
  ASSERT_EQ(Load(processor, host, movie), -1);
  const Host back = ReadBack(processor.SaveToMemory(0));
  ASSERT_EQ(back.edits.size(), 1u);
  EXPECT_EQ(back.edits[0].flags & 0x0080, 0);
  EXPECT_EQ(back.edits[0].text, "");
}

TEST(TextRebuild_Edit, EditTextSharesTheStaticTextsFont) {
  const Bytes movie = Movie(Cat({kFont, Text(11, 7, {Styled({0, 1})}), EditText(9, Edit{})}));
  CSwfProcessor processor;
  Host host;
  ASSERT_EQ(Load(processor, host, movie), -1);
  EXPECT_EQ(CountTags(processor.Model().Children(), "font"), 1);
  const Host back = ReadBack(processor.SaveToMemory(0));
  EXPECT_EQ(back.runs.size(), 1u);
  EXPECT_EQ(back.edits.size(), 1u);
}

TEST(TextRebuild_Edit, DamagedFieldStaysRaw) {
  Bytes tag = EditText(9, Edit{});
  tag[0] = static_cast<uint8_t>((tag[0] & 0xC0) | ((tag[0] & 0x3F) - 4));  // cut the strings
  tag.resize(tag.size() - 4);
  const Bytes movie = Movie(Cat({kFont, tag}));
  CSwfProcessor processor;
  Host host;
  ASSERT_EQ(Load(processor, host, movie), -1);
  EXPECT_TRUE(host.edits.empty());
  EXPECT_EQ(CountKept(processor.Model().Children(), 37), 1);
}

// A text left as it was still draws with the movie's own font: when another text using
// that font is rebuilt, the movie's definition stays and the rebuilt font takes a free id.
struct KeptFontCase {
  const char* name;
  Bytes tags;
  std::vector<int32_t> answers;  // to HookBeforeSubText, text by text
  // The font records saved, in order, as code * 1000 + id: a rebuilt font is a DefineFont
  // (10) with its DefineFontInfo2 (62); the movie's own are DefineFont2 (48), or 10 and 13.
  std::vector<int> fonts;
  std::vector<std::string> texts;  // every run read back from the saved movie
};

class TextRebuild_KeptFonts : public testing::TestWithParam<KeptFontCase> {};

TEST_P(TextRebuild_KeptFonts, Behave) {
  const KeptFontCase& c = GetParam();
  CSwfProcessor processor;
  Host host;
  host.answers = c.answers;
  host.changeRun = [](RunSeen& r) { r.text = "Hole"; };
  host.changeEdit = [](EditSeen& e) { e.text = "Hole"; };
  testing::internal::CaptureStderr();
  ASSERT_EQ(Load(processor, host, Movie(c.tags)), -1);
  testing::internal::GetCapturedStderr();
  const Bytes saved = processor.SaveToMemory(0);

  std::vector<int> fonts;  // code and id of each font record
  for (const Record& r : Records(saved)) {
    if ((r.code == swf::kTagDefineFont || r.code == swf::kTagDefineFontInfo ||
         r.code == swf::kTagDefineFont2 || r.code == swf::kTagDefineFontInfo2) &&
        r.body.size() >= 2) {
      fonts.push_back(r.code * 1000 + (r.body[0] | r.body[1] << 8));
    }
  }
  EXPECT_EQ(fonts, c.fonts);

  testing::internal::CaptureStderr();
  const Host back = ReadBack(saved);
  testing::internal::GetCapturedStderr();
  std::vector<std::string> texts;
  for (const RunSeen& r : back.runs) texts.push_back(r.text);
  for (const EditSeen& e : back.edits) texts.push_back(e.font + ":" + e.text);
  EXPECT_EQ(texts, c.texts);
}

Bytes ImportAssets(uint16_t id) {
  Bytes body = {'u', '.', 's', 'w', 'f', 0, 1, 0};
  body.push_back(static_cast<uint8_t>(id)), body.push_back(static_cast<uint8_t>(id >> 8));
  body.insert(body.end(), {'n', 0});
  return testing_support::TagRecord(swf::kTagImportAssets, body);
}

const Bytes kDefineFontHi =
    testing_support::TagRecord(swf::kTagDefineFont, {5, 0, 4, 0, 6, 0, 0x10, 0, 0x10, 0});
const Bytes kFontInfoHi = testing_support::TagRecord(
    13, {5, 0, 11, 'D', 'e', 'j', 'a', 'V', 'u', ' ', 'S', 'a', 'n', 's', 0, 'H', 'i'});

INSTANTIATE_TEST_SUITE_P(
    Texts, TextRebuild_KeptFonts,
    testing::Values(
        KeptFontCase{"AllRebuiltReplaceTheFont",
                     Cat({kFont, Text(11, 7, {Styled({0, 1})}), Text(11, 8, {Styled({2})})}),
                     {1}, {10005, 62005}, {"Hole", "Hole"}},
        KeptFontCase{"LaterTextLeftAsItWas",
                     Cat({kFont, Text(11, 7, {Styled({0, 1})}), Text(11, 8, {Styled({2, 3, 4})})}),
                     {1, 0}, {48005, 10009, 62009}, {"Hole", "llo"}},
        KeptFontCase{"EarlierTextLeftAsItWas",
                     Cat({kFont, Text(11, 7, {Styled({0, 1})}), Text(11, 8, {Styled({2, 3, 4})})}),
                     {0, 1}, {48005, 10009, 62009}, {"He", "Hole"}},
        KeptFontCase{"EditTextLeftAsItWas",
                     Cat({kFont, EditText(7, Edit{}), Text(11, 8, {Styled({0})})}),
                     {0, 1}, {48005, 10009, 62009}, {"Hole", "DejaVu Sans:old"}},
        KeptFontCase{"DefineFontAndItsInfoComeBack",
                     Cat({kDefineFontHi, kFontInfoHi, Text(11, 7, {Styled({0, 1})}),
                          Text(11, 8, {Styled({1})})}),
                     {1, 0}, {10005, 13005, 10009, 62009}, {"Hole", "i"}},
        KeptFontCase{"ImportedIdsAreNotReused",
                     Cat({ImportAssets(40), kFont, Text(11, 7, {Styled({0})}),
                          Text(11, 8, {Styled({1})})}),
                     {1, 0}, {48005, 10041, 62041}, {"Hole", "e"}}),
    [](const testing::TestParamInfo<KeptFontCase>& info) {
      return std::string(info.param.name);
    });

// The movie's font, taken out for a rebuilt text, is released cleanly when a later text
// fails the load (the sanitizer build checks the release).
TEST(TextRebuild_Failure, AFontTakenOutIsReleasedWhenALaterTextFails) {
  TextRun other = Styled({0});
  other.fontId = 6;
  const Bytes movie = Movie(Cat({kFont, Text(11, 7, {Styled({0})}),
                                 Font2(6, "/no/such/font.ttf", "Hello"), Text(11, 8, {other})}));
  auto processor = std::make_unique<CSwfProcessor>();
  Host host;
  host.changeRun = [](RunSeen& r) { r.text = "Hi"; };
  EXPECT_EQ(Load(*processor, host, movie), swf::kErrLoadFont);
  processor.reset();
}

// Only a text drawn with a system face loses the advanced renderer's bits: the movie's own
// glyphs (a text given back as it was) and texts left raw keep them.
TEST(TextRebuild_Csm, RendererBitsClearedForSystemGlyphsOnly) {
  const Bytes movie = Movie(Cat({kFont, Text(11, 7, {Styled({0})}), Csm(7, 0xC8),
                                 Text(11, 8, {}), Csm(8, 0xC8), Text(11, 9, {Styled({1})}),
                                 Csm(9, 0xC8)}));
  CSwfProcessor processor;
  Host host;
  host.changeRun = [](RunSeen& r) {
    if (r.text == "H") r.text = "Hi";
  };
  ASSERT_EQ(Load(processor, host, movie), -1);
  std::vector<int> flags;
  for (const Record& r : Records(processor.SaveToMemory(0))) {
    if (r.code == swf::kTagCSMTextSettings && r.body.size() >= 3) flags.push_back(r.body[2]);
  }
  EXPECT_EQ(flags, (std::vector<int>{0x08, 0xC8, 0xC8}));
}

std::vector<Bytes> Bodies(const Bytes& movie, int code) {
  std::vector<Bytes> out;
  for (const Record& r : Records(movie)) {
    if (r.code == code) out.push_back(r.body);
  }
  return out;
}

// The saved records of fonts and texts, in order, as code * 1000 + id.
std::vector<int> FontAndTextOrder(const Bytes& movie) {
  std::vector<int> out;
  for (const Record& r : Records(movie)) {
    if ((r.code == swf::kTagDefineFont || r.code == swf::kTagDefineFont2 ||
         r.code == swf::kTagDefineText) && r.body.size() >= 2) {
      out.push_back(r.code * 1000 + (r.body[0] | r.body[1] << 8));
    }
  }
  return out;
}

const Bytes kLaidOutFont = Font2Layout(5, "DejaVu Sans", "Hello");

// Given back with the same strings, a text draws with the movie's own font exactly as it
// did: the font record is written as it was, the glyph records hold the same glyphs,
// advances, sizes and positions.
TEST(TextRebuild_MovieGlyphs, SameStringsKeepTheMoviesFontAndRecords) {
  TextRun big = Styled({2, 3});
  big.height = 600;
  big.x = 500;
  big.advance = 300;
  const Bytes movie = Movie(Cat({kLaidOutFont, Text(11, 7, {Styled({0, 1}), big})}));
  CSwfProcessor processor;
  Host host;
  ASSERT_EQ(Load(processor, host, movie), -1);
  const Bytes saved = processor.SaveToMemory(0);
  EXPECT_EQ(Bodies(saved, swf::kTagDefineFont2), Bodies(movie, swf::kTagDefineFont2));
  EXPECT_EQ(FontAndTextOrder(saved), (std::vector<int>{48005, 11007}));
  const auto before = SavedRuns(Bodies(movie, swf::kTagDefineText).at(0), swf::kTagDefineText);
  const auto after = SavedRuns(Bodies(saved, swf::kTagDefineText).at(0), swf::kTagDefineText);
  ASSERT_EQ(after.size(), 2u);
  EXPECT_EQ(after, before);
  EXPECT_EQ(after[1].height, 600);
}

// New strings of letters the font has keep the movie's font too, laid out with its
// advances (100 + 10 * glyph number EM units here) at each run's own size.
TEST(TextRebuild_MovieGlyphs, LettersTheFontHasKeepTheMoviesFont) {
  TextRun big = Styled({2});
  big.height = 1024;
  const Bytes movie = Movie(Cat({kLaidOutFont, Text(11, 7, {Styled({0}), big})}));
  CSwfProcessor processor;
  Host host;
  host.changeRun = [](RunSeen& r) { r.text = r.height == 1024 ? "oleH" : "eH"; };
  ASSERT_EQ(Load(processor, host, movie), -1);
  const Bytes saved = processor.SaveToMemory(0);
  EXPECT_EQ(Bodies(saved, swf::kTagDefineFont2), Bodies(movie, swf::kTagDefineFont2));
  const auto after = SavedRuns(Bodies(saved, swf::kTagDefineText).at(0), swf::kTagDefineText);
  ASSERT_EQ(after.size(), 2u);
  using G = std::vector<std::pair<uint32_t, int32_t>>;
  EXPECT_EQ(after[0].height, 240);
  EXPECT_EQ(after[0].glyphs, (G{{1, 110 * 240 / 1024}, {0, 100 * 240 / 1024}}));
  EXPECT_EQ(after[1].height, 1024);
  // 'l' is glyph 2, the first of the two
  EXPECT_EQ(after[1].glyphs, (G{{4, 140}, {2, 120}, {1, 110}, {0, 100}}));
}

// Each run keeps its own size, colour and font when the text is redrawn with a system
// face; every glyph keeps its advance, so nothing collides.
TEST(TextRebuild_Static, RunsKeepTheirOwnSizesAndFonts) {
  TextRun second = Styled({0});
  second.fontId = 6;
  second.height = 600;
  second.x = 400;
  second.color = 0xFF00FF00;
  TextRun third = Styled({1});
  third.x = 1400;
  const Bytes movie = Movie(Cat({kFont, Font2(6, "DejaVu Serif", "Hello"),
                                 Text(11, 7, {Styled({0}), second, third})}));
  CSwfProcessor processor;
  Host host;
  host.changeRun = [](RunSeen& r) { r.text = "The"; };
  ASSERT_EQ(Load(processor, host, movie), -1);
  const Bytes saved = processor.SaveToMemory(0);
  const auto after = SavedRuns(Bodies(saved, swf::kTagDefineText).at(0), swf::kTagDefineText);
  ASSERT_EQ(after.size(), 3u);
  EXPECT_EQ(after[0].height, 240);
  EXPECT_EQ(after[1].height, 600);
  EXPECT_EQ(after[2].height, 240);
  EXPECT_NE(after[0].fontId, after[1].fontId);
  EXPECT_EQ(after[0].fontId, after[2].fontId);
  for (const SavedRun& run : after) {
    ASSERT_EQ(run.glyphs.size(), 3u);
    for (const auto& [number, advance] : run.glyphs) EXPECT_GT(advance, 0);
  }
  // At 600 twips the second run is wider than at 240.
  int32_t small = 0, large = 0;
  for (const auto& g : after[0].glyphs) small += g.second;
  for (const auto& g : after[1].glyphs) large += g.second;
  EXPECT_GT(large, 2 * small);
  const Host back = ReadBack(saved);
  ASSERT_EQ(back.runs.size(), 3u);
  EXPECT_EQ(back.runs[1].height, 600);
  EXPECT_EQ(back.runs[1].color, 0x00FF00);
  EXPECT_EQ(back.runs[1].x, 400);
}

// A text that never names a colour is drawn in the player's default colour; rebuilt, it
// still names none, unless the host picks one.
TEST(TextRebuild_Static, ATextWithoutColourStaysWithoutOne) {
  TextRun plain = Styled({0, 1});
  plain.color.reset();
  const Bytes movie = Movie(Cat({kFont, Text(11, 7, {plain}), Text(11, 8, {plain})}));
  CSwfProcessor processor;
  Host host;
  int call = 0;
  host.changeRun = [&call](RunSeen& r) {
    r.text = "Hi";
    if (call++ == 1) r.color = 0x123456;
  };
  ASSERT_EQ(Load(processor, host, movie), -1);
  const auto texts = Bodies(processor.SaveToMemory(0), swf::kTagDefineText);
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(SavedRuns(texts[0], swf::kTagDefineText).at(0).color, 0u);  // none written
  EXPECT_EQ(SavedRuns(texts[1], swf::kTagDefineText).at(0).color, 0xFF123456u);
}

// Texts that come before the font they use (players accept it) are rebuilt like any
// other; the font stands before the first text that uses it, and the movie's definition
// further on is not written twice.
struct LateFontCase {
  const char* name;
  std::vector<int32_t> answers;
  const char* newText;  // null: the same strings
  std::vector<int> order;
  std::vector<std::string> texts;
};

class TextRebuild_LateFont : public testing::TestWithParam<LateFontCase> {};

TEST_P(TextRebuild_LateFont, Behave) {
  const LateFontCase& c = GetParam();
  const Bytes movie =
      Movie(Cat({Text(11, 7, {Styled({0, 1})}), Text(11, 8, {Styled({2, 3, 4})}), kFont}));
  CSwfProcessor processor;
  Host host;
  host.answers = c.answers;
  if (c.newText) host.changeRun = [&c](RunSeen& r) { r.text = c.newText; };
  testing::internal::CaptureStderr();
  ASSERT_EQ(Load(processor, host, movie), -1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  const Bytes saved = processor.SaveToMemory(0);
  EXPECT_EQ(FontAndTextOrder(saved), c.order);
  std::vector<std::string> texts;
  for (const RunSeen& r : ReadBack(saved).runs) texts.push_back(r.text);
  EXPECT_EQ(texts, c.texts);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, TextRebuild_LateFont,
    testing::Values(
        LateFontCase{"SameStrings", {1}, nullptr, {48005, 11007, 11008}, {"He", "llo"}},
        LateFontCase{"NewStrings", {1}, "Hi you", {10005, 11007, 11008}, {"Hi you", "Hi you"}},
        // The text left as it was still draws with the movie's definition, which comes
        // back before the rebuilt font; that one moves to a free id.
        LateFontCase{"FirstLeftAsItWas",
                     {0, 1},
                     "Hi you",
                     {11007, 48005, 10009, 11008},
                     {"He", "Hi you"}}),
    [](const testing::TestParamInfo<LateFontCase>& info) {
      return std::string(info.param.name);
    });

// A field rebuilt from a system face keeps every character its movie font held, besides the
// new ones, so a script that sets any text still draws every letter; an empty field too.
TEST(TextRebuild_Edit, RebuiltFontHoldsEveryCharacterOfTheMoviesFont) {
  Edit empty;
  empty.text = "";
  const Bytes movie = Movie(Cat({kLaidOutFont, EditText(9, empty)}));
  CSwfProcessor processor;
  Host host;
  host.changeEdit = [](EditSeen& e) { e.text = "Hi!"; };
  ASSERT_EQ(Load(processor, host, movie), -1);
  auto* font = FindFontTag(processor.Model().Children(), 5);
  ASSERT_NE(font, nullptr);
  EXPECT_FALSE(font->IsMovieDefinition());
  std::string codes;
  for (int32_t i = 0; i < font->GlyphCount(); ++i) codes.push_back(char(font->Glyph(i)->code));
  EXPECT_EQ(codes, "!Heilo");
  EXPECT_STREQ(font->GetName(), "DejaVu Sans");
}

// A field given back as it was keeps the movie's font record byte for byte.
TEST(TextRebuild_Edit, UnchangedFieldKeepsTheMoviesFont) {
  const Bytes movie = Movie(Cat({kLaidOutFont, EditText(9, Edit{})}));
  CSwfProcessor processor;
  Host host;
  ASSERT_EQ(Load(processor, host, movie), -1);
  const Bytes saved = processor.SaveToMemory(0);
  EXPECT_EQ(Bodies(saved, swf::kTagDefineFont2), Bodies(movie, swf::kTagDefineFont2));
  EXPECT_EQ(ReadBack(saved).edits.at(0).text, "old");
}

// An HTML field whose bold runs draw with the movie's bold font of the same name: when the
// new text needs letters that font lacks, it is rebuilt from the bold face as well, keeps
// its name and bold flag, and is written whole, for the field to find.
TEST(TextRebuild_Edit, HtmlFieldKeepsItsBoldFace) {
  Edit html;
  html.flags = 0x0001 | 0x0004 | 0x0080 | 0x0200 | 0x0100;
  html.text = "<p>Hello <b>He</b></p>";
  const Bytes movie = Movie(Cat({kLaidOutFont, Font2Layout(6, "DejaVu Sans", "He", 0x01),
                                 EditText(9, html)}));
  CSwfProcessor processor;
  Host host;
  host.changeEdit = [](EditSeen& e) { e.text = "<p>Hello <b>Hi</b></p>"; };
  ASSERT_EQ(Load(processor, host, movie), -1);
  const Bytes saved = processor.SaveToMemory(0);
  bool boldFound = false;
  for (const Bytes& body : Bodies(saved, swf::kTagDefineFont2)) {
    const uint16_t id = body[0] | body[1] << 8;
    if (id != 6) continue;
    boldFound = true;
    EXPECT_EQ(body[2] & 0x01, 0x01);  // bold
    const std::string name(body.begin() + 5, body.begin() + 5 + body[4]);
    EXPECT_EQ(name, "DejaVu Sans");
    const uint16_t glyphs = body[5 + body[4]] | body[6 + body[4]] << 8;
    EXPECT_GE(glyphs, 3);  // H, e and the new i
  }
  EXPECT_TRUE(boldFound);
}

}  // namespace
