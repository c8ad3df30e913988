/*
 * Implements the `list` and `apply` subcommands on the component made by CreateTallis. A Session
 * owns one component, sets it up from the options and connects a CRulesSink to the component's
 * event connection point. The sink answers events from SubstitutionRules; for `list` it also hands
 * each event record to PrintEvent, which prints it as one JSON line. `apply` reads the rules file
 * once; its job factory then gives each worker its own Session, and each movie goes through load,
 * lay sound and save. Strings cross into the component as BSTRs converted from UTF-8, and failed
 * calls become messages taken from the component's error info.
 */
#include "cli/EventCommands.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>
#include <optional>

#include "cli/MovieOptions.h"
#include "cli/StandardStreams.h"
#include "host/CRulesSink.h"
#include "host/RulesFile.h"
#include "host/SubstitutionRules.h"
#include "host/tallis.h"
#include "platform/ComPtr.h"
#include "platform/Encoding.h"
#include "swf/Errors.h"

namespace {

using platform::BStr;
using platform::ComPtr;

// Becomes the start of the help footer of `apply`, followed by EventsHelp() and kRulesExample.
constexpr char kRulesFormat[] =
    R"(RULES is a JSON object. Each key is an event name; its value is a list of
rules tried in order. A rule names proxy properties that must all equal the
event's values (a string ending in * matches by prefix; a rule naming none
matches every event) and a "set" object with the properties to change. The
first matching rule sets NeedSub to 1 (where the proxy has one) and then puts
its "set" values, so a rule may still set NeedSub itself. When any OnSubText
or OnSubEditText rule is present, OnBeforeSubText is answered 1. The "image"
and "Mask" files an OnSubImage rule sets (JPEG, PNG or GIF) and the "Mp3File"
an OnSubSound rule sets are taken relative to the rules file's folder unless
their paths are absolute.

)";

constexpr char kRulesExample[] = R"(
Example:
  {
    "OnSubActionGetUrl": [
      {"Url": "http://old.example/*", "set": {"Url": "https://new.example/"}}
    ],
    "OnSubBackgroundColor": [{"set": {"red": 0}}],
    "OnSubImage": [{"id": 12, "set": {"image": "logo.png", "Quality": 90}}],
    "OnSubSound": [{"id": 3, "set": {"Mp3File": "jingle.mp3"}}]
  })";

// The events with their properties as the rules engine knows them, events that share a
// proxy on one entry, wrapped to fit a terminal.
std::string EventsHelp() {
  // Words wrap once a line would pass 79 columns.
  constexpr size_t kWidth = 79;
  std::string out = "Events and their properties:\n";
  std::string line;
  // A line holding only its two-space start never wraps, so its first word always lands on it.
  // After a comma, or after any earlier word, a space is inserted. Continuation lines start at
  // `indent` and take no extra space.
  auto add = [&](const std::string& word, const char* indent) {
    if (line.size() > 2 && line.size() + 1 + word.size() > kWidth) {
      out += line + '\n';
      line = indent;
    } else if (line.size() > 2 && line.back() != ' ') {
      line += ' ';
    }
    line += word;
  };
  const std::span<const EventInfo> events = TallisEvents();
  for (size_t i = 0; i < events.size(); ++i) {
    // Events whose property spans point to the same data share one proxy. They are printed
    // together, on the entry of the first of them.
    const auto shares = [&](const EventInfo& e) {
      return e.properties.data() == events[i].properties.data();
    };
    if (std::any_of(events.begin(), events.begin() + i, shares)) continue;
    line = "  ";
    const char* separator = "";
    for (size_t j = i; j < events.size(); ++j) {
      if (!shares(events[j])) continue;
      // The names come out as "  A, B:"; add() supplies the space after each comma.
      if (*separator) line += separator;
      add(events[j].name, "  ");
      separator = ",";
    }
    line += ':';
    for (const EventProperty& p : events[i].properties) add(p.name, "    ");
    out += line + '\n';
  }
  return out;
}

// Null for text that is not UTF-8 (or when memory runs out).
BStr ToBstr(const std::string& utf8) {
  // An invalid UTF-8 string gives no value. SysAllocStringLen takes the explicit length, returns
  // null when out of memory, and Attach takes ownership of the result.
  const auto wide = platform::Utf8ToUtf16(utf8);
  if (!wide) return BStr();
  return BStr::Attach(
      SysAllocStringLen(platform::AsOle(wide->data()), static_cast<UINT>(wide->size())));
}

