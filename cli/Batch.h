// Batch mode of `tallis copy` and `tallis apply`: many movies into one directory, in
// parallel, with a progress bar and a summary.
#pragma once

#include <CLI/CLI.hpp>

#include <functional>
#include <optional>
#include <string>
#include <vector>

// A movie that could not be processed: the file concerned and the message for it.
struct MovieFailure {
  std::string path;
  std::string message;
};
using MovieResult = std::optional<MovieFailure>;

// Prints `tallis: PATH: MESSAGE` on standard error; returns the exit status 1.
int Report(const MovieFailure& failure);

// Processes one movie into `out`.
using MovieJob = std::function<MovieResult(const std::string& in, const std::string& out)>;
// Makes the job of one worker thread; called on that thread, and the job is used and
// destroyed there only.
using WorkerFactory = std::function<MovieJob()>;

struct BatchOptions {
  std::string outDir;
  std::optional<unsigned> jobs;
  bool Enabled() const { return !outDir.empty(); }
};

void AddBatchOptions(CLI::App* command, BatchOptions& options);

// Throws CLI::ValidationError when the inputs cannot all be written into the output
// directory: two inputs with the same file name, or an output that is its own input.
void CheckBatchInputs(const BatchOptions& options, const std::vector<std::string>& inputs);

// Runs the job on every input, writing DIR/<input's file name>. Reports each failure,
// then the summary line; returns 1 when any movie failed.
int RunBatch(const BatchOptions& options, const std::vector<std::string>& inputs,
             const WorkerFactory& factory);
