/*
 * Tests the Tallis automation object through its typed ITallis methods and through
 * IDispatch::Invoke. The tests cover property values with and without a movie, the header
 * rectangle arithmetic, load and save failures, save2 byte arrays and their signatures, argument
 * binding and coercion, connection points with event sinks, and laying in a sound stream. Movies
 * are built by helpers, written to temporary files and loaded by path. Saved results are read back
 * as byte arrays. Failures are checked through the thread's error object, which TakeError reads
 * after a call returns DISP_E_EXCEPTION.
 */
#include "host/CTallis.h"

#include <gtest/gtest.h>

#include <string>

#include "Mp3Files.h"
#include "TestSupport.h"
#include "host/FakeSink.h"
#include "host/Hooks.h"
#include "platform/ComPtr.h"

namespace {

using platform::BStr;
using platform::ComPtr;
using platform::Variant;
using testing_support::Bytes;
using testing_support::FakeSink;

// Uses EXPECT rather than ASSERT because gtest allows ASSERT only in functions returning void. A
// failed creation is recorded and an empty pointer comes back.
ComPtr<ITallis> NewTallis() {
  ComPtr<ITallis> tallis;
  EXPECT_EQ(CreateTallis(tallis.Put()), S_OK);
  return tallis;
}

// Each byte of the narrow path becomes one UTF-16 unit. The result therefore matches the path only
// when it is ASCII, as every file name used here is.
BStr Path(const std::filesystem::path& path) {
  const std::string s = path.string();
  return BStr(std::u16string(s.begin(), s.end()).c_str());
}

// One frame: ShowFrame, End.
Bytes OneFrame() {
  Bytes tags = testing_support::TagRecord(swf::kTagShowFrame, {});
  const Bytes end = testing_support::TagRecord(swf::kTagEnd, {});
  // End has to follow ShowFrame, so its record is appended after the ShowFrame record.
  tags.insert(tags.end(), end.begin(), end.end());
  return tags;
}

// A movie file in the temporary directory: 0..11000 x 0..8000 twips, 24 fps, one frame.
BStr MovieFile(const std::string& name, uint8_t version = 10) {
  const auto path = testing_support::TempPath(name);
  // PlainMovie puts a header with the given version in front of the tags. The default is 10, and
  // saving_keeps_a_version_below_six passes 4.
  testing_support::WriteFile(path, testing_support::PlainMovie(OneFrame(), version));
  return Path(path);
}

// Holds the fields read from an IErrorInfo. The empty strings and GUID_NULL stay when the thread
// has no error object.
struct ErrorSeen {
  std::u16string source;
  std::u16string description;
  GUID guid = GUID_NULL;
};

// Takes the thread's error object.
ErrorSeen TakeError() {
  ErrorSeen seen;
  ComPtr<IErrorInfo> info;
  // GetErrorInfo returns S_FALSE when there is no error object, and it clears the one it returns.
  // A second TakeError therefore sees nothing until a new failure.
  if (GetErrorInfo(0, info.Put()) != S_OK) return seen;
  BStr text;
  info->GetSource(text.Put());
  seen.source = text.View();
  info->GetDescription(text.Put());
  seen.description = text.View();
  info->GetGUID(&seen.guid);
  return seen;
}

// Reads a property by DISPID with no arguments, then converts the result to VT_I4. This lets
// boolean, double and long properties all compare as LONG; BannerAlpha, for example, reads 255.
LONG Get(ITallis* tallis, DISPID id) {
  DISPPARAMS none{nullptr, nullptr, 0, 0};
  Variant result;
  EXPECT_EQ(
      tallis->Invoke(id, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, result.Ptr(), nullptr, nullptr),
      S_OK);
  Variant asLong;
  EXPECT_EQ(VariantChangeType(asLong.Ptr(), result.Ptr(), 0, VT_I4), S_OK);
  return asLong->lVal;
}

HRESULT Put(ITallis* tallis, DISPID id, VARIANT value) {
  // A property put must pass its single argument named DISPID_PROPERTYPUT. binding_errors shows
  // that without this name Invoke returns DISP_E_PARAMNOTFOUND.
  DISPID named = DISPID_PROPERTYPUT;
  DISPPARAMS params{&value, &named, 1, 1};
  return tallis->Invoke(id, IID_NULL, 0, DISPATCH_PROPERTYPUT, &params, nullptr, nullptr, nullptr);
}

// A VT_I4 owns no resources, so the VARIANT needs no clearing.
VARIANT Long(LONG value) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_I4;
  v.lVal = value;
  return v;
}

// Calls method `id` with positional arguments given in declaration order.
HRESULT Call(ITallis* tallis, DISPID id, std::vector<VARIANT> args, VARIANT* result = nullptr,
             EXCEPINFO* excepInfo = nullptr, UINT* argErr = nullptr) {
  // IDispatch expects positional arguments last-first in rgvarg. For example, {path, Long(0)}
  // becomes rgvarg[0] = Long(0) and rgvarg[1] = path, so callers can list arguments in declaration
  // order.
  std::vector<VARIANT> reversed(args.rbegin(), args.rend());
  DISPPARAMS params{reversed.data(), nullptr, static_cast<UINT>(reversed.size()), 0};
  return tallis->Invoke(id, IID_NULL, 0, DISPATCH_METHOD, &params, result, excepInfo, argErr);
}