constexpr char kNotUtf8[] = "the name is not valid UTF-8";

// The message the component left for a failed call.
std::string LastError(HRESULT hr) {
  // GetErrorInfo returns S_FALSE when the component left no error info. An empty description also
  // falls through to the numeric form.
  ComPtr<IErrorInfo> info;
  BStr description;
  if (GetErrorInfo(0, info.Put()) == S_OK && info &&
      SUCCEEDED(info->GetDescription(description.Put())) && description.Length()) {
    return swf::DescribeError(platform::Utf16ToUtf8(description.View()), TallisErrorDetail());
  }
  char buffer[32];
  // For example, hr 0x80004005 prints "failed (0x80004005)"; 20 bytes at most, within the buffer.
  std::snprintf(buffer, sizeof buffer, "failed (0x%08X)", static_cast<unsigned>(hr));
  return buffer;
}

void PrintEvent(const EventRecord& record) {
  // ordered_json keeps "event" first, then the properties in record order. visit stores whichever
  // type the variant holds.
  nlohmann::ordered_json line;
  line["event"] = record.event;
  for (const auto& property : record.properties) {
    std::visit([&](const auto& v) { line[property.first] = v; }, property.second);
  }
  // dump(-1) prints everything on one line. The replace handler substitutes invalid UTF-8 instead
  // of throwing.
  std::cout << line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
}

// One component with the command's settings and a sink connected to its events, used on
// one thread for any number of movies.
class Session {
 public:
  Session() = default;
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;
  // point_ is set only when Open got as far as a successful Advise, so a half-opened session has
  // nothing to unadvise.
  ~Session() {
    if (point_) point_->Unadvise(cookie_);
  }

  // Returns a message when the component cannot be made or connected.
  std::optional<std::string> Open(const EventCommandOptions& o, std::optional<int32_t> mask,
                                  ComPtr<IDispatch> sink) {
    // Open must succeed before Load, LaySound or Save, because those call through tallis_ without
    // a check.
    if (FAILED(CreateTallis(tallis_.Put()))) return "cannot create the component";
    tallis_->put_GetExportTable(o.exportTable ? VARIANT_TRUE : VARIANT_FALSE);
    tallis_->put_Lzma(o.lzma ? VARIANT_TRUE : VARIANT_FALSE);
    tallis_->put_MaxMovieSize(static_cast<LONG>(MaxMovieSizeBytes(o.maxSizeMib)));
    if (o.banner.path) {
      const BStr banner = ToBstr(*o.banner.path);
      if (!banner.Get()) return "--banner: " + std::string(kNotUtf8);
      // A failed put_Banner is reported as lack of memory.
      if (FAILED(tallis_->put_Banner(banner.Get()))) return "out of memory";
    }
    if (o.banner.scale) tallis_->put_BannerScale(*o.banner.scale);
    if (mask) tallis_->put_BannerMask(*mask);
    if (o.banner.alpha) tallis_->put_BannerAlpha(*o.banner.alpha);

    ComPtr<IConnectionPointContainer> container;
    ComPtr<IConnectionPoint> point;
    // The three steps short-circuit, so a failure at any step stops before the next uses a null
    // pointer.
    if (FAILED(tallis_.As(IID_IConnectionPointContainer, container)) ||
        FAILED(container->FindConnectionPoint(DIID__ITallisEvents, point.Put())) ||
        FAILED(point->Advise(sink.Get(), &cookie_))) {
      return "cannot connect to the component's events";
    }
    point_ = std::move(point);  // the connection point holds the sink until Unadvise
    return {};
  }

  MovieResult Load(const std::string& movie) {
    const std::string shown = ShownInput(movie);
    // The component reads paths only; the device reads standard input, pipe or file alike.
    const BStr path = ToBstr(IsStandardStream(movie) ? "/dev/stdin" : movie);
    if (!path.Get()) return MovieFailure{shown, kNotUtf8};
    // Load is handed a path of the component's own choosing, so messages use the shown name
    // instead.
    const HRESULT hr = tallis_->load(path.Get());
    if (FAILED(hr)) return MovieFailure{shown, LastError(hr)};
    // A short file loads without error and without a header; saving it would fail with a
    // message about the output, so it is reported here as reading it directly would be.
    LONG frames = 0;
    if (SUCCEEDED(tallis_->get_frameCount(&frames)) && frames == -1) {
      return MovieFailure{shown, ShortFileMessage()};
    }
    return {};
  }

