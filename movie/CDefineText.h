// Text rebuilding helpers: the record a text tag is decoded into, and the searches that
// find a movie's font definitions in the tag tree.
#pragma once

#include <cstdint>

#include "swf/TagFont.h"
#include "swf/TagText.h"
#include "swf/TagUnknown.h"

// One text tag as the host answered it: font wish, runs, bounds and matrix. The font
// lookup and TagText::FillFromDefinition read the same record.
using CDefineText = swf::TextDefinition;

// The TagFont with `id` anywhere in the tree that holds `any`, or null.
swf::TagFont* FindFontTag(swf::TagBase* any, uint16_t id);

// The raw tag of `code` whose body starts with `id`, anywhere in the tree, or null.
swf::TagUnknown* FindRawTag(swf::TagBase* any, int code, uint16_t id);