// The VARIANT only borrows the BSTR. It must not be passed to VariantClear, and the BStr must
// outlive the call.
VARIANT String(BSTR s) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_BSTR;
  v.bstrVal = s;  // borrowed
  return v;
}

// Copies a one-dimensional byte SAFEARRAY whose lower bound must be 0. If the bound calls fail,
// upper stays -1 and the copy is empty.
Bytes ArrayBytes(const VARIANT& v) {
  LONG lower = -1;
  LONG upper = -1;
  EXPECT_EQ(SafeArrayGetLBound(v.parray, 1, &lower), S_OK);
  EXPECT_EQ(SafeArrayGetUBound(v.parray, 1, &upper), S_OK);
  EXPECT_EQ(lower, 0);
  void* data = nullptr;
  // Access and Unaccess bracket the raw read of the array's data.
  EXPECT_EQ(SafeArrayAccessData(v.parray, &data), S_OK);
  const auto* bytes = static_cast<const uint8_t*>(data);
  Bytes out(bytes, bytes + (upper + 1));
  SafeArrayUnaccessData(v.parray);
  return out;
}

// Without a movie, position and header values read -1, sizes read 0, and the banner settings read
// their defaults.
TEST(CTallis_fresh, header_properties_read_their_no_movie_values) {
  const auto tallis = NewTallis();
  const struct {
    DISPID id;
    LONG expected;
  } cases[] = {
      {DISPID_TALLIS__X, -1},
      {DISPID_TALLIS__Y, -1},
      {DISPID_TALLIS__WIDTH, 0},
      {DISPID_TALLIS__HEIGHT, 0},
      {DISPID_TALLIS_VER, -1},
      {DISPID_TALLIS_FRAMERATE, -1},
      {DISPID_TALLIS_FRAMECOUNT, -1},
      {DISPID_TALLIS_SIZE, -1},
      {DISPID_TALLIS_X, -1},
      {DISPID_TALLIS_Y, -1},
      {DISPID_TALLIS_WIDTH, 0},
      {DISPID_TALLIS_HEIGHT, 0},
      {DISPID_TALLIS_GETEXPORTTABLE, 0},
      {DISPID_TALLIS_BANNERMASK, -1},
      {DISPID_TALLIS_BANNERALPHA, 255},
  };
  // Streaming the DISPID labels which property failed.
  for (const auto& c : cases) EXPECT_EQ(Get(tallis.Get(), c.id), c.expected) << c.id;

  // The typed getter agrees with the dispatch path.
  LONG x = 0;
  EXPECT_EQ(tallis->get__x(&x), S_OK);
  EXPECT_EQ(x, -1);
  DOUBLE scale = 0;
  EXPECT_EQ(tallis->get_BannerScale(&scale), S_OK);
  EXPECT_EQ(scale, 1.0);
  BStr banner;
  EXPECT_EQ(tallis->get_Banner(banner.Put()), S_OK);
  ASSERT_NE(banner.Get(), nullptr);
  // Banner returns an allocated empty string, not a null BSTR.
  EXPECT_EQ(banner.Length(), 0u);
  // Puts without a movie are ignored and succeed.
  EXPECT_EQ(tallis->put__width(100), S_OK);
  // Width still reads 0, which shows the put was dropped.
  EXPECT_EQ(Get(tallis.Get(), DISPID_TALLIS__WIDTH), 0);
}

TEST(CTallis_fresh, operations_needing_a_movie_report_no_movie_loaded) {
  const auto tallis = NewTallis();
  const BStr path(u"/tmp/never-written.swf");
  Variant bytes;
  // The three calls need a movie, so each fails and records an error object.
  const HRESULT results[] = {tallis->save(path.Get(), 1), tallis->save2(VARIANT_TRUE, bytes.Ptr()),
                             tallis->SetSoundStream(path.Get(), 1, 0)};
  for (const HRESULT hr : results) {
    EXPECT_EQ(hr, DISP_E_EXCEPTION);
  }
  // Only the last error object is current; all three report the same.
  const ErrorSeen error = TakeError();
  EXPECT_EQ(error.description, u"No movie loaded!");
  EXPECT_EQ(error.source, u"Marrow.Tallis.1");
  EXPECT_TRUE(error.guid == IID_ITallis);
  // The failed save2 leaves its out VARIANT empty.
  EXPECT_EQ(bytes->vt, VT_EMPTY);
  // No file is created when save fails.
  EXPECT_FALSE(std::filesystem::exists("/tmp/never-written.swf"));
}