  // Lays the options' MP3 over the loaded movie. The component answers success either way:
  // its own warning says when the sound was not laid in.
  MovieResult LaySound(const std::string& movie, const SoundStreamOptions& sound) {
    // Without an MP3 option the movie passes through unchanged.
    if (!sound.mp3) return {};
    const BStr path = ToBstr(*sound.mp3);
    // A path that is not UTF-8 is reported against the MP3 path, not the movie.
    if (!path.Get()) return MovieFailure{*sound.mp3, kNotUtf8};
    const HRESULT hr = tallis_->SetSoundStream(path.Get(), sound.start, sound.all ? 1 : 0);
    if (FAILED(hr)) return MovieFailure{ShownInput(movie), LastError(hr)};
    return {};
  }

  MovieResult Save(const std::string& output, bool compress) {
    // "-" goes through the in-memory save, because the component writes only to paths it opens
    // itself.
    if (IsStandardStream(output)) return SaveToStandardOutput(compress);
    const BStr out = ToBstr(output);
    if (!out.Get()) return MovieFailure{output, kNotUtf8};
    const HRESULT hr = tallis_->save(out.Get(), compress ? 1 : 0);
    if (FAILED(hr)) return MovieFailure{output, LastError(hr)};
    return {};
  }

 private:
  MovieResult SaveToStandardOutput(bool compress) {
    const std::string shown = ShownOutput("-");
    platform::Variant saved;
    const HRESULT hr = tallis_->save2(compress ? VARIANT_TRUE : VARIANT_FALSE, saved.Ptr());
    if (FAILED(hr)) return MovieFailure{shown, LastError(hr)};
    // Anything but a byte array is reported as lack of memory.
    if (saved.Get().vt != (VT_ARRAY | VT_UI1) || !saved.Get().parray) {
      return MovieFailure{shown, swf::ErrorMessage(swf::kErrOutOfMemory)};
    }
    SAFEARRAY* array = saved.Get().parray;
    void* data = nullptr;
    if (FAILED(SafeArrayAccessData(array, &data))) {
      return MovieFailure{shown, swf::ErrorMessage(swf::kErrOutOfMemory)};
    }
    const bool written = WriteStandardOutput(
        std::span<const uint8_t>(static_cast<const uint8_t*>(data), array->rgsabound[0].cElements));
    // errno is saved before SafeArrayUnaccessData can change it, so the message reflects the
    // write.
    const int error = errno;
    SafeArrayUnaccessData(array);
    if (!written) {
      return MovieFailure{shown, swf::DescribeError(swf::ErrorMessage(swf::kErrOpenWrite),
                                                    std::strerror(error))};
    }
    return {};
  }

  ComPtr<ITallis> tallis_;
  ComPtr<IConnectionPoint> point_;
  DWORD cookie_ = 0;
};

void AddExportAndBannerOptions(CLI::App* command, EventCommandOptions& o) {
  command->add_flag("--export-table", o.exportTable,
                    "Read the movie's export table first, so sounds show their exported names");
  AddBannerOptions(command, o.banner);
}

}  // namespace

CLI::App* AddListCommand(CLI::App& app, EventCommandOptions& options) {
  auto* list = app.add_subcommand(
      "list", "Load a movie and print each substitution event as one JSON object");
  // "-" reads standard input through Load's /dev/stdin mapping.
  list->add_option("MOVIE", options.movie, "Movie file (FWS, CWS or ZWS; -: standard input)")
      ->required();
  AddExportAndBannerOptions(list, options);
  AddMaxSizeOption(list, options.maxSizeMib);
  return list;
}

CLI::App* AddApplyCommand(CLI::App& app, EventCommandOptions& options) {
  auto* apply = app.add_subcommand(
      "apply", "Load a movie answering its substitution events from a rules file, and save it");
  // At least two values: one or more movies, then the rules file last.
  apply
      ->add_option("FILES", options.files,
                   "MOVIE RULES: the movie (FWS, CWS or ZWS; -: standard input) and the rules "
                   "file (JSON); with --out-dir, any number of movies then RULES")
      ->expected(2, CLI::detail::expected_max_vector_size)
      ->required();
  AddExportAndBannerOptions(apply, options);
  apply->add_option("-o,--output", options.output, "Movie to write (-: standard output)");
  AddCompressionOptions(apply, options.noCompress, options.lzma);
  AddMaxSizeOption(apply, options.maxSizeMib);
  AddBatchOptions(apply, options.batch);
  AddSoundStreamOptions(apply, options.sound);
  // kRulesFormat decays to a pointer and joins the std::string from EventsHelp.
  apply->footer(kRulesFormat + EventsHelp() + kRulesExample);
  return apply;
}

