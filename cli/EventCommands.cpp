#include "cli/EventCommands.h"

#include <nlohmann/json.hpp>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>

#include "host/CRulesSink.h"
#include "host/SubstitutionRules.h"
#include "host/tallis.h"
#include "platform/ComPtr.h"
#include "platform/Encoding.h"

namespace {

using platform::BStr;
using platform::ComPtr;

constexpr char kApplyFooter[] =
    R"(RULES is a JSON object. Each key is an event name; its value is a list of
rules tried in order. A rule names proxy properties that must all equal the
event's values (a string ending in * matches by prefix; a rule naming none
matches every event) and a "set" object with the properties to change. The
first matching rule sets NeedSub to 1 (where the proxy has one) and then puts
its "set" values, so a rule may still set NeedSub itself. When any OnSubText
or OnSubEditText rule is present, OnBeforeSubText is answered 1.

Events and their properties:
  OnSubActionGetUrl: Target Url NeedSub
  OnSubActionGotoFrame, OnSubActionSetTarget, OnSubActionString,
  OnSubActionFunctionName, OnSubActionParameterName, OnBeforeSubText,
  OnSubClipName, OnSubFrameLabel: String NeedSub
  OnSubText: Text FontName Bold Italic height Color Alpha x y Advance NeedSub
  OnSubEditText: Flags FontName FontChars Bold Italic FontHeight MaxLength
    Color Align LeftMargin RightMargin Indent Leading VarName Text
  OnSubImage: id image Mask Quality NeedSub noscale
  OnSubBackgroundColor: red green blue NeedSub
  OnSubSound: ExportName id Mp3File NeedSub

Example:
  {
    "OnSubActionGetUrl": [
      {"Url": "http://old.example/*", "set": {"Url": "https://new.example/"}}
    ],
    "OnSubBackgroundColor": [{"set": {"red": 0}}],
    "OnSubImage": [{"id": 12, "set": {"image": "logo.png", "Quality": 90}}]
  })";

int Fail(const std::string& what, const std::string& message) {
  std::fprintf(stderr, "tallis: %s: %s\n", what.c_str(), message.c_str());
  return 1;
}

BStr ToBstr(const std::string& utf8) {
  const auto wide = platform::Utf8ToUtf16(utf8).value_or(std::u16string());
  return BStr::Attach(SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size())));
}

// The message the component left for a failed call.
std::string LastError(HRESULT hr) {
  ComPtr<IErrorInfo> info;
  BStr description;
  if (GetErrorInfo(0, info.Put()) == S_OK && info &&
      SUCCEEDED(info->GetDescription(description.Put())) && description.Length()) {
    return platform::Utf16ToUtf8(description.View());
  }
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "failed (0x%08X)", static_cast<unsigned>(hr));
  return buffer;
}

std::string ReadRules(const std::string& path, SubstitutionRules& rules) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return "cannot open the rules file";
  nlohmann::json doc;
  try {
    doc = nlohmann::json::parse(in);
  } catch (const nlohmann::json::exception& e) {
    return std::string("not valid JSON: ") + e.what();
  }
  if (!doc.is_object()) return "the rules must be a JSON object keyed by event name";
  auto convert = [](const std::string& event, const std::string& name, const nlohmann::json& value,
                    RuleValue& out) -> std::string {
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
  };
  for (const auto& [event, list] : doc.items()) {
    if (!FindEvent(event)) return "unknown event \"" + event + "\"";
    if (!list.is_array()) return event + ": expected a list of rules";
    for (const auto& entry : list) {
      if (!entry.is_object()) return event + ": each rule must be a JSON object";
      Rule rule;
      for (const auto& [name, value] : entry.items()) {
        if (name == "set") {
          if (!value.is_object()) return event + ": \"set\" must be a JSON object";
          for (const auto& [setName, setValue] : value.items()) {
            RuleValue v;
            if (auto problem = convert(event, setName, setValue, v); !problem.empty()) {
              return problem;
            }
            rule.set.emplace_back(setName, std::move(v));
          }
          continue;
        }
        RuleValue v;
        if (auto problem = convert(event, name, value, v); !problem.empty()) return problem;
        rule.match.emplace_back(name, std::move(v));
      }
      if (auto problem = rules.Add(event, std::move(rule)); !problem.empty()) return problem;
    }
  }
  return {};
}

void PrintEvent(const EventRecord& record) {
  nlohmann::ordered_json line;
  line["event"] = record.event;
  for (const auto& property : record.properties) {
    std::visit([&](const auto& v) { line[property.first] = v; }, property.second);
  }
  std::cout << line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
}

