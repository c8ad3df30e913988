// Writing a finished movie to a path without ever leaving a half-written file in its place.
#pragma once

#include <cstdint>
#include <span>

namespace movie {

// Writes `bytes` to `path`. A regular file (or a new one) is written under a temporary name
// in the same directory and renamed over the target only when complete, so the target is
// either untouched or wholly replaced; a replaced file keeps its permissions. A symbolic
// link is followed and its target replaced. Anything else that exists at the path (a
// device, a pipe) is written directly. Throws swf::Error code 4 with the system's reason.
void WriteFileSafely(const char* path, std::span<const uint8_t> bytes);

}  // namespace movie
