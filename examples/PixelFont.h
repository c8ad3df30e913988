// A coarse 5 x 7 pixel font for the demo movie's texts. Drawing the glyphs here keeps the
// committed movie independent of the font files installed on the machine that builds it;
// a text the host changes is drawn again with the outlines of the installed font the
// movie names.
#pragma once

#include <cstdint>

namespace swf {
class TagBase;
class TagFont;
}  // namespace swf

namespace examples {

// Upper-case letters, digits, space and . , ! ? - ' : in a 1024-unit EM square.
// The font is a child of `parent`.
swf::TagFont* AddPixelFont(swf::TagBase* parent, uint16_t id, const char* name);

}  // namespace examples