TEST(CTallis_header, width_and_x_arithmetic) {
  const auto tallis = NewTallis();
  ASSERT_EQ(tallis->load(MovieFile("header.swf").Get()), S_OK);
  // Width is inclusive, xmax - xmin + 1: 11000 - 0 + 1 = 11001, and 8000 + 1 = 8001 for height.
  EXPECT_EQ(Get(tallis.Get(), DISPID_TALLIS__WIDTH), 11001);
  EXPECT_EQ(Get(tallis.Get(), DISPID_TALLIS__HEIGHT), 8001);

  // Setting _x moves only the left edge. xmax stays 11000, so width becomes 11000 - 100 + 1 =
  // 10901.
  EXPECT_EQ(tallis->put__x(100), S_OK);
  EXPECT_EQ(Get(tallis.Get(), DISPID_TALLIS__X), 100);
  EXPECT_EQ(Get(tallis.Get(), DISPID_TALLIS__WIDTH), 10901);

  // A width put sets xmax = xmin + width - 1 = 100 + 5000 - 1 = 5099.
  EXPECT_EQ(Put(tallis.Get(), DISPID_TALLIS__WIDTH, Long(5000)), S_OK);
  EXPECT_EQ(Get(tallis.Get(), DISPID_TALLIS__WIDTH), 5000);
  // With xmin back at 0 and xmax unchanged at 5099, width reads 5099 - 0 + 1.
  EXPECT_EQ(Put(tallis.Get(), DISPID_TALLIS_X, Long(0)), S_OK);
  EXPECT_EQ(Get(tallis.Get(), DISPID_TALLIS__WIDTH), 5100);  // xmax stayed 5099

  EXPECT_EQ(Put(tallis.Get(), DISPID_TALLIS_HEIGHT, Long(400)), S_OK);
  EXPECT_EQ(Get(tallis.Get(), DISPID_TALLIS__HEIGHT), 400);

  // Extreme values wrap instead of overflowing.
  EXPECT_EQ(tallis->put__x(INT32_MIN), S_OK);
  // Even when xmin + width - 1 wraps, reading width as xmax - xmin + 1 wraps back to the value
  // that was put.
  EXPECT_EQ(tallis->put__width(INT32_MIN), S_OK);
  LONG width = 0;
  EXPECT_EQ(tallis->get__width(&width), S_OK);
  EXPECT_EQ(width, INT32_MIN);
}

TEST(CTallis_header, aliases_equal_their_underscored_properties) {
  const auto tallis = NewTallis();
  ASSERT_EQ(tallis->load(MovieFile("aliases.swf").Get()), S_OK);
  // Nonzero and negative offsets make the alias comparisons more than 0 against 0.
  tallis->put__x(-20);
  tallis->put__y(40);
  const std::pair<DISPID, DISPID> pairs[] = {{DISPID_TALLIS_WIDTH, DISPID_TALLIS__WIDTH},
                                             {DISPID_TALLIS_HEIGHT, DISPID_TALLIS__HEIGHT},
                                             {DISPID_TALLIS_X, DISPID_TALLIS__X},
                                             {DISPID_TALLIS_Y, DISPID_TALLIS__Y}};
  for (const auto& [alias, original] : pairs) {
    EXPECT_EQ(Get(tallis.Get(), alias), Get(tallis.Get(), original)) << alias;
  }
}

TEST(CTallis_header, frame_rate_drops_the_fraction_and_saves_whole) {
  Bytes movie = testing_support::PlainMovie(OneFrame());
  // Offset 17 follows the 8 bytes of signature, version and length plus the 9-byte rectangle. The
  // low byte holds the fraction.
  movie[17] = 0x80;  // 12.5 in 8.8 fixed point, after the 9-byte frame rectangle
  movie[18] = 0x0C;
  const auto path = testing_support::TempPath("rate.swf");
  testing_support::WriteFile(path, movie);
  const auto tallis = NewTallis();
  ASSERT_EQ(tallis->load(Path(path).Get()), S_OK);
  // The fraction is dropped when reading, so 12.5 reads as 12.
  EXPECT_EQ(Get(tallis.Get(), DISPID_TALLIS_FRAMERATE), 12);

  Variant saved;
  // The save is uncompressed so that the header bytes can be read at their file offsets.
  ASSERT_EQ(tallis->save2(VARIANT_FALSE, saved.Ptr()), S_OK);
  const Bytes bytes = ArrayBytes(saved.Get());
  ASSERT_GT(bytes.size(), 18u);
  // The fraction byte is written as zero and the whole part 12 is kept.
  EXPECT_EQ(bytes[17], 0x00);
  EXPECT_EQ(bytes[18], 0x0C);
}

TEST(CTallis_header, saving_keeps_a_version_below_six) {
  const auto tallis = NewTallis();
  ASSERT_EQ(tallis->load(MovieFile("v4.swf", 4).Get()), S_OK);
  EXPECT_EQ(Get(tallis.Get(), DISPID_TALLIS_VER), 4);
  Variant saved;
  // A compressed save leaves the version property at 4.
  ASSERT_EQ(tallis->save2(VARIANT_TRUE, saved.Ptr()), S_OK);
  EXPECT_EQ(Get(tallis.Get(), DISPID_TALLIS_VER), 4);
}