// Creates the component, applies the options, loads the movie with `sink` connected, and
// on success hands back the component in `out`.
int LoadWithSink(const EventCommandOptions& o, IDispatch* sink, ComPtr<ITallis>& out) {
  ComPtr<ITallis> tallis;
  if (FAILED(CreateTallis(tallis.Put()))) return Fail(o.movie, "cannot create the component");
  tallis->put_GetExportTable(o.exportTable ? VARIANT_TRUE : VARIANT_FALSE);
  if (o.banner) tallis->put_Banner(ToBstr(*o.banner).Get());
  if (o.bannerScale) tallis->put_BannerScale(*o.bannerScale);
  if (o.bannerMask) {
    errno = 0;
    char* end = nullptr;
    const long long mask = std::strtoll(o.bannerMask->c_str(), &end, 0);
    if (errno || end == o.bannerMask->c_str() || *end || mask < INT32_MIN || mask > UINT32_MAX) {
      return Fail("--banner-mask", "expected a number such as 0xBBGGRR or -1");
    }
    tallis->put_BannerMask(static_cast<LONG>(static_cast<uint32_t>(mask)));
  }
  if (o.bannerAlpha) tallis->put_BannerAlpha(*o.bannerAlpha);

  ComPtr<IConnectionPointContainer> container;
  ComPtr<IConnectionPoint> point;
  DWORD cookie = 0;
  if (FAILED(tallis.As(IID_IConnectionPointContainer, container)) ||
      FAILED(container->FindConnectionPoint(DIID__ITallisEvents, point.Put())) ||
      FAILED(point->Advise(sink, &cookie))) {
    return Fail(o.movie, "cannot connect to the component's events");
  }
  const BStr path = ToBstr(o.movie);
  const HRESULT hr = tallis->load(path.Get());
  point->Unadvise(cookie);
  if (FAILED(hr)) return Fail(o.movie, LastError(hr));
  out = std::move(tallis);
  return 0;
}

void AddCommonOptions(CLI::App* command, EventCommandOptions& o) {
  command->add_option("MOVIE", o.movie, "Movie file (FWS or CWS)")->required();
  command->add_flag("--export-table", o.exportTable,
                    "Read the movie's export table first, so sounds show their exported names");
  command->add_option("--banner", o.banner, "Image (BMP or JPEG) laid over the first frame");
  command->add_option("--banner-scale", o.bannerScale, "Scale of the banner image");
  command->add_option("--banner-mask", o.bannerMask,
                      "Colour of the banner shown transparent, 0xBBGGRR (-1: none)");
  command->add_option("--banner-alpha", o.bannerAlpha, "Opacity of the banner, 0 to 255");
}

}  // namespace

CLI::App* AddListCommand(CLI::App& app, EventCommandOptions& options) {
  auto* list = app.add_subcommand(
      "list", "Load a movie and print each substitution event as one JSON object");
  AddCommonOptions(list, options);
  return list;
}

CLI::App* AddApplyCommand(CLI::App& app, EventCommandOptions& options) {
  auto* apply = app.add_subcommand(
      "apply", "Load a movie answering its substitution events from a rules file, and save it");
  AddCommonOptions(apply, options);
  apply->add_option("RULES", options.rules, "Rules file (JSON)")->required();
  apply->add_option("-o,--output", options.output, "Movie to write")->required();
  apply->add_flag("--no-compress", options.noCompress, "Write the plain (FWS) form");
  apply->footer(kApplyFooter);
  return apply;
}

int RunList(const EventCommandOptions& options) {
  const SubstitutionRules none;
  ComPtr<IDispatch> sink;
  if (FAILED(CRulesSink::CreateInstance(none, PrintEvent, sink.Put()))) {
    return Fail(options.movie, "out of memory");
  }
  ComPtr<ITallis> tallis;
  const int status = LoadWithSink(options, sink.Get(), tallis);
  std::cout.flush();
  return status;
}

int RunApply(const EventCommandOptions& options) {
  SubstitutionRules rules;
  if (const std::string problem = ReadRules(options.rules, rules); !problem.empty()) {
    return Fail(options.rules, problem);
  }
  ComPtr<IDispatch> sink;
  if (FAILED(CRulesSink::CreateInstance(rules, {}, sink.Put()))) {
    return Fail(options.movie, "out of memory");
  }
  ComPtr<ITallis> tallis;
  if (const int status = LoadWithSink(options, sink.Get(), tallis); status != 0) return status;
  const BStr out = ToBstr(options.output);
  const HRESULT hr = tallis->save(out.Get(), options.noCompress ? 0 : 1);
  if (FAILED(hr)) return Fail(options.output, LastError(hr));
  return 0;
}
