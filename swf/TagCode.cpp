/*
 * Maps tag codes to diagnostic names and to whether a tag defines a character, using two tables
 * built at compile time. One table is filled from the entries of Tags.def; the other holds a
 * numbered name for every code. Codes with no Tags.def entry keep a null name and a false flag, so
 * TagName falls back to the numbered text.
 */
#include "swf/TagCode.h"

#include <array>
#include <cstddef>

namespace swf {
namespace {

struct CodeInfo {
  const char* name = nullptr;
  bool definesCharacter = false;
};

constexpr std::array<CodeInfo, kMaxTagCode + 1> MakeCodeTable() {
  std::array<CodeInfo, kMaxTagCode + 1> table{};
#define TALLIS_TAG(name, code, definesCharacter) table[code] = {#name, definesCharacter};
#include "swf/Tags.def"
#undef TALLIS_TAG
  return table;
}

constexpr std::array<CodeInfo, kMaxTagCode + 1> kCodes = MakeCodeTable();

// "tag 0" .. "tag 1023", built once at compile time so TagName can hand out static text
// for every code without a buffer of its own.
using NumberedName = std::array<char, sizeof "tag 1023">;

constexpr std::array<NumberedName, kMaxTagCode + 1> MakeNumberedNames() {
  std::array<NumberedName, kMaxTagCode + 1> names{};
  for (int code = 0; code <= kMaxTagCode; ++code) {
    NumberedName& name = names[code];
    std::size_t at = 0;
    for (char c : {'t', 'a', 'g', ' '}) name[at++] = c;
    char digits[4] = {};
    int count = 0;
    int rest = code;
    // Digits are produced lowest first and written back in reverse: code 45 stores '5' and '4' and
    // yields "tag 45". The do loop still gives code 0 its single digit.
    do {
      digits[count++] = static_cast<char>('0' + rest % 10);
      rest /= 10;
    } while (rest);
    while (count) name[at++] = digits[--count];
    name[at] = '\0';
  }
  return names;
}

constexpr std::array<NumberedName, kMaxTagCode + 1> kNumberedNames = MakeNumberedNames();

bool InRange(int code) { return code >= 0 && code <= kMaxTagCode; }

}  // namespace

const char* TagName(int code) {
  if (!InRange(code)) return "tag ?";
  return kCodes[code].name ? kCodes[code].name : kNumberedNames[code].data();
}

bool DefinesCharacter(int code) { return InRange(code) && kCodes[code].definesCharacter; }

}  // namespace swf
