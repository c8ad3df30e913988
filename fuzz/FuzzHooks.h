// Hooks for the fuzz targets: one answer per hook signature, installed in every slot the
// event table names, so a new event is fuzzed as soon as it has a row (and, for a new
// signature, an answer here: until then the install does not compile).
#pragma once

#include <cstdint>
#include <string>

#include "movie/CSwfProcessor.h"

namespace fuzzing {

struct Answers {
  // Rebuilt texts are drawn with a face that is always installed (fonts-dejavu-core), so the
  // glyph building is reached; otherwise each keeps the name the movie gives, which exercises
  // the lookup of arbitrary names.
  bool fixedFont = true;
};

constexpr char kFixedFont[] = "DejaVu Sans";
// A Latin-1 letter, a letter outside Latin-1 and one outside the basic plane, in UTF-8.
constexpr char kMoreText[] = " fuzz \xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80";

// Lengthening every string moves every record after it, which exercises the rewriting of
// lengths, body sizes and branch distances; the Greek letter, which Windows-1252 lacks,
// raises movies below version 6 to 6, which converts every tag they kept.
inline int32_t Answer(CString& value, void*) {
  value = (value.str() + "-fuzz\xCE\xA9").c_str();
  return 1;
}

inline int32_t Answer(CString& target, CString& url, void*) {
  target = (target.str() + "_t").c_str();
  url = (url.str() + "?fuzz").c_str();
  return 1;
}

inline int32_t Answer(void*) { return 1; }

inline int32_t Answer(uint32_t* color, void*) {
  *color ^= 0x00FFFFFF;
  return 1;
}

inline int32_t Answer(CString& text, CString& fontName, int32_t*, int32_t*, int32_t* height,
                      int32_t* color, int32_t* alpha, int32_t* x, int32_t* y, int32_t*,
                      void* context) {
  text = (text.str() + kMoreText).c_str();
  if (static_cast<Answers*>(context)->fixedFont) fontName = kFixedFont;
  // Halving keeps every change clear of overflow, whatever the movie held.
  *height = *height / 2 + 40;
  *color ^= 0x00FFFFFF;
  *alpha = 0xFF - (*alpha & 0xFF);
  *x /= 2;
  *y /= 2;
  return 0;
}

inline int32_t Answer(uint16_t*, CString& fontName, CString& fontChars, int32_t*, int32_t*,
                      int32_t* fontHeight, int32_t* maxLength, int32_t* color, int32_t*, int32_t*,
                      int32_t*, int32_t*, int32_t*, CString& varName, CString& text,
                      void* context) {
  if (static_cast<Answers*>(context)->fixedFont) fontName = kFixedFont;
  fontChars = (fontChars.str() + "0123").c_str();
  text = (text.str() + kMoreText).c_str();
  varName = (varName.str() + "_fuzz").c_str();
  *fontHeight = *fontHeight / 2 + 40;
  *maxLength /= 2;
  *color ^= 0x00FFFFFF;
  return 0;
}

// Bitmaps come from the test samples, a kind per id, so that the size of every bitmap tag
// the fuzzer makes up is read. They are not scaled: a made-up tag may claim a picture of
// the full size limit, whose scaling takes longer than the fuzzer's time per input.
inline int32_t Answer(uint16_t id, CString& image, CString& mask, int32_t* quality,
                      int32_t* noscale, void*) {
  static const char* const kFiles[] = {"tests/data/images/rgba-20x12.png",
                                       "tests/data/gif/transparent-bits8-41x9.gif",
                                       "tests/data/images/baseline-24x16.jpg"};
  image = (std::string(TALLIS_SOURCE_DIR "/") + kFiles[id % 3]).c_str();
  if (id % 7 == 2) mask = (std::string(TALLIS_SOURCE_DIR "/") + kFiles[2]).c_str();
  *quality = id % 101;
  *noscale = 1;
  return 1;
}
// Sounds would come from files the fuzzer does not vary: kept as they are.
inline int32_t Answer(CString&, int32_t, CString&, void*) { return 0; }

inline void InstallHooks(CSwfProcessor& processor, Answers& answers) {
  processor.hookContext = &answers;
#define TALLIS_EVENT(name, constant, id, proxy, hook) processor.Hook##hook = Answer;
#include "host/Events.def"
#undef TALLIS_EVENT
}

}  // namespace fuzzing
