// One-shot zlib-format compression used by the movie writer.
#pragma once

#include <cstdint>
#include <span>

#include "swf/Data.h"

namespace swf {

// Appends a zlib stream (header and checksum) of `input` to `out`. False on failure.
bool CompressZlib(std::span<const uint8_t> input, Data& out);

}  // namespace swf
