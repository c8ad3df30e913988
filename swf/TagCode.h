// Tag codes, named once in swf/Tags.def and used by the reader and the writers alike.
#pragma once

#include <cstdint>

namespace swf {

// A record header holds the code in 10 bits, so every code read is 0..kMaxTagCode; codes
// without a name here are still valid (they stay raw tags).
enum TagCode : uint16_t {
#define TALLIS_TAG(name, code, definesCharacter) kTag##name = code,
#include "swf/Tags.def"
#undef TALLIS_TAG
};

inline constexpr int kMaxTagCode = 1023;

// The record header word: the code in the top ten bits, the length in the low six, where
// all six set announce a 32-bit length after the word.
inline constexpr unsigned kTagCodeShift = 6;
inline constexpr uint16_t kTagShortLengthMask = 0b111111;
inline constexpr uint32_t kTagLongLength = kTagShortLengthMask;

// For diagnostics: the table's name ("FrameLabel"); "tag 123" for a code of 0..1023 the
// table does not name; "tag ?" for a number no record header can hold. Never null; the
// text is static.
const char* TagName(int code);

// True when the tag's body starts with the id of the character it defines.
bool DefinesCharacter(int code);

}  // namespace swf
