// Movies below version 6 hold their strings in Windows-1252 and their clip-event flags in
// 16 bits. Raising such a movie to version 6 changes how a player reads both, so whatever
// the walk kept as it was is converted here before it is written at the new version.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace swf {
class TagBase;
}

namespace movie {

// The body of a tag of an old movie as version 6 writes it: its 8-bit strings in UTF-8, a
// PlaceObject2's clip-event flags in 32 bits, every size and branch offset that depends on
// them recomputed. The body itself when the tag holds nothing that depends on the version;
// none when it does but does not parse (it is best kept as it was).
std::optional<std::vector<uint8_t>> RaiseTagBody(int code, std::span<const uint8_t> body);

// Action records up to and including their End record (or the end of the bytes), with
// every string operand converted and the branch offsets and block sizes that cross it
// recomputed. None when a branch or block does not land on a record, or a record ends
// inside its operands.
std::optional<std::vector<uint8_t>> RaiseActions(std::span<const uint8_t> code);

// Converts every tag of the tree the walk kept as it was; a warning names each that could
// not be converted and stays as it was.
void RaiseKeptTags(swf::TagBase* root);

}  // namespace movie
