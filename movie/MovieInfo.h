// The header fields a loaded movie reports (`tallis info`, the Python module's info()), in
// the order and under the names both show.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

class CSwfProcessor;

namespace movie {

struct MovieInfo {
  const char* signature;  // FWS, CWS or ZWS
  std::vector<std::pair<const char*, int64_t>> fields;
};

MovieInfo InfoOf(const CSwfProcessor& processor);

}  // namespace movie
