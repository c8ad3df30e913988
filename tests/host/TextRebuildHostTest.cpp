// Texts rebuilt through the host interface: a sink answers OnBeforeSubText and changes the
// runs of OnSubText; the saved movie is read back at the processor level.
#include <gtest/gtest.h>

#include <string>

#include "TestSupport.h"
#include "host/FakeSink.h"
#include "host/tallis.h"
#include "movie/TextMovies.h"
#include "platform/ComPtr.h"

namespace {

using namespace text_movies;
using platform::BStr;
using platform::ComPtr;
using testing_support::As;
using testing_support::FakeSink;

// Result of one load-and-save round trip: `loaded` starts as E_FAIL so it reads as a failure
// unless `load` ran, and `movie` stays empty unless both `load` and `save2` returned S_OK.
struct Saved {
  HRESULT loaded = E_FAIL;
  Bytes movie;
};

// Loads `movie` through the component with `sink` connected and saves it uncompressed.
Saved LoadAndSave(const Bytes& movie, IUnknown* sink, const std::string& name) {
  // The component loads from a path, so the sample bytes are written to a temporary file first.
  const auto path = testing_support::TempPath(name);
  testing_support::WriteFile(path, movie);
  ComPtr<ITallis> tallis;
  EXPECT_EQ(CreateTallis(tallis.Put()), S_OK);
  // The sink is connected before `load` because the substitution events it answers are raised
  // while the movie loads.
  testing_support::Connect(tallis.Get(), sink);
  const std::string s = path.string();
  // The u16string is built one byte of the narrow path to one UTF-16 unit.
  const BStr bpath(std::u16string(s.begin(), s.end()).c_str());
  Saved result;
  result.loaded = tallis->load(bpath.Get());
  platform::Variant saved;
  // `save2` runs only after a successful load; if either call fails, `movie` is left empty for the
  // caller's checks to catch.
  if (result.loaded == S_OK && tallis->save2(VARIANT_FALSE, saved.Ptr()) == S_OK) {
    void* data = nullptr;
    // Access and unaccess bracket the read of the array's data; `cElements` of the first dimension
    // gives the byte count copied.
    SafeArrayAccessData(saved->parray, &data);
    const auto* bytes = static_cast<const uint8_t*>(data);
    result.movie.assign(bytes, bytes + saved->parray->rgsabound[0].cElements);
    SafeArrayUnaccessData(saved->parray);
  }
  return result;
}

// Parses the saved bytes with a bare processor and returns the host that collected the text runs
// and edit texts; a load result other than 1 is reported as a test failure, but the host is
// returned anyway.
Host ReadBack(const Bytes& movie) {
  CSwfProcessor processor;
  Host host;
  Attach(processor, host);
  EXPECT_EQ(processor.LoadMovieFromMemory(movie, CSwfProcessor::kModeWalk), 1);
  return host;
}

// One DefineFont2 (id 5) whose glyphs 0–4 the single run uses, one text with id 7 drawn at (40,
// 400), CSM settings for text 7, and an edit text with id 9 built from default fields.
Bytes SampleMovie() {
  TextRun run;
  run.fontId = 5;
  run.color = 0xFF0000FF;
  run.x = 40;
  run.y = 400;
  run.glyphs = {0, 1, 2, 3, 4};
  return Movie(Cat({Font2(5, "DejaVu Sans", "Hello"), Text(11, 7, {run}), Csm(7, 0xC8),
                    EditText(9, Edit{})}));
}

// Every OnBeforeSubText asks for substitution; OnSubText replaces the run's string and colour, and
// OnSubEditText replaces the edit text's string.
TEST(TextRebuildHost, SinkChangesStringAndColour) {
  int before = 0;
  const auto sink = FakeSink::Make([&before](DISPID event, IDispatch* proxy) {
    if (event == DISPID_ONBEFORESUBTEXT) {
      ++before;
      As<IDataProxyString>(proxy, IID_IDataProxyString)->put_NeedSub(1);
    } else if (event == DISPID_ONSUBTEXT) {
      const auto p = As<IDataProxyText>(proxy, IID_IDataProxyText);
      p->put_Text(BStr(u"Goodbye").Get());
      p->put_Color(0x00FF00);
    } else if (event == DISPID_ONSUBEDITTEXT) {
      As<IDataProxyEditText>(proxy, IID_IDataProxyEditText)->put_Text(BStr(u"typed").Get());
    }
  });
  const Saved saved = LoadAndSave(SampleMovie(), sink.Get(), "text-host.swf");
  ASSERT_EQ(saved.loaded, S_OK);
  // Two OnBeforeSubText calls are expected, one for each text-bearing tag in the sample (the
  // static text and the edit text).
  EXPECT_EQ(before, 2);
  const Host back = ReadBack(saved.movie);
  ASSERT_EQ(back.runs.size(), 1u);
  EXPECT_EQ(back.runs[0].text, "Goodbye");
  EXPECT_EQ(back.runs[0].color, 0x00FF00);
  // The run's position must survive the rebuild unchanged.
  EXPECT_EQ(back.runs[0].x, 40);
  ASSERT_EQ(back.edits.size(), 1u);
  EXPECT_EQ(back.edits[0].text, "typed");
  // Counts font definitions of either kind: the rebuilt text must reuse the existing font rather
  // than add one.
  int fonts = 0;
  for (const Record& r : Records(saved.movie)) {
    fonts += r.code == swf::kTagDefineFont2 || r.code == swf::kTagDefineFont;
    if (r.code == swf::kTagCSMTextSettings) {
      // Byte 2 follows the two-byte character id; the sample wrote 0xC8 there and the rebuild must
      // leave 0x08, with the two top bits cleared.
      EXPECT_EQ(r.body.at(2), 0x08);
    }
  }
  EXPECT_EQ(fonts, 1);
}

// The sink requests substitution but never changes anything in OnSubText, so the rebuilt texts
// must read back with the values they were loaded with.
TEST(TextRebuildHost, UnchangedTextsStillSave) {
  const auto sink = FakeSink::Make([](DISPID event, IDispatch* proxy) {
    if (event == DISPID_ONBEFORESUBTEXT) {
      As<IDataProxyString>(proxy, IID_IDataProxyString)->put_NeedSub(1);
    }
  });
  const Bytes movie = SampleMovie();
  const Saved saved = LoadAndSave(movie, sink.Get(), "text-host-unchanged.swf");
  ASSERT_EQ(saved.loaded, S_OK);
  ASSERT_FALSE(saved.movie.empty());
  const Host original = ReadBack(movie);
  const Host back = ReadBack(saved.movie);
  ASSERT_EQ(back.runs.size(), 1u);
  EXPECT_EQ(back.runs[0].text, original.runs.at(0).text);
  EXPECT_EQ(back.runs[0].color, original.runs[0].color);
  EXPECT_EQ(back.runs[0].alpha, original.runs[0].alpha);
  EXPECT_EQ(back.runs[0].height, original.runs[0].height);
  ASSERT_EQ(back.edits.size(), 1u);
  // The edit text is checked against fixed values because no original edit read-back is compared
  // here.
  EXPECT_EQ(back.edits[0].text, "old");
  EXPECT_EQ(static_cast<uint32_t>(back.edits[0].color), 0xFFFF0000u);
}

// With no handler at all, nothing is substituted and the saved movie must equal the input exactly.
TEST(TextRebuildHost, UnansweredTextsStayByteForByte) {
  const auto sink = FakeSink::Make();
  const Bytes movie = SampleMovie();
  const Saved saved = LoadAndSave(movie, sink.Get(), "text-host-raw.swf");
  ASSERT_EQ(saved.loaded, S_OK);
  EXPECT_EQ(saved.movie, movie);
}

}  // namespace