TEST(CTallis_load, failures_report_the_message_and_drop_the_old_movie) {
  const auto dir = testing_support::TempPath("");
  // Five bytes are fewer than the 8-byte header.
  testing_support::WriteFile(dir / "short.swf", {'F', 'W', 'S', 10, 30});
  testing_support::WriteFile(dir / "gws.swf", testing_support::PlainMovie({}));
  {
    Bytes b = testing_support::ReadFile(dir / "gws.swf");
    // Changes the signature to GWS, which the loader rejects.
    b[0] = 'G';
    testing_support::WriteFile(dir / "gws.swf", b);
  }
  // The third argument writes a declared length of 20 into the header.
  testing_support::WriteFile(dir / "size20.swf", testing_support::PlainMovie({}, 10, 20));
  const struct {
    const char* file;
    const char16_t* message;
    std::string_view detail;  // beside the error object, for a person
  } cases[] = {
      {"missing.swf", u"Cannot open movie file.", "No such file or directory"},
      {"short.swf", u"Cannot read movie header.", "the file is shorter than the 8 bytes of a header"},
      {"gws.swf", u"Bad movie header.", "signature \"GWS\" is not FWS, CWS or ZWS"},
      {"size20.swf", u"Bad movie size.", "declared length 20 is below the 21 bytes of a header"},
  };
  const auto tallis = NewTallis();
  for (const auto& c : cases) {
    // A good movie is loaded before each case, so that the check on _X shows the failure dropped
    // it.
    ASSERT_EQ(tallis->load(MovieFile("good.swf").Get()), S_OK);
    EXPECT_EQ(tallis->load(Path(dir / c.file).Get()), DISP_E_EXCEPTION) << c.file;
    const ErrorSeen error = TakeError();
    EXPECT_EQ(error.description, c.message) << c.file;
    // TallisErrorDetail is a narrow string kept beside the error object.
    EXPECT_EQ(TallisErrorDetail(), c.detail) << c.file;
    EXPECT_EQ(error.source, u"Marrow.Tallis.1");
    EXPECT_TRUE(error.guid == IID_ITallis);
    // _X is -1 again, as it is with no movie.
    EXPECT_EQ(Get(tallis.Get(), DISPID_TALLIS__X), -1) << c.file;
  }
  // The failed load still left a (headerless) movie: saving it is not "No movie loaded!".
  Variant saved;
  // The result is not checked; only the message matters here.
  tallis->save2(VARIANT_TRUE, saved.Ptr());
  EXPECT_NE(TakeError().description, u"No movie loaded!");
  // A failure that knows no more than its message leaves no detail of an earlier one.
  const auto empty = NewTallis();
  // A fresh object fails with a bare message. The detail reads empty instead of keeping the size20
  // case's text.
  EXPECT_EQ(empty->save2(VARIANT_TRUE, saved.Ptr()), DISP_E_EXCEPTION);
  EXPECT_EQ(TakeError().description, u"No movie loaded!");
  EXPECT_STREQ(TallisErrorDetail(), "");
}

TEST(CTallis_save, unwritable_path_fails_and_the_movie_stays) {
  const auto tallis = NewTallis();
  ASSERT_EQ(tallis->load(MovieFile("stay.swf").Get()), S_OK);
  const BStr bad(u"/nonexistent-dir/out.swf");
  // The parent directory does not exist, so the file cannot be opened.
  EXPECT_EQ(tallis->save(bad.Get(), 1), DISP_E_EXCEPTION);
  EXPECT_EQ(TakeError().description, u"Cannot open movie to write.");
  const auto good = testing_support::TempPath("stay-out.swf");
  // The movie is still loaded after the failed save. A compress value of 0 writes the FWS
  // signature.
  EXPECT_EQ(tallis->save(Path(good).Get(), 0), S_OK);
  EXPECT_EQ(testing_support::ReadFile(good).at(0), 'F');
}

TEST(CTallis_save, save2_returns_a_byte_array_with_the_chosen_signature) {
  const auto tallis = NewTallis();
  ASSERT_EQ(tallis->load(MovieFile("save2.swf").Get()), S_OK);
  for (const VARIANT_BOOL compress : {VARIANT_TRUE, VARIANT_FALSE}) {
    Variant saved;
    ASSERT_EQ(tallis->save2(compress, saved.Ptr()), S_OK);
    // The result is a VT_UI1 SAFEARRAY.
    ASSERT_EQ(saved->vt, VT_ARRAY | VT_UI1);
    EXPECT_EQ(SafeArrayGetDim(saved->parray), 1u);
    const Bytes bytes = ArrayBytes(saved.Get());
    ASSERT_GE(bytes.size(), 8u);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 3), compress ? "CWS" : "FWS");
    if (!compress) {
      // The little-endian length sits at bytes 4..7. The top byte is widened to uint32_t because
      // shifting an int byte of 0x80 or more left by 24 would overflow. Only uncompressed output
      // is checked, because a compressed file declares its uncompressed length.
      const uint32_t declared =
          bytes[4] | bytes[5] << 8 | bytes[6] << 16 | uint32_t(bytes[7]) << 24;
      EXPECT_EQ(declared, bytes.size());
    }
  }
}

