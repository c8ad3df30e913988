// "-" as a movie path: standard input for a movie read, standard output for one written.
#pragma once

#include <cstdint>
#include <span>
#include <string>

inline bool IsStandardStream(const std::string& path) { return path == "-"; }

// The path as messages show it: "stdin" or "stdout" for "-".
std::string ShownInput(const std::string& path);
std::string ShownOutput(const std::string& path);

// Writes a finished movie to standard output; false (with errno set) when it cannot.
bool WriteStandardOutput(std::span<const uint8_t> bytes);
