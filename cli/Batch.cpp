/*
 * Runs one job per movie on a pool of worker threads and keeps a single status view of the run.
 * Workers take input indexes from a shared atomic counter, so each movie is processed once, by
 * whichever worker is free. Each worker builds its own job once with the factory. Every result,
 * and every diagnostic line raised while a movie runs, goes through one Progress object, whose
 * mutex keeps failure lines and the bar from mixing on standard error. RunBatch writes each output
 * as DIR/<input's file name> without checking for clashes; CheckBatchInputs rejects those.
 */
#include "cli/Batch.h"

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>

#include "cli/StandardStreams.h"
#include "swf/Diagnostics.h"

namespace {

namespace fs = std::filesystem;

// Counts finished movies and, on a terminal, keeps a one-line bar up to date. Failures are
// printed as they happen, above the bar.
class Progress {
 public:
  // Draws the bar at once, so a terminal shows 0/total before the first movie finishes.
  Progress(size_t total, bool shown) : total_(total), shown_(shown) {
    if (shown_) Draw();
  }

  // Called from any worker thread. A MovieResult holds a value only on failure, so `if (result)`
  // counts a failed movie.
  void Finished(const MovieResult& result) {
    const std::lock_guard<std::mutex> lock(mutex_);
    ++done_;
    if (result) {
      ++failed_;
      // The bar is erased before the report so the message starts on a clean line; the bar is then
      // redrawn below it.
      Clear();
      Report(*result);
    }
    // After a failure the bar must come back because it was cleared; the last movie always draws,
    // so the final count is exact.
    const auto now = std::chrono::steady_clock::now();
    // Small movies finish by the thousand per second; redrawing each time would cost more
    // than it shows.
    if (shown_ && (result || done_ == total_ || now - drawn_ >= std::chrono::milliseconds(100))) {
      Draw();
    }
  }

  // A diagnostic line of the model, printed above the bar.
  void Message(const std::string& line) {
    // Takes the same mutex as Finished, so a diagnostic line is never cut into by a redraw from
    // another worker.
    const std::lock_guard<std::mutex> lock(mutex_);
    Clear();
    std::fwrite(line.data(), 1, line.size(), stderr);
    if (shown_) Draw();
  }

  // Removes the bar; returns the number of failed movies.
  size_t Close() {
    // Does not redraw, so the summary printed next starts at column 0 on an empty line.
    const std::lock_guard<std::mutex> lock(mutex_);
    Clear();
    return failed_;
  }

 private:
  void Clear() {
    // A carriage return plus "erase to end of line" wipes the bar in place; nothing is written
    // when stderr is not a terminal.
    if (shown_) std::fputs("\r\033[K", stderr);
  }

  void Draw() {
    constexpr size_t kWidth = 30;
    // With total 200 and 50 done, filled = 50 * 30 / 200 = 7 '#' and 23 '.'. A total of zero shows
    // a full bar instead of dividing by zero.
    const size_t filled = total_ ? done_ * kWidth / total_ : kWidth;
    std::string line = "\r[" + std::string(filled, '#') + std::string(kWidth - filled, '.') + "] " +
                       std::to_string(done_) + "/" + std::to_string(total_);
    if (failed_) line += ", " + std::to_string(failed_) + " failed";
    // No newline: the next Draw's leading '\r' overwrites this line. The trailing erase removes
    // leftovers of a longer earlier line.
    line += "\033[K";
    std::fputs(line.c_str(), stderr);
    // The throttling in Finished measures from this time.
    drawn_ = std::chrono::steady_clock::now();
  }

  std::mutex mutex_;
  const size_t total_;
  const bool shown_;
  size_t done_ = 0;
  size_t failed_ = 0;
  std::chrono::steady_clock::time_point drawn_;
};

fs::path OutputFor(const BatchOptions& options, const std::string& input) {
  // Only the file name of the input is kept, so a/x.swf and b/x.swf map to the same output.
  // CheckBatchInputs rejects such pairs.
  return fs::path(options.outDir) / fs::path(input).filename();
}

}  // namespace

int Report(const MovieFailure& failure) {
  std::fprintf(stderr, "tallis: %s: %s\n", failure.path.c_str(), failure.message.c_str());
  // Returns 1 so callers can write `return Report(...)` as their exit status.
  return 1;
}

