/*
 * Turns JSON rules into SubstitutionRules. ReadRulesFile reads the file's bytes under a size limit
 * and passes them, with the file's folder, to ReadRulesText, which parses them. ReadRules walks
 * the events and their rules, converts each value with Convert, and hands each finished rule to
 * SubstitutionRules::Add, which checks it against the event's properties. Reading stops at the
 * first problem and returns its message; rules added before it stay in `rules`.
 */
#include "host/RulesFile.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <filesystem>
#include <fstream>

namespace {

// The files a bitmap or sound rule names, found from the rules' folder: a rules file and
// its pictures and sounds travel together.
void ResolveFilePaths(const std::string& folder, const std::string& event,
                      const std::string& name, RuleValue& value) {
  // Only values under "set" reach here, so match values are compared as written. With folder "/r",
  // "pics/a.png" becomes "/r/pics/a.png"; an absolute path, an empty string or a number is left
  // alone.
  const bool image = event == "OnSubImage" && (name == "image" || name == "Mask");
  const bool sound = event == "OnSubSound" && name == "Mp3File";
  if (!image && !sound) return;
  auto* text = std::get_if<std::string>(&value);
  if (!text || text->empty()) return;
  const std::filesystem::path file(*text);
  if (file.is_absolute()) return;
  *text = (std::filesystem::path(folder) / file).string();
}

std::string Convert(const std::string& event, const std::string& name,
                    const nlohmann::json& value, RuleValue& out) {
  // Floating-point numbers, null, arrays and objects are refused. So are unsigned integers above
  // INT64_MAX, such as 18446744073709551615, which int64_t cannot hold.
  if (value.is_string()) {
    out = value.get<std::string>();
  } else if (value.is_boolean()) {
    out = value.get<bool>();
  } else if (value.is_number_integer() &&
             (value.is_number_unsigned() ? value.get<uint64_t>() <= INT64_MAX : true)) {
    out = value.get<int64_t>();
  } else {
    return event + ": property \"" + name + "\" needs a string, an integer or a boolean";
  }
  return {};
}

std::string ReadRules(const nlohmann::json& doc, const std::string& folder,
                      SubstitutionRules& rules) {
  if (!doc.is_object()) return "the rules must be a JSON object keyed by event name";
  // nlohmann::json keeps object members sorted by key, so events, and the properties of a rule,
  // are visited in key order rather than file order; the first problem reported follows that
  // order.
  for (const auto& [event, list] : doc.items()) {
    if (!FindEvent(event)) return "unknown event \"" + event + "\"";
    if (!list.is_array()) return event + ": expected a list of rules";
    for (const auto& entry : list) {
      if (!entry.is_object()) return event + ": each rule must be a JSON object";
      Rule rule;
      for (const auto& [name, value] : entry.items()) {
        // Every member other than "set" is a property to match.
        if (name == "set") {
          if (!value.is_object()) return event + ": \"set\" must be a JSON object";
          for (const auto& [setName, setValue] : value.items()) {
            RuleValue v;
            if (auto problem = Convert(event, setName, setValue, v); !problem.empty()) {
              return problem;
            }
            ResolveFilePaths(folder, event, setName, v);
            rule.set.emplace_back(setName, std::move(v));
          }
          continue;
        }
        RuleValue v;
        if (auto problem = Convert(event, name, value, v); !problem.empty()) return problem;
        rule.match.emplace_back(name, std::move(v));
      }
      if (auto problem = rules.Add(event, std::move(rule)); !problem.empty()) return problem;
    }
  }
  return {};
}

}  // namespace

std::string ReadRulesFile(const std::string& path, SubstitutionRules& rules) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return "cannot open the rules file";
  // Read one byte past the limit to tell a file of exactly the limit from a larger one.
  std::string text(kMaxRulesFileBytes + 1, '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  // A file shorter than the buffer sets eof and fail but not bad, so only a real read error is
  // reported here.
  if (in.bad()) return "cannot read the rules file";
  if (static_cast<size_t>(in.gcount()) > kMaxRulesFileBytes) {
    return "the rules file is larger than " + std::to_string(kMaxRulesFileBytes >> 20) + " MiB";
  }
  text.resize(static_cast<size_t>(in.gcount()));
  // A bare file name has an empty parent path, which leaves relative file paths as written.
  return ReadRulesText(text, std::filesystem::path(path).parent_path().string(), rules);
}

std::string ReadRulesText(std::string_view json, const std::string& folder,
                          SubstitutionRules& rules) {
  nlohmann::json doc;
  try {
    doc = nlohmann::json::parse(json);
  } catch (const nlohmann::json::exception& e) {
    return std::string("not valid JSON: ") + e.what();
  }
  return ReadRules(doc, folder, rules);
}
