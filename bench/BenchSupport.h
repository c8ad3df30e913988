// What the benchmarks share: the --runs option and readings of this process's memory.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

namespace bench {

// The value of `--runs N` among the arguments from `first` on (at least 1), else `runs`.
inline int RunsOption(int argc, char** argv, int first, int runs) {
  for (int i = first; i + 1 < argc; ++i) {
    if (std::string(argv[i]) == "--runs") runs = std::max(1, std::atoi(argv[i + 1]));
  }
  return runs;
}

// A field of /proc/self/status in KiB (VmRSS:, VmHWM:), -1 when it cannot be read.
inline long StatusKb(const char* field) {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind(field, 0) == 0) return std::stol(line.substr(std::strlen(field)));
  }
  return -1;
}

}  // namespace bench