void AddBatchOptions(CLI::App* command, BatchOptions& options) {
  command->add_option("--out-dir", options.outDir,
                      "Batch mode: write every movie into DIR under its own file name")
      ->type_name("DIR");
  // Left unset when not given; RunBatch then uses the number of cores.
  command->add_option("-j,--jobs", options.jobs,
                      "Batch mode: movies processed in parallel (default: the number of cores)")
      ->type_name("N")
      ->check(CLI::Range(1u, 1024u));
}

void CheckBatchInputs(const BatchOptions& options, const std::vector<std::string>& inputs) {
  // Maps each file name to the first input that has it, so a clash message can name both inputs.
  std::map<fs::path, const std::string*> byName;
  for (const auto& input : inputs) {
    if (IsStandardStream(input)) {
      throw CLI::ValidationError("-: standard input has no file name to write under --out-dir");
    }
    const fs::path name = fs::path(input).filename();
    const auto [it, added] = byName.emplace(name, &input);
    if (!added) {
      throw CLI::ValidationError(*it->second + " and " + input + " would both be written to " +
                                 OutputFor(options, input).string());
    }
    // With an error_code, equivalent returns false when either path does not exist, so a new
    // output file passes this check.
    std::error_code ec;
    if (fs::equivalent(input, OutputFor(options, input), ec)) {
      throw CLI::ValidationError(input + ": the output would overwrite the input; choose another --out-dir");
    }
  }
}

int RunBatch(const BatchOptions& options, const std::vector<std::string>& inputs,
             const WorkerFactory& factory) {
  std::error_code ec;
  // Succeeds when the directory already exists.
  fs::create_directories(options.outDir, ec);
  if (ec) return Report({options.outDir, "cannot create the output directory: " + ec.message()});

  // Built before any thread starts, so workers only read both vectors.
  std::vector<std::string> outputs;
  outputs.reserve(inputs.size());
  for (const auto& input : inputs) outputs.push_back(OutputFor(options, input).string());

  Progress progress(inputs.size(), ::isatty(STDERR_FILENO) == 1);
  std::atomic<size_t> next{0};
  // If the factory throws, the worker still takes indexes and fails each one with that message, so
  // every input gets a result.
  auto work = [&] {
    MovieJob job;
    std::string broken;
    try {
      job = factory();
    } catch (const std::exception& e) {
      broken = e.what();
    }
    // fetch_add gives each index to exactly one worker; a worker stops once the counter passes the
    // input count.
    for (size_t i; (i = next.fetch_add(1)) < inputs.size();) {
      MovieResult result;
      // Lines of movies processed side by side only make sense with the movie's name.
      const std::string& input = inputs[i];
      // Lines raised while this movie runs are routed through Progress, prefixed with the input's
      // name.
      const swf::DiagnosticScope diagnostics([&progress, &input](std::string_view line) {
        progress.Message("tallis: " + input + ": " + std::string(line));
      });
      try {
        result = job ? job(inputs[i], outputs[i]) : MovieFailure{inputs[i], broken};
      } catch (const std::exception& e) {
        result = MovieFailure{inputs[i], e.what()};
      }
      progress.Finished(result);
    }
  };

  // hardware_concurrency may return 0. With no inputs, jobs ends at 0, and the work() below then
  // finds nothing to take.
  unsigned jobs = options.jobs.value_or(std::thread::hardware_concurrency());
  if (jobs == 0) jobs = 1;
  if (jobs > inputs.size()) jobs = static_cast<unsigned>(inputs.size());
  std::vector<std::thread> workers;
  // Thread creation throws std::system_error. Threads already started keep going and drain all
  // indexes between them.
  try {
    for (unsigned k = 0; k < jobs; ++k) workers.emplace_back(work);
  } catch (const std::system_error&) {
    // Fewer threads than asked is still a complete run.
  }
  // If no thread could start, the calling thread does the whole run.
  if (workers.empty()) work();
  for (auto& worker : workers) worker.join();

  // Called only after every worker has joined, so the failure count is final.
  const size_t failed = progress.Close();
  std::fprintf(stderr, "%zu movies, %zu failed\n", inputs.size(), failed);
  return failed ? 1 : 0;
}
