/*
 * Maps the "-" path to display names and writes finished movie bytes to standard output.
 */
#include "cli/StandardStreams.h"

#include <cstdio>

std::string ShownInput(const std::string& path) { return IsStandardStream(path) ? "stdin" : path; }

std::string ShownOutput(const std::string& path) {
  return IsStandardStream(path) ? "stdout" : path;
}

// A short write or a failed flush gives false.
bool WriteStandardOutput(std::span<const uint8_t> bytes) {
  return std::fwrite(bytes.data(), 1, bytes.size(), stdout) == bytes.size() &&
         std::fflush(stdout) == 0;
}