TEST(CTallis_save, lzma_property_makes_compressed_saves_zws) {
  const auto tallis = NewTallis();
  VARIANT_BOOL lzma = VARIANT_TRUE;
  ASSERT_EQ(tallis->get_Lzma(&lzma), S_OK);
  // LZMA is off by default.
  EXPECT_EQ(lzma, VARIANT_FALSE);
  // The setting is set before the load and applies to later compressed saves.
  ASSERT_EQ(tallis->put_Lzma(VARIANT_TRUE), S_OK);
  ASSERT_EQ(tallis->load(MovieFile("lzma.swf").Get()), S_OK);
  for (const VARIANT_BOOL compress : {VARIANT_TRUE, VARIANT_FALSE}) {
    Variant saved;
    ASSERT_EQ(tallis->save2(compress, saved.Ptr()), S_OK);
    const Bytes bytes = ArrayBytes(saved.Get());
    ASSERT_GE(bytes.size(), 8u);
    // With LZMA on, compressed saves start with ZWS; uncompressed saves still start with FWS.
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 3), compress ? "ZWS" : "FWS");
  }
  const auto out = testing_support::TempPath("lzma-out.swf");
  ASSERT_EQ(tallis->save(Path(out).Get(), 1), S_OK);
  // save writes the ZWS signature as well when compress is 1.
  EXPECT_EQ(testing_support::ReadFile(out).at(0), 'Z');
  // The saved file loads again.
  EXPECT_EQ(tallis->load(Path(out).Get()), S_OK);
  EXPECT_EQ(Get(tallis.Get(), DISPID_TALLIS_FRAMECOUNT), 1);
}

TEST(CTallis_load, max_movie_size_refuses_larger_movies) {
  const auto tallis = NewTallis();
  LONG limit = 0;
  ASSERT_EQ(tallis->get_MaxMovieSize(&limit), S_OK);
  // The default limit is 256 MiB, which is 268435456 bytes.
  EXPECT_EQ(limit, 256 << 20);
  // Limits below 21 are refused and 21 is accepted, the byte count of a bare header.
  EXPECT_EQ(tallis->put_MaxMovieSize(20), E_INVALIDARG);
  const BStr movie = MovieFile("limited.swf");
  ASSERT_EQ(tallis->put_MaxMovieSize(21), S_OK);
  // The test movie is longer than 21 bytes, so loading it reports "Out of memory." and a detail
  // naming the limit.
  EXPECT_EQ(tallis->load(movie.Get()), DISP_E_EXCEPTION);
  EXPECT_EQ(TakeError().description, u"Out of memory.");
  EXPECT_NE(std::string(TallisErrorDetail()).find("above the limit of 21 bytes"), std::string::npos)
      << TallisErrorDetail();
  ASSERT_EQ(tallis->put_MaxMovieSize(1 << 20), S_OK);
  EXPECT_EQ(tallis->load(movie.Get()), S_OK);
}

TEST(CTallis_invoke, optional_parameters_take_their_defaults) {
  const auto tallis = NewTallis();
  ASSERT_EQ(tallis->load(MovieFile("defaults.swf").Get()), S_OK);

  Variant result;
  // With no arguments, compress defaults to on. Because LZMA is off, the output starts with CWS.
  ASSERT_EQ(Call(tallis.Get(), DISPID_TALLIS_SAVE2, {}, result.Ptr()), S_OK);
  EXPECT_EQ(ArrayBytes(result.Get()).at(0), 'C');

  const auto out = testing_support::TempPath("defaults-out.swf");
  BStr path = Path(out);
  // Passing only the path also saves compressed.
  ASSERT_EQ(Call(tallis.Get(), DISPID_TALLIS_SAVE, {String(path.Get())}), S_OK);
  EXPECT_EQ(testing_support::ReadFile(out).at(0), 'C');

  // A missing optional argument may also be passed as VT_ERROR / DISP_E_PARAMNOTFOUND.
  VARIANT missing;
  VariantInit(&missing);
  missing.vt = VT_ERROR;
  missing.scode = DISP_E_PARAMNOTFOUND;
  // VT_ERROR with DISP_E_PARAMNOTFOUND counts as a missing argument, so the default applies.
  ASSERT_EQ(Call(tallis.Get(), DISPID_TALLIS_SAVE, {String(path.Get()), missing}), S_OK);
  EXPECT_EQ(testing_support::ReadFile(out).at(0), 'C');

  // An explicit 0 gives the uncompressed FWS signature.
  ASSERT_EQ(Call(tallis.Get(), DISPID_TALLIS_SAVE, {String(path.Get()), Long(0)}), S_OK);
  EXPECT_EQ(testing_support::ReadFile(out).at(0), 'F');

  // By name: save(movie, bCompress:=0) with the named argument first in rgvarg.
  LPOLESTR names[] = {const_cast<LPOLESTR>(u"Save"), const_cast<LPOLESTR>(u"BCOMPRESS")};
  DISPID ids[2] = {};
  ASSERT_EQ(tallis->GetIDsOfNames(IID_NULL, names, 2, 0, ids), S_OK);
  EXPECT_EQ(ids[0], DISPID_TALLIS_SAVE);
  EXPECT_EQ(ids[1], 1);
  // Named arguments come first in rgvarg: args[0] is bCompress (DISPID 1) and args[1] is the
  // positional path.
  VARIANT args[] = {Long(1), String(path.Get())};
  DISPID named[] = {1};
  DISPPARAMS params{args, named, 2, 1};
  ASSERT_EQ(tallis->Invoke(DISPID_TALLIS_SAVE, IID_NULL, 0, DISPATCH_METHOD, &params, nullptr,
                           nullptr, nullptr),
            S_OK);
  EXPECT_EQ(testing_support::ReadFile(out).at(0), 'C');
}

