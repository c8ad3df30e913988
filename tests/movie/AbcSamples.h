// Hand-assembled ActionScript 3 byte code for the tests: one script whose initialiser runs
// `code`, with a pool the test chooses.
#pragma once

#include <string>
#include <vector>

#include "TestSupport.h"

namespace abc_samples {

using testing_support::Bytes;
using testing_support::Cat;
using testing_support::U16;
using testing_support::U8;

// A u30 (or u32) in its shortest form.
inline Bytes V(uint32_t v) {
  Bytes out;
  while (v >= 0x80) {
    out.push_back(static_cast<uint8_t>(v | 0x80));
    v >>= 7;
  }
  out.push_back(static_cast<uint8_t>(v));
  return out;
}

// A signed 24-bit branch distance.
inline Bytes S24(int32_t v) {
  const auto u = static_cast<uint32_t>(v);
  return {static_cast<uint8_t>(u), static_cast<uint8_t>(u >> 8), static_cast<uint8_t>(u >> 16)};
}

// Instructions the tests use.
inline Bytes PushString(uint32_t index) { return Cat({U8(0x2C), V(index)}); }
inline Bytes FindTrace() { return Cat({U8(0x5D), V(1)}); }           // findpropstrict trace
inline Bytes CallTrace() { return Cat({U8(0x4F), V(1), V(1)}); }     // callpropvoid trace, 1
inline Bytes Trace(uint32_t index) { return Cat({FindTrace(), PushString(index), CallTrace()}); }
const Bytes kEnterScope = {0xD0, 0x30};  // getlocal_0, pushscope
const Bytes kReturnVoid = {0x47};

struct Parts {
  // Pool strings from index 1. Index 1 must be "" (the public namespace) and index 2
  // "trace": multiname 1 is trace, multiname 2 names index 3.
  std::vector<std::string> strings = {"", "trace", "message"};
  // The script initialiser's method_info (by default: no parameters, no name, no flags).
  Bytes method = Cat({V(0), V(0), V(0), U8(0)});
  Bytes scriptTraits = V(0);
  Bytes code = Cat({kEnterScope, Trace(3), kReturnVoid});
  Bytes exceptions = V(0);
  Bytes after;  // bytes after the last body
};

inline Bytes Pool(const std::vector<std::string>& strings) {
  Bytes out = V(static_cast<uint32_t>(strings.size() + 1));
  for (const std::string& s : strings) {
    out = Cat({out, V(static_cast<uint32_t>(s.size())), Bytes(s.begin(), s.end())});
  }
  return out;
}

inline Bytes Abc(const Parts& p) {
  return Cat({U16(16), U16(46),                 // minor, major version
              V(0), V(0), V(0),                 // no ints, uints, doubles
              Pool(p.strings),                  //
              V(2), U8(0x16), V(1),             // namespace 1: package ""
              V(0),                             // no namespace sets
              V(3), U8(0x07), V(1), V(2),       // multiname 1: trace
              U8(0x07), V(1), V(3),             // multiname 2: the name at index 3
              V(1), p.method,                   // one method
              V(0),                             // no metadata
              V(0),                             // no classes
              V(1), V(0), p.scriptTraits,       // one script, initialiser method 0
              V(1), V(0), V(2), V(1), V(0), V(1),  // its body: method 0, stack, locals, scopes
              V(static_cast<uint32_t>(p.code.size())), p.code, p.exceptions, V(0), p.after});
}

// A DoABC (82) body: flags (not lazy, so the script runs when the tag is read), name, code.
inline Bytes DoAbcBody(const Bytes& abc) {
  return Cat({testing_support::U32(0), testing_support::Str("test"), abc});
}

// An ActionScript 3 movie of one frame running `abc`.
inline Bytes As3Movie(const Bytes& abc) {
  using testing_support::TagRecord;
  return testing_support::PlainMovie(
      Cat({TagRecord(swf::kTagFileAttributes, {0x08, 0, 0, 0}),  // uses ActionScript 3
           TagRecord(swf::kTagDoABC, DoAbcBody(abc), true), TagRecord(swf::kTagShowFrame, {}),
           TagRecord(swf::kTagEnd, {})}),
      10);
}

}  // namespace abc_samples
