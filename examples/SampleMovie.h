// The demo movie, built with our own writer.
#pragma once

#include <cstdint>
#include <vector>

namespace examples {

// A 550 x 400 pixel, 24 fps, version 10 movie: background colour, a rectangle shape
// placed on the stage, a clip "panel" holding a clip "badge", a static headline and a
// read-only edit field "offer_line" sharing one pixel font, a 48 x 48 logo bitmap (id 8)
// drawn by a square shape, a frame label, a script
// (a function, pushed strings, a getURL and branches around it) and two frames.
// Compressed when asked.
std::vector<uint8_t> BuildSampleMovie(bool compress = true);

}  // namespace examples
