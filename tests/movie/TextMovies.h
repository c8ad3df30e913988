// Movies with fonts and texts built byte by byte, and a processor-level host that answers
// the text hooks, for the text rebuilding tests.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "TestSupport.h"
#include "movie/ByteReader.h"
#include "movie/CSwfProcessor.h"
#include "swf/Data.h"

namespace text_movies {

using testing_support::Bytes;
using testing_support::Cat;

inline Bytes FromData(swf::Data& data) {
  const auto bytes = data.Bytes();
  return Bytes(bytes.begin(), bytes.end());
}

// The fields of a DefineFont2 with 8-bit codes up to its code table, one empty shape per
// glyph.
inline void AppendFont2Glyphs(swf::Data& d, uint16_t id, uint8_t flags, const std::string& name,
                              const std::string& codes) {
  d.AppendU16(id);
  d.AppendByte(flags);
  d.AppendByte(1);  // language
  d.AppendByte(static_cast<uint8_t>(name.size()));
  d.AppendBytes(name.data(), name.size());
  const auto n = static_cast<uint16_t>(codes.size());
  d.AppendU16(n);
  for (uint16_t i = 0; i < n; ++i) d.AppendU16(static_cast<uint16_t>(2 * n + 2 + 2 * i));
  d.AppendU16(static_cast<uint16_t>(4 * n + 2));
  for (uint16_t i = 0; i < n; ++i) d.AppendByte(0x10), d.AppendByte(0x00);
  d.AppendBytes(codes.data(), codes.size());
}

// DefineFont2 with 8-bit codes, one empty shape per glyph.
inline Bytes Font2(uint16_t id, const std::string& name, const std::string& codes) {
  swf::Data d;
  AppendFont2Glyphs(d, id, 0, name, codes);
  return testing_support::TagRecord(swf::kTagDefineFont2, FromData(d));
}

// DefineFont2 with 8-bit codes, one empty shape per glyph and the layout block: glyph i
// advances 100 + 10 * i EM units, no kerning. `flags` adds bold (0x01) or italic (0x02).
inline Bytes Font2Layout(uint16_t id, const std::string& name, const std::string& codes,
                         uint8_t flags = 0) {
  swf::Data d;
  AppendFont2Glyphs(d, id, static_cast<uint8_t>(0x80 | flags), name, codes);  // with layout
  const auto n = static_cast<uint16_t>(codes.size());
  d.AppendU16(900), d.AppendU16(200), d.AppendU16(0);  // ascent, descent, leading
  for (uint16_t i = 0; i < n; ++i) d.AppendU16(static_cast<uint16_t>(100 + 10 * i));
  for (uint16_t i = 0; i < n; ++i) d.AppendByte(0);  // empty bounds
  d.AppendU16(0);  // kerning pairs
  return testing_support::TagRecord(swf::kTagDefineFont2, FromData(d));
}

struct TextRun {
  int32_t fontId = -1;  // -1: no font in the style record
  std::optional<uint32_t> color;  // 0xAARRGGBB
  std::optional<int16_t> x, y;
  uint16_t height = 240;
  std::vector<uint32_t> glyphs;  // empty: a style record only
  int32_t advance = 100;  // of every glyph, twips
};

// DefineText (11) or DefineText2 (33); `end` false leaves out the closing record.
inline Bytes Text(int code, uint16_t id, const std::vector<TextRun>& runs, bool end = true,
                  uint8_t glyphBits = 8) {
  swf::Data d;
  d.AppendU16(id);
  d.AppendBits(15, 5);  // bounds 0..2000 x 0..400
  d.AppendBits(0, 15), d.AppendBits(2000, 15), d.AppendBits(0, 15), d.AppendBits(400, 15);
  d.AlignToByte();
  d.AppendBits(0, 1), d.AppendBits(0, 1), d.AppendBits(0, 5);  // identity matrix
  d.AlignToByte();
  d.AppendByte(glyphBits);
  d.AppendByte(12);  // advance bits
  for (const TextRun& r : runs) {
    uint8_t flags = 0x80;
    if (r.fontId >= 0) flags |= 0x08;
    if (r.color) flags |= 0x04;
    if (r.x) flags |= 0x01;
    if (r.y) flags |= 0x02;
    if (flags != 0x80) {
      d.AppendByte(flags);
      if (r.fontId >= 0) d.AppendU16(static_cast<uint16_t>(r.fontId));
      if (r.color) {
        d.AppendByte(static_cast<uint8_t>(*r.color >> 16));
        d.AppendByte(static_cast<uint8_t>(*r.color >> 8));
        d.AppendByte(static_cast<uint8_t>(*r.color));
        if (code == swf::kTagDefineText2) d.AppendByte(static_cast<uint8_t>(*r.color >> 24));
      }
      if (r.x) d.AppendU16(static_cast<uint16_t>(*r.x));
      if (r.y) d.AppendU16(static_cast<uint16_t>(*r.y));
      if (r.fontId >= 0) d.AppendU16(r.height);
    }
    if (r.glyphs.empty()) continue;
    d.AppendByte(static_cast<uint8_t>(r.glyphs.size()));
    for (uint32_t g : r.glyphs) {
      d.AppendBits(g, glyphBits), d.AppendBits(static_cast<uint32_t>(r.advance), 12);
    }
    d.AlignToByte();
  }
  if (end) d.AppendByte(0);
  return testing_support::TagRecord(code, FromData(d));
}

struct Edit {
  uint16_t flags = 0x0001 | 0x0004 | 0x0080;
  uint16_t fontId = 5;
  uint16_t height = 240;
  uint32_t color = 0xFFFF0000;
  std::string var = "field";
  std::string text = "old";
};

inline Bytes EditText(uint16_t id, const Edit& e) {
  swf::Data d;
  d.AppendU16(id);
  d.AppendBits(15, 5);
  d.AppendBits(0, 15), d.AppendBits(3000, 15), d.AppendBits(0, 15), d.AppendBits(600, 15);
  d.AlignToByte();
  d.AppendU16(e.flags);
  if (e.flags & 0x0001) d.AppendU16(e.fontId), d.AppendU16(e.height);
  if (e.flags & 0x0004) {
    d.AppendByte(static_cast<uint8_t>(e.color >> 16));
    d.AppendByte(static_cast<uint8_t>(e.color >> 8));
    d.AppendByte(static_cast<uint8_t>(e.color));
    d.AppendByte(static_cast<uint8_t>(e.color >> 24));
  }
  d.AppendCString(e.var.c_str());
  if (e.flags & 0x0080) d.AppendCString(e.text.c_str());
  return testing_support::TagRecord(swf::kTagDefineEditText, FromData(d));
}

inline Bytes Csm(uint16_t textId, uint8_t flags) {
  swf::Data d;
  d.AppendU16(textId);
  d.AppendByte(flags);
  d.AppendU32(0), d.AppendU32(0);
  d.AppendByte(0);
  return testing_support::TagRecord(swf::kTagCSMTextSettings, FromData(d));
}

inline Bytes Movie(const Bytes& tags) {
  return testing_support::PlainMovie(Cat({tags, testing_support::TagRecord(swf::kTagShowFrame, {}),
                                          testing_support::TagRecord(swf::kTagEnd, {})}));
}

// What a text hook saw of one run, and what the host answers.
struct RunSeen {
  std::string text, font;
  int32_t bold = 0, italic = 0, height = 0, color = 0, alpha = 0, x = 0, y = 0, advance = 0;
};

struct EditSeen {
  uint16_t flags = 0;
  std::string font, fontChars, var, text;
  int32_t bold = 0, italic = 0, height = 0, maxLength = 0, color = 0;
  int32_t align = 0, left = 0, right = 0, indent = 0, leading = 0;
};

struct Host {
  int32_t answer = 1;  // to HookBeforeSubText
  std::vector<int32_t> answers;  // per call, when given; the last one repeats
  int beforeCalls = 0;
  std::vector<RunSeen> runs;
  std::vector<EditSeen> edits;
  std::function<void(RunSeen&)> changeRun;
  std::function<void(EditSeen&)> changeEdit;
};

inline int32_t Before(void* context) {
  auto* host = static_cast<Host*>(context);
  ++host->beforeCalls;
  if (!host->answers.empty()) {
    return host->answers[std::min<size_t>(host->beforeCalls, host->answers.size()) - 1];
  }
  return host->answer;
}

inline int32_t OnText(CString& text, CString& font, int32_t* bold, int32_t* italic,
                      int32_t* height, int32_t* color, int32_t* alpha, int32_t* x, int32_t* y,
                      int32_t* advance, void* context) {
  auto* host = static_cast<Host*>(context);
  RunSeen r{text.str(), font.str(), *bold, *italic, *height, *color, *alpha, *x, *y, *advance};
  host->runs.push_back(r);
  if (host->changeRun) host->changeRun(r);
  text = r.text.c_str(), font = r.font.c_str();
  *bold = r.bold, *italic = r.italic, *height = r.height, *color = r.color, *alpha = r.alpha;
  *x = r.x, *y = r.y, *advance = r.advance;
  return 0;
}

inline int32_t OnEdit(uint16_t* flags, CString& font, CString& chars, int32_t* bold,
                      int32_t* italic, int32_t* height, int32_t* maxLength, int32_t* color,
                      int32_t* align, int32_t* left, int32_t* right, int32_t* indent,
                      int32_t* leading, CString& var, CString& text, void* context) {
  auto* host = static_cast<Host*>(context);
  EditSeen e{*flags, font.str(), chars.str(), var.str(), text.str(), *bold, *italic, *height,
             *maxLength, *color, *align, *left, *right, *indent, *leading};
  host->edits.push_back(e);
  if (host->changeEdit) host->changeEdit(e);
  *flags = e.flags, font = e.font.c_str(), chars = e.fontChars.c_str();
  *bold = e.bold, *italic = e.italic, *height = e.height, *maxLength = e.maxLength;
  *color = e.color, *align = e.align, *left = e.left, *right = e.right, *indent = e.indent;
  *leading = e.leading, var = e.var.c_str(), text = e.text.c_str();
  return 0;
}

inline void Attach(CSwfProcessor& processor, Host& host) {
  processor.HookBeforeSubText = Before;
  processor.HookText = OnText;
  processor.HookEditText = OnEdit;
  processor.hookContext = &host;
}

// The tag records of a plain movie (code and body), sprites not entered.
using Record = testing_support::SplitTag;
inline std::vector<Record> Records(const Bytes& movie) {
  return testing_support::MovieTagRecords(movie);
}

// The glyph records of a DefineText(2) body, run by run: font, height, colour, position and
// each glyph's number and advance, as a player reads them.
struct SavedRun {
  int fontId = -1;
  int height = 0;
  int x = 0, y = 0;
  uint32_t color = 0;
  std::vector<std::pair<uint32_t, int32_t>> glyphs;
  bool operator==(const SavedRun&) const = default;
};

inline std::vector<SavedRun> SavedRuns(const Bytes& text, int code) {
  movie::ByteReader r(text);
  r.ReadU16();
  r.ReadRect();
  r.ReadMatrix();
  const uint8_t glyphBits = r.ReadU8(), advanceBits = r.ReadU8();
  std::vector<SavedRun> runs;
  SavedRun state;
  for (;;) {
    r.DiscardBits();
    const uint8_t flags = r.ReadU8();
    if (flags == 0 || r.Overrun()) break;
    if (flags & 0x80) {
      if (flags & 0x08) state.fontId = r.ReadU16();
      if (flags & 0x04) state.color = r.ReadColor(code == swf::kTagDefineText2);
      if (flags & 0x01) state.x = static_cast<int16_t>(r.ReadU16());
      if (flags & 0x02) state.y = static_cast<int16_t>(r.ReadU16());
      if (flags & 0x08) state.height = r.ReadU16();
      continue;
    }
    SavedRun run = state;
    for (int g = 0; g < (flags & 0x7F); ++g) {
      const uint32_t number = r.ReadBits(glyphBits);
      const int32_t advance = r.ReadSignedBits(advanceBits);
      run.glyphs.emplace_back(number, advance);
      state.x += advance;
    }
    runs.push_back(run);
  }
  return runs;
}

}  // namespace text_movies