TEST(CTallis_invoke, binding_errors) {
  const auto tallis = NewTallis();
  BStr path(u"x.swf");
  VARIANT object;
  VariantInit(&object);
  object.vt = VT_DISPATCH;
  object.pdispVal = nullptr;
  UINT argErr = 99;
  // DISPID 14 names no member.
  EXPECT_EQ(Call(tallis.Get(), 14, {}), DISP_E_MEMBERNOTFOUND);
  // load's path argument is not optional.
  EXPECT_EQ(Call(tallis.Get(), DISPID_TALLIS_LOAD, {}), DISP_E_PARAMNOTOPTIONAL);
  // load takes one argument, so passing two is a count error.
  EXPECT_EQ(Call(tallis.Get(), DISPID_TALLIS_LOAD, {String(path.Get()), Long(1)}),
            DISP_E_BADPARAMCOUNT);
  // A VT_DISPATCH cannot coerce to the compress flag.
  EXPECT_EQ(Call(tallis.Get(), DISPID_TALLIS_SAVE, {String(path.Get()), object}, nullptr, nullptr,
                 &argErr),
            DISP_E_TYPEMISMATCH);
  // The rgvarg index is reversed: the second argument sits at index 0.
  EXPECT_EQ(argErr, 0u);  // rgvarg index of the second (last) argument
  // VER has no put, so a put on it is not found.
  EXPECT_EQ(Put(tallis.Get(), DISPID_TALLIS_VER, Long(3)), DISP_E_MEMBERNOTFOUND);

  VARIANT value = Long(3);
  // Without the DISPID_PROPERTYPUT name the put finds no value.
  DISPPARAMS unnamed{&value, nullptr, 1, 0};
  EXPECT_EQ(tallis->Invoke(DISPID_TALLIS__X, IID_NULL, 0, DISPATCH_PROPERTYPUT, &unnamed, nullptr,
                           nullptr, nullptr),
            DISP_E_PARAMNOTFOUND);
  // Invoke accepts only IID_NULL as riid.
  const IID other = IID_IDispatch;
  EXPECT_EQ(tallis->Invoke(DISPID_TALLIS__X, other, 0, DISPATCH_PROPERTYGET, &unnamed, nullptr,
                           nullptr, nullptr),
            DISP_E_UNKNOWNINTERFACE);

  LPOLESTR unknown[] = {const_cast<LPOLESTR>(u"nosuch")};
  DISPID id = 0;
  EXPECT_EQ(tallis->GetIDsOfNames(IID_NULL, unknown, 1, 0, &id), DISP_E_UNKNOWNNAME);
  // An unknown name also sets its DISPID to DISPID_UNKNOWN.
  EXPECT_EQ(id, DISPID_UNKNOWN);
}

TEST(CTallis_invoke, arguments_are_coerced_to_the_declared_types) {
  const auto tallis = NewTallis();
  ASSERT_EQ(tallis->load(MovieFile("coerce.swf").Get()), S_OK);
  // VT_BSTR to VT_I4 coercion accepts the surrounding spaces.
  BStr hundred(u" 100 ");
  EXPECT_EQ(Put(tallis.Get(), DISPID_TALLIS__X, String(hundred.Get())), S_OK);
  EXPECT_EQ(Get(tallis.Get(), DISPID_TALLIS__X), 100);
  VARIANT real;
  VariantInit(&real);
  real.vt = VT_R8;
  real.dblVal = 0.75;
  // A VT_R8 goes unchanged to the double property.
  EXPECT_EQ(Put(tallis.Get(), DISPID_TALLIS_BANNERSCALE, real), S_OK);
  DOUBLE scale = 0;
  tallis->get_BannerScale(&scale);
  EXPECT_EQ(scale, 0.75);
  BStr text(u"abc");
  // Text that is not a number fails coercion.
  EXPECT_EQ(Put(tallis.Get(), DISPID_TALLIS__X, String(text.Get())), DISP_E_TYPEMISMATCH);
}

TEST(CTallis_invoke, a_failing_member_fills_the_exception_information) {
  const auto tallis = NewTallis();
  BStr missing(u"/nonexistent/movie.swf");
  EXCEPINFO info{};
  EXPECT_EQ(Call(tallis.Get(), DISPID_TALLIS_LOAD, {String(missing.Get())}, nullptr, &info),
            DISP_E_EXCEPTION);
  EXPECT_EQ(info.scode, DISP_E_EXCEPTION);
  // Attach takes ownership, so the source and description strings are freed; the help file is
  // freed by hand.
  EXPECT_EQ(BStr::Attach(info.bstrSource).View(), u"Marrow.Tallis.1");
  EXPECT_EQ(BStr::Attach(info.bstrDescription).View(), u"Cannot open movie file.");
  SysFreeString(info.bstrHelpFile);
  // Without exception information the error object stays for the caller.
  EXPECT_EQ(Call(tallis.Get(), DISPID_TALLIS_LOAD, {String(missing.Get())}), DISP_E_EXCEPTION);
  EXPECT_EQ(TakeError().description, u"Cannot open movie file.");
}

