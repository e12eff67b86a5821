#include "run_dedup.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

#include "dedup_steps.h"
#include "engine/dedup_engine.h"
#include "engine/sorted_lines.h"
#include "form_stream.h"
#include "groups/run_groups.h"
#include "memory_budget.h"
#include "messages.h"
#include "output_stage.h"
#include "system/large_block.h"
#include "text/text_encoding.h"

namespace chenglan {

std::string OutputPathFor(const std::string& inputPath) {
  return inputPath + messages::kOutputSuffix;
}

std::string Join(std::string_view a, std::string_view b) {
  std::string s(a);
  s += b;
  return s;
}

void ReadFailed(const Job& job, const std::string& path, DedupOutcome& outcome) {
  // An unreadable input is not an empty one: say so and write nothing.
  job.log(Join(messages::kReadFailed, path), messages::kColourFailure);
  outcome.status = DedupOutcome::Status::ReadFailed;
}

void WriteFailed(const Job& job, DedupOutcome& outcome) {
  job.log(Join(messages::kWriteFailed, outcome.outputPath), messages::kColourFailure);
  outcome.status = DedupOutcome::Status::WriteFailed;
}

std::unique_ptr<InputFile> OpenRunInput(const Job& job, const std::string& path,
                                        const std::string& outputPath,
                                        const FileIdentity& standardOutput, std::string& error,
                                        bool& writeFailed) {
  job.log(Join(messages::kDirectory, path), messages::kColourProgress);
  writeFailed = false;
  auto file = job.OpenToRead(path, error);
  if (!file) return nullptr;
  // An output that is an input, or that no file can replace, is refused before any work.
  const FileIdentity identity = file->Identity();
  if (!job.IsStandard(outputPath) && !job.files.CheckOutput(outputPath, identity, error)) {
    writeFailed = true;
    return nullptr;
  }
  if (standardOutput.SameFile(identity)) {
    error = "cannot write standard output: it is the input " + path;
    writeFailed = true;
    return nullptr;
  }
  return file;
}

namespace {

// A block of size bytes with room after them for the engine's NUL ends and key
// reads; the room comes zeroed.
LargeBlock PaddedBlock(uint64_t size) {
  if (size > std::numeric_limits<size_t>::max() - kContentPadding) throw std::bad_alloc();
  return LargeBlock(static_cast<size_t>(size) + kContentPadding);
}

template <class Offset>
void SortAndWrite(char* data, size_t size, TextEncoding encoding, LineEnds ends, const Job& job,
                  const FileIdentity& like, DedupOutcome& outcome, UnitForm units) {
  const ProgressMeter& meter = job.options.meter;
  if (meter) meter({DedupProgress::Phase::Sorting, 0, 1});
  // Lines stay places in the content, which therefore lives until the output is written.
  const SortedLines<Offset> lines(data, size, job.options.engine, ends.cut);
  if (meter) meter({DedupProgress::Phase::Sorting, 1, 1});
  OutputStage stage(job, like, encoding, ends.written, outcome, units);
  stage.Report(lines.Count(), lines.Duplicates());
  // Streamed to a file of its own beside the output; moved over it only when whole.
  if (!stage.Open()) return;
  stage.MeterWriting(lines.Count() - lines.Duplicates());
  if (stage.AskMode() == 1) AppendByMode1(lines, stage);
  if (stage.AskMode() == 2) AppendByMode2(lines, stage);
  stage.Finish();
}

// The input's form read whole, into memory of bound bytes that grows if the
// input brings more.
bool ReadForm(FormStream& input, uint64_t bound, LargeBlock& block, size_t& size) {
  uint64_t capacity = std::max<uint64_t>(bound, 1);
  block = PaddedBlock(capacity);
  size = 0;
  for (;;) {
    if (size == capacity) {
      char more[4096];
      const int64_t got = input.Read(more, sizeof more);
      if (got < 0) return false;
      if (got == 0) return true;
      LargeBlock grown = PaddedBlock(std::max(capacity * 2, capacity + sizeof more));
      std::memcpy(grown.Data(), block.Data(), size);
      std::memcpy(grown.Data() + size, more, static_cast<size_t>(got));
      block = std::move(grown);
      capacity = std::max(capacity * 2, capacity + sizeof more);
      size += static_cast<size_t>(got);
      continue;
    }
    const int64_t got = input.Read(block.Data() + size, static_cast<size_t>(capacity - size));
    if (got < 0) return false;
    if (got == 0) return true;
    size += static_cast<size_t>(got);
  }
}

// One file: in memory when its sort fits the budget, else in pieces. A file
// whose form fits but whose lines may not is read, and its lines counted,
// first: it goes in pieces only when they do not fit, read once more from its
// start.
void RunOne(const std::vector<std::string>& paths, const Job& job, uint64_t budget,
            DedupOutcome& outcome) {
  const std::string& path = paths.front();
  const LineEnd cut = CutUnder(job.options.lineEnds);
  FormStream input(paths, job, outcome.outputPath, cut);
  if (job.options.meter) {
    input.onRead = [&job](uint64_t done, uint64_t total) {
      job.options.meter({DedupProgress::Phase::Reading, done, total});
    };
  }
  if (!input.Begin()) return ReportFailure(input, job, outcome);
  const uint64_t bound = input.FormBound();
  if (InMemoryCost(bound, 1) > budget) return DedupInPieces(input, budget, job, outcome);
  const bool countLines = InMemoryCost(bound, input.LinesBound()) > budget;
  LargeBlock block;
  size_t size = 0;
  if (!ReadForm(input, bound, block, size)) return ReportFailure(input, job, outcome);
  if (countLines && InMemoryCost(size, LinesAtMost({block.Data(), size})) > budget) {
    block = LargeBlock();
    auto file = job.files.OpenInput(path, outcome.error);
    if (!file) return ReadFailed(job, path, outcome);
    if (!job.files.CheckOutput(outcome.outputPath, file->Identity(), outcome.error)) {
      return WriteFailed(job, outcome);
    }
    FormStream again(paths, job, outcome.outputPath, cut, std::move(file));
    return DedupInPieces(again, budget, job, outcome);
  }
  const LineEnds ends{cut, WrittenUnder(job.options.lineEnds, input.FirstEnd())};
  SortAndWriteInMemory(block.Data(), size, input.Encoding(), ends, job, input.Like(), outcome);
}

void Run(const std::vector<std::string>& paths, const Job& job, uint64_t budget,
         DedupOutcome& outcome) {
  if (paths.size() == 1 && !job.ReadOnce(paths.front())) return RunOne(paths, job, budget, outcome);
  // Standard input and pipes tell no size, and several inputs are opened one
  // after another: they are read once, into the first piece, and sorted in
  // memory when they end within it.
  FormStream input(paths, job, outcome.outputPath, CutUnder(job.options.lineEnds));
  DedupInPieces(input, budget, job, outcome);
}

// A pipe named twice would, the second time, wait for a writer that is gone:
// refused before any work. Standard input named twice is the run's to refuse.
bool PipesNamedOnce(const std::vector<std::string>& paths, const Job& job, DedupOutcome& outcome) {
  std::vector<std::string> named = paths;
  for (const OtherList& list : job.options.choices.lists) named.push_back(list.path);
  for (size_t i = 1; i < named.size(); ++i) {
    if (job.IsStandard(named[i]) ||
        std::find(named.begin(), named.begin() + static_cast<ptrdiff_t>(i), named[i]) ==
            named.begin() + static_cast<ptrdiff_t>(i) ||
        !job.files.IsStream(named[i])) {
      continue;
    }
    outcome.error = "cannot read " + named[i] + ": it is named more than once";
    ReadFailed(job, named[i], outcome);
    return false;
  }
  return true;
}

DedupOutcome DedupPaths(const std::vector<std::string>& paths, const std::string& filePath,
                        const std::string& outputPath, const ModeQuery& mode1Query,
                        const ModeQuery& mode2Query, const DedupOptions& options) {
  ProgressSink log = options.progress;
  if (!log) log = [](std::string_view message, int32_t colour) { LogProgress(message, colour); };
  FileSystem& files = options.files ? *options.files : SystemFileSystem();
  DedupOutcome outcome;
  outcome.outputPath = outputPath;
  try {
    const Job job{mode1Query, mode2Query, log, files, options, filePath};
    // Today's run keeps its engine; choices beyond it group lines by their keys.
    if (!PipesNamedOnce(paths, job, outcome)) {
      // said
    } else {
      // The caller's budget, else the machine's at the start of the run.
      const uint64_t budget =
          options.memoryBudget != 0 ? options.memoryBudget : RunBudget(0, ReadMachineMemory());
      if (options.choices.Plain()) {
        Run(paths, job, budget, outcome);
      } else {
        RunGroups(paths, job, budget, outcome);
      }
    }
  } catch (const std::bad_alloc&) {
    // Everything the run held is released by now; nothing was written.
    log(messages::kOutOfMemory, messages::kColourFailure);
    outcome.status = DedupOutcome::Status::OutOfMemory;
    outcome.error = "out of memory";
  }
  if (options.meter) options.meter({DedupProgress::Phase::Done, 0, 0});
  return outcome;
}

}  // namespace

void SortAndWriteInMemory(char* data, size_t size, TextEncoding encoding, LineEnds ends,
                          const Job& job, const FileIdentity& like, DedupOutcome& outcome,
                          UnitForm units) {
  WithOffsetFor(size, [&](auto offset) {
    SortAndWrite<decltype(offset)>(data, size, encoding, ends, job, like, outcome, units);
  });
}

// Its bytes, the engine's padding, and a line reference for each line.
uint64_t InMemoryCost(uint64_t size, uint64_t lines) {
  const uint64_t perLine = LineRefBytes(size);
  if (lines > (std::numeric_limits<uint64_t>::max() - size - kContentPadding) / perLine) {
    return std::numeric_limits<uint64_t>::max();
  }
  return size + kContentPadding + lines * perLine;
}

uint64_t LinesAtMost(std::string_view content) {
  return CountLineFeeds(content.data(), content.size()) + 1;
}

DedupOutcome RunDedup(const std::string& path, const ModeQuery& mode1Query,
                      const ModeQuery& mode2Query, const DedupOptions& options) {
  const std::string output = options.outputPath.empty() ? OutputPathFor(path) : options.outputPath;
  return DedupPaths({path}, path, output, mode1Query, mode2Query, options);
}

DedupOutcome RunDedupUnion(const std::vector<std::string>& paths, const ModeQuery& mode1Query,
                           const ModeQuery& mode2Query, const DedupOptions& options) {
  return DedupPaths(paths, options.outputPath, options.outputPath, mode1Query, mode2Query, options);
}

}  // namespace chenglan
