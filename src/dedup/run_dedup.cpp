#include "run_dedup.h"

#include <new>

#include "dedup_engine.h"
#include "messages.h"
#include "text_buffer.h"

namespace chenglan {

std::string OutputPathFor(const std::string& inputPath) {
  return inputPath + messages::kOutputSuffix;
}

namespace {

std::string Join(std::string_view a, std::string_view b) {
  std::string s(a);
  s += b;
  return s;
}

void Run(const std::string& path, const ModeQuery& mode1Query, const ModeQuery& mode2Query,
         const ProgressSink& log, FileSystem& files, RunOutcome& outcome) {
  using messages::kColourFailure;
  using messages::kColourProgress;
  log(Join(messages::kDirectory, path), kColourProgress);

  TextBuffer input;
  if (!input.Load(path, files, outcome.error)) {
    // An unreadable input is not an empty one: say so and write nothing.
    log(Join(messages::kReadFailed, path), kColourFailure);
    outcome.status = RunOutcome::Status::ReadFailed;
    return;
  }

  // Lines stay views into the input, which therefore lives until the output is written.
  std::vector<std::string_view> lines = SplitLines(input.Bytes());
  SortLinesDescending(lines);
  log(messages::kSorted, kColourProgress);

  std::vector<uint64_t> duplicates = FindDuplicates(lines);
  outcome.lines = lines.size();
  outcome.duplicates = duplicates.size();
  log(Join(messages::kToDeletePrefix,
           std::to_string(duplicates.size()) + messages::kToDeleteSuffix),
      kColourProgress);
  log(messages::kDeleted, kColourProgress);

  TextBuffer output;
  duplicates.push_back(lines.size() + 1);  // end marker
  if (mode1Query() == 1) {
    AppendByMode1(lines, duplicates, output);
  } else if (mode2Query() == 1) {
    AppendByMode2(lines, duplicates, output);
  }

  log(Join(messages::kFilePath, path), kColourProgress);
  if (!output.Save(outcome.outputPath, files, outcome.error)) {
    log(Join(messages::kWriteFailed, outcome.outputPath), kColourFailure);
    outcome.status = RunOutcome::Status::WriteFailed;
    return;
  }
  log(messages::kFinished, kColourProgress);
}

}  // namespace

RunOutcome RunDedup(const std::string& path, const ModeQuery& mode1Query,
                    const ModeQuery& mode2Query, const RunOptions& options) {
  ProgressSink log = options.progress;
  if (!log) log = [](std::string_view message, int32_t colour) { LogProgress(message, colour); };
  FileSystem& files = options.files ? *options.files : SystemFileSystem();
  RunOutcome outcome;
  outcome.outputPath = options.outputPath.empty() ? OutputPathFor(path) : options.outputPath;
  try {
    Run(path, mode1Query, mode2Query, log, files, outcome);
  } catch (const std::bad_alloc&) {
    // Everything the run held is released by now; nothing was written.
    log(messages::kOutOfMemory, messages::kColourFailure);
    outcome.status = RunOutcome::Status::OutOfMemory;
    outcome.error = "out of memory";
  }
  return outcome;
}

}  // namespace chenglan
