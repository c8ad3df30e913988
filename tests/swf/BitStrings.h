// Written bits as text, for tables that list bit fields.
#pragma once

#include <string>

#include "swf/Data.h"

namespace bit_strings {

// The written bits as '0'/'1', without the alignment padding.
inline std::string Bits(swf::Data& d) {
  const uint32_t n = d.BitPosition();
  const auto bytes = d.Bytes();
  std::string s;
  for (uint32_t i = 0; i < n; ++i) s += (bytes[i / 8] >> (7 - i % 8)) & 1 ? '1' : '0';
  return s;
}

inline std::string NoSpaces(std::string s) {
  std::erase(s, ' ');
  return s;
}

}  // namespace bit_strings