TEST(CTallis_settings, puts_are_kept_unchanged) {
  const auto tallis = NewTallis();
  // VARIANT_BOOL 5 is stored as given and not normalised to VARIANT_TRUE.
  EXPECT_EQ(tallis->put_GetExportTable(5), S_OK);
  VARIANT_BOOL flag = 0;
  tallis->get_GetExportTable(&flag);
  EXPECT_EQ(flag, 5);
  // The non-ASCII name checks that the text round-trips intact.
  const BStr banner(u"b\u00e4nner.bmp");
  EXPECT_EQ(tallis->put_Banner(banner.Get()), S_OK);
  BStr back;
  tallis->get_Banner(back.Put());
  EXPECT_EQ(back.View(), banner.View());
  tallis->put_BannerMask(0x00FF00);
  tallis->put_BannerAlpha(128);
  EXPECT_EQ(Get(tallis.Get(), DISPID_TALLIS_BANNERMASK), 0x00FF00);
  EXPECT_EQ(Get(tallis.Get(), DISPID_TALLIS_BANNERALPHA), 128);
}

TEST(CTallis_interfaces, query_interface_and_error_support) {
  const auto tallis = NewTallis();
  ComPtr<IUnknown> a;
  ComPtr<IUnknown> b;
  ComPtr<ISupportErrorInfo> support;
  ASSERT_EQ(tallis->QueryInterface(IID_ISupportErrorInfo, support.PutVoid()), S_OK);
  ASSERT_EQ(support->QueryInterface(IID_IUnknown, a.PutVoid()), S_OK);
  ASSERT_EQ(tallis->QueryInterface(IID_IUnknown, b.PutVoid()), S_OK);
  // COM identity requires the IUnknown from any of the object's interfaces to be the same pointer.
  EXPECT_EQ(a.Get(), b.Get());
  EXPECT_EQ(support->InterfaceSupportsErrorInfo(IID_ITallis), S_OK);
  // Only ITallis reports rich error information.
  EXPECT_EQ(support->InterfaceSupportsErrorInfo(IID_IDispatch), S_FALSE);
  ComPtr<IUnknown> none;
  EXPECT_EQ(tallis->QueryInterface(IID_IDataProxyString, none.PutVoid()), E_NOINTERFACE);
  // A refused QueryInterface nulls its out pointer.
  EXPECT_EQ(none.Get(), nullptr);
}

TEST(CTallis_events, connection_point_advise_enumerate_unadvise) {
  auto tallis = NewTallis();
  ComPtr<IConnectionPointContainer> container;
  ASSERT_EQ(tallis->QueryInterface(IID_IConnectionPointContainer, container.PutVoid()), S_OK);
  ComPtr<IConnectionPoint> point;
  // Only the event interface has a connection point.
  EXPECT_EQ(container->FindConnectionPoint(IID_ITallis, point.Put()), CONNECT_E_NOCONNECTION);
  ASSERT_EQ(container->FindConnectionPoint(DIID__ITallisEvents, point.Put()), S_OK);
  IID iid{};
  point->GetConnectionInterface(&iid);
  EXPECT_TRUE(iid == DIID__ITallisEvents);

  ComPtr<IEnumConnectionPoints> points;
  ASSERT_EQ(container->EnumConnectionPoints(points.Put()), S_OK);
  ComPtr<IConnectionPoint> listed;
  ULONG fetched = 0;
  EXPECT_EQ(points->Next(1, listed.Put(), &fetched), S_OK);
  EXPECT_EQ(listed.Get(), point.Get());
  // Exactly one connection point is listed.
  EXPECT_EQ(points->Next(1, listed.Put(), &fetched), S_FALSE);

  const auto refuser = FakeSink::Make();
  refuser->answersEvents = false;
  DWORD cookie = 7;
  // The sink refuses the event interface, so Advise fails and zeroes the cookie.
  EXPECT_EQ(point->Advise(refuser.Get(), &cookie), CONNECT_E_CANNOTCONNECT);
  EXPECT_EQ(cookie, 0u);

  const auto first = FakeSink::Make();
  const auto second = FakeSink::Make();
  DWORD c1 = 0;
  DWORD c2 = 0;
  ASSERT_EQ(point->Advise(first.Get(), &c1), S_OK);
  ASSERT_EQ(point->Advise(second.Get(), &c2), S_OK);
  EXPECT_NE(c1, c2);
  // The point holds one reference in addition to the one from Make.
  EXPECT_EQ(first->Refs(), 2u);

  ComPtr<IEnumConnections> connections;
  ASSERT_EQ(point->EnumConnections(connections.Put()), S_OK);
  CONNECTDATA data[3] = {};
  // Asking for 3 when only 2 exist returns S_FALSE. They come back in advise order, and each pUnk
  // carries a reference that the caller releases.
  EXPECT_EQ(connections->Next(3, data, &fetched), S_FALSE);
  ASSERT_EQ(fetched, 2u);
  EXPECT_EQ(data[0].dwCookie, c1);
  EXPECT_EQ(data[1].dwCookie, c2);
  for (ULONG i = 0; i < fetched; ++i) data[i].pUnk->Release();
  connections.Reset();

  EXPECT_EQ(point->Unadvise(c1), S_OK);
  // A cookie cannot be unadvised twice.
  EXPECT_EQ(point->Unadvise(c1), CONNECT_E_NOCONNECTION);
  EXPECT_EQ(first->Refs(), 1u);
  EXPECT_EQ(second->Refs(), 2u);
  // The object lets go of a sink still connected when it goes.
  listed.Reset();
  points.Reset();
  point.Reset();
  container.Reset();
  tallis.Reset();
  EXPECT_EQ(second->Refs(), 1u);
}

