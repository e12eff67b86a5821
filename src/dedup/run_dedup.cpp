#include "run_dedup.h"

#include <cstring>
#include <limits>
#include <new>

#include "block_writer.h"
#include "dedup_engine.h"
#include "large_block.h"
#include "messages.h"
#include "sorted_lines.h"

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

// The input's bytes with room after them for the engine's NUL ends and key reads.
struct Input {
  LargeBlock bytes;
  size_t size = 0;
};

constexpr size_t kPadding = SortedLines<uint64_t>::kPadding;

bool ReadInput(InputFile& file, const std::string& path, Input& input, std::string& error) {
  auto memory = [&](uint64_t capacity, uint64_t keep) -> char* {
    if (capacity > std::numeric_limits<size_t>::max() - kPadding) throw std::bad_alloc();
    LargeBlock fresh(static_cast<size_t>(capacity) + kPadding);  // the padding comes zeroed
    if (keep > 0) std::memcpy(fresh.Data(), input.bytes.Data(), static_cast<size_t>(keep));
    input.bytes = std::move(fresh);
    return input.bytes.Data();
  };
  uint64_t size = 0;
  const bool read = ReadToEnd(file, path, memory, size, error);
  input.size = static_cast<size_t>(size);
  return read;
}

template <class Offset>
void SortAndWrite(Input& input, const ModeQuery& mode1Query, const ModeQuery& mode2Query,
                  const ProgressSink& log, FileSystem& files, const EngineTuning& tuning,
                  const std::string& path, const FileIdentity& like, RunOutcome& outcome) {
  using messages::kColourFailure;
  using messages::kColourProgress;
  // Lines stay places in the input, which therefore lives until the output is written.
  const SortedLines<Offset> lines(input.bytes.Data(), input.size, tuning);
  log(messages::kSorted, kColourProgress);

  outcome.lines = lines.Count();
  outcome.duplicates = lines.Duplicates();
  log(Join(messages::kToDeletePrefix,
           std::to_string(outcome.duplicates) + messages::kToDeleteSuffix),
      kColourProgress);
  log(messages::kDeleted, kColourProgress);

  // The radio buttons count as they stand now, after the duplicates are known.
  const int mode = mode1Query() == 1 ? 1 : (mode2Query() == 1 ? 2 : 0);
  log(Join(messages::kFilePath, path), kColourProgress);
  // Streamed to a file of its own beside the output; moved over it only when whole.
  bool written = false;
  auto file = files.BeginReplace(outcome.outputPath, like, outcome.error);
  if (file) {
    BlockWriter out(*file);
    if (mode == 1) AppendByMode1(lines, out);
    if (mode == 2) AppendByMode2(lines, out);
    written = out.Finish();
  }
  if (file && written) written = file->Commit();
  if (file && !written) outcome.error = file->Error();
  if (!written) {
    log(Join(messages::kWriteFailed, outcome.outputPath), kColourFailure);
    outcome.status = RunOutcome::Status::WriteFailed;
    return;
  }
  log(messages::kFinished, kColourProgress);
}

void Run(const std::string& path, const ModeQuery& mode1Query, const ModeQuery& mode2Query,
         const ProgressSink& log, FileSystem& files, const EngineTuning& tuning, RunOutcome& outcome) {
  log(Join(messages::kDirectory, path), messages::kColourProgress);

  auto readFailed = [&] {
    // An unreadable input is not an empty one: say so and write nothing.
    log(Join(messages::kReadFailed, path), messages::kColourFailure);
    outcome.status = RunOutcome::Status::ReadFailed;
  };
  auto file = files.OpenInput(path, outcome.error);
  if (!file) return readFailed();
  // An output that is the input, or that no file can replace, is refused before any work.
  const FileIdentity like = file->Identity();
  if (!files.CheckOutput(outcome.outputPath, like, outcome.error)) {
    log(Join(messages::kWriteFailed, outcome.outputPath), messages::kColourFailure);
    outcome.status = RunOutcome::Status::WriteFailed;
    return;
  }
  Input input;
  if (!ReadInput(*file, path, input, outcome.error)) return readFailed();
  file.reset();
  // Four-byte offsets while they reach: lines then cost 12 bytes instead of 16.
  if (input.size <= std::numeric_limits<uint32_t>::max()) {
    SortAndWrite<uint32_t>(input, mode1Query, mode2Query, log, files, tuning, path, like, outcome);
  } else {
    SortAndWrite<uint64_t>(input, mode1Query, mode2Query, log, files, tuning, path, like, outcome);
  }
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
    Run(path, mode1Query, mode2Query, log, files, options.engine, outcome);
  } catch (const std::bad_alloc&) {
    // Everything the run held is released by now; nothing was written.
    log(messages::kOutOfMemory, messages::kColourFailure);
    outcome.status = RunOutcome::Status::OutOfMemory;
    outcome.error = "out of memory";
  }
  return outcome;
}

}  // namespace chenglan