void CheckApplyUsage(EventCommandOptions& options) {
  // files holds at least two entries, so end() - 1 leaves one or more movies.
  options.movies.assign(options.files.begin(), options.files.end() - 1);
  options.rules = options.files.back();
  if (options.batch.Enabled()) {
    if (!options.output.empty()) {
      throw CLI::ValidationError("apply: --out-dir and -o/--output exclude each other");
    }
    CheckBatchInputs(options.batch, options.movies);
    return;
  }
  // The single form needs exactly one movie and an output, and -j makes sense only in batch mode.
  if (options.movies.size() != 1) {
    throw CLI::ValidationError("apply: many movies need --out-dir DIR");
  }
  if (options.output.empty()) {
    throw CLI::ValidationError("apply: -o/--output OUT is required (or --out-dir DIR)");
  }
  if (options.batch.jobs) {
    throw CLI::ValidationError("apply: -j is for batch mode and needs --out-dir DIR");
  }
  // movie is set only in the single form; RunApply reads it only when batch mode is off.
  options.movie = options.movies.front();
}

int RunList(const EventCommandOptions& options) {
  std::optional<int32_t> mask;
  if (!CheckBannerMask(options.banner, mask)) return 1;
  // Texts are offered run by run only after their tag's question was answered yes; nothing
  // is saved, so rebuilding them changes nothing on disk.
  SubstitutionRules showTexts;
  // Rule{} names no property, so it matches every OnBeforeSubText event, and the texts that follow
  // it are printed.
  showTexts.Add("OnBeforeSubText", Rule{});
  ComPtr<IDispatch> sink;
  if (FAILED(CRulesSink::CreateInstance(showTexts, PrintEvent, sink.Put()))) {
    return Report({ShownInput(options.movie), "out of memory"});
  }
  Session session;
  MovieResult result;
  // A failed Open reports against the movie path as given, not its shown name.
  if (const auto problem = session.Open(options, mask, std::move(sink))) {
    result = MovieFailure{options.movie, *problem};
  } else {
    result = session.Load(options.movie);
  }
  // Flushes the printed JSON lines before any report goes to standard error.
  std::cout.flush();
  return result ? Report(*result) : 0;
}

int RunApply(const EventCommandOptions& options) {
  SubstitutionRules rules;
  // Read once, before any worker starts, so all sessions share one parsed set of rules.
  if (const std::string problem = ReadRulesFile(options.rules, rules); !problem.empty()) {
    return Report({options.rules, problem});
  }
  std::optional<int32_t> mask;
  if (!CheckBannerMask(options.banner, mask)) return 1;
  const bool compress = !options.noCompress;

  // Every worker shares the rules, which are only read from here on.
  auto makeJob = [&]() -> MovieJob {
    // Kept in a shared_ptr because std::function needs a copyable callable and Session cannot be
    // copied.
    auto session = std::make_shared<Session>();
    ComPtr<IDispatch> sink;
    std::optional<std::string> problem;
    if (FAILED(CRulesSink::CreateInstance(rules, {}, sink.Put()))) {
      problem = "out of memory";
    } else {
      problem = session->Open(options, mask, std::move(sink));
    }
    if (problem) {
      // A worker whose session failed fails every movie it takes with the same message, so batch
      // mode still reports each input.
      return [message = *problem](const std::string& in, const std::string&) -> MovieResult {
        return MovieFailure{in, message};
      };
    }
    return [session, compress, &options](const std::string& in,
                                         const std::string& out) -> MovieResult {
      // Each step stops the movie at its first failure: load, then the sound, then the save.
      if (auto failure = session->Load(in)) return failure;
      if (auto failure = session->LaySound(in, options.sound)) return failure;
      return session->Save(out, compress);
    };
  };
  if (options.batch.Enabled()) return RunBatch(options.batch, options.movies, makeJob);
  // Single form: one job built and run on this thread.
  const auto result = makeJob()(options.movie, options.output);
  return result ? Report(*result) : 0;
}