TEST(CTallis_events, sinks_are_called_in_connection_order_and_may_unadvise_while_called) {
  const auto tallis = NewTallis();
  std::vector<int> order;
  DWORD firstCookie = 0;
  // This sink unadvises itself while it is being called.
  const auto first = FakeSink::Make([&](DISPID, IDispatch*) {
    order.push_back(1);
    testing_support::Disconnect(tallis.Get(), firstCookie);
  });
  const auto second = FakeSink::Make([&](DISPID, IDispatch*) { order.push_back(2); });
  firstCookie = testing_support::Connect(tallis.Get(), first.Get());
  testing_support::Connect(tallis.Get(), second.Get());
  // HookFrameLabel takes the CTallis itself, reached by casting the interface pointer.
  auto* context = static_cast<CTallis*>(tallis.Get());
  CString label("frame");
  HookFrameLabel(label, context);
  HookFrameLabel(label, context);
  // The first event reaches both sinks. The first sink left during that call, so the second event
  // reaches only sink 2.
  EXPECT_EQ(order, (std::vector<int>{1, 2, 2}));
  EXPECT_EQ(second->events, (std::vector<DISPID>{DISPID_ONSUBFRAMELABEL, DISPID_ONSUBFRAMELABEL}));
}

TEST(CTallis_events, loading_from_inside_an_event_is_refused) {
  const auto tallis = NewTallis();
  ASSERT_EQ(tallis->load(MovieFile("inside.swf").Get()), S_OK);
  HRESULT inner = S_OK;
  const auto sink = FakeSink::Make(
      [&](DISPID, IDispatch*) { inner = tallis->load(MovieFile("inside.swf").Get()); });
  testing_support::Connect(tallis.Get(), sink.Get());
  CString label("frame");
  HookFrameLabel(label, static_cast<CTallis*>(tallis.Get()));
  EXPECT_EQ(inner, DISP_E_EXCEPTION);
  EXPECT_EQ(TakeError().description, u"Unknown Error");
  // The inner load failed without touching the current movie.
  EXPECT_EQ(Get(tallis.Get(), DISPID_TALLIS__WIDTH), 11001);  // the movie is still there
}

TEST(CTallis_sound, set_sound_stream_succeeds_whether_or_not_the_sound_is_laid_in) {
  const auto tallis = NewTallis();
  ASSERT_EQ(tallis->load(MovieFile("sound-stream.swf").Get()), S_OK);
  const auto good = testing_support::TempPath("sound-stream-good.mp3");
  testing_support::WriteFile(good, testing_support::Mp3File44100(10));
  const auto junk = testing_support::TempPath("sound-stream-junk.mp3");
  // One hundred bytes of 0x01 contain no MP3 frames.
  testing_support::WriteFile(junk, Bytes(100, 1));
  // Not laid in: a file without frames, a start frame beyond the movie's one frame.
  EXPECT_EQ(tallis->SetSoundStream(Path(junk).Get(), 1, 0), S_OK);
  EXPECT_EQ(tallis->SetSoundStream(Path(good).Get(), 2, 0), S_OK);
  Variant plain;
  // This snapshot is taken before any sound is laid in.
  ASSERT_EQ(tallis->save2(VARIANT_FALSE, plain.Ptr()), S_OK);
  // Laid in, with the frames the rest of the sound needs.
  EXPECT_EQ(tallis->SetSoundStream(Path(good).Get(), 1, 1), S_OK);
  Variant saved;
  ASSERT_EQ(tallis->save2(VARIANT_FALSE, saved.Ptr()), S_OK);
  // The plain save has no stream head record, so its code reads 0.
  EXPECT_EQ(testing_support::StreamOf(ArrayBytes(plain.Get())).headCode, 0);
  const auto s = testing_support::StreamOf(ArrayBytes(saved.Get()));
  // The laid-in movie carries SoundStreamHead2 and the MP3 file's bytes as its frames.
  EXPECT_EQ(s.headCode, swf::kTagSoundStreamHead2);
  EXPECT_EQ(s.frames, testing_support::Mp3File44100(10));
  // Frame count matches the ShowFrame records in the saved movie, which includes frames added for
  // the sound.
  EXPECT_EQ(Get(tallis.Get(), DISPID_TALLIS_FRAMECOUNT), LONG(s.showFrames));
}

}  // namespace
