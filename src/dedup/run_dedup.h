// One dedup run on one file: read, split at CR LF, sort largest first, drop
// every line equal to the next, write the rest beside the input.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "file_system.h"
#include "progress_log.h"
#include "sorted_lines.h"

namespace chenglan {

// Returns 1 when the radio button of its mode is checked; asked only when the
// output is built, after the duplicates are known.
using ModeQuery = std::function<int32_t()>;

struct RunOptions {
  // Progress lines; the process's console when empty.
  ProgressSink progress;
  // The file system; the machine's own when null.
  FileSystem* files = nullptr;
  // Where the output goes; beside the input (OutputPathFor) when empty.
  std::string outputPath;
  // Threads and thresholds of the engine; the defaults suit real files.
  EngineTuning engine;
};

struct RunOutcome {
  enum class Status { Done, ReadFailed, WriteFailed, OutOfMemory };
  Status status = Status::Done;
  uint64_t lines = 0;       // n, the lines of the input
  uint64_t duplicates = 0;  // d, the lines dropped
  std::string outputPath;
  std::string error;  // why it failed, for people
};

// The input's full name with "_已去除重复完毕.txt" appended.
std::string OutputPathFor(const std::string& inputPath);

RunOutcome RunDedup(const std::string& path, const ModeQuery& mode1Query,
                    const ModeQuery& mode2Query, const RunOptions& options = {});

}  // namespace chenglan
