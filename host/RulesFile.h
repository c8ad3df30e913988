// Substitution rules written as JSON: an object keyed by event name, each a list of rules
// whose members are properties to match and whose "set" object holds properties to put.
// `tallis apply` and the Python module read rules through these, so both answer alike.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "host/SubstitutionRules.h"

// Rules are a few lines written by hand; a larger file is refused rather than parsed.
inline constexpr size_t kMaxRulesFileBytes = size_t{16} << 20;

// Reads the rules file at `path` into `rules`. Returns an empty string, or a message naming
// what is wrong (the file, the JSON, the event, the property or the value). Relative
// "image", "Mask" and "Mp3File" paths are taken from the file's folder.
std::string ReadRulesFile(const std::string& path, SubstitutionRules& rules);

// The same for rules given as JSON text; relative file paths are taken from `folder` (an
// empty folder leaves them as they are).
std::string ReadRulesText(std::string_view json, const std::string& folder,
                          SubstitutionRules& rules);
