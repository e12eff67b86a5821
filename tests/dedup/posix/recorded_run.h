// One run on a real folder with its system calls recorded: a list of twelve
// lines, two of them twice, beside which the output is written.
#pragma once
#include <string>

#include "run_dedup.h"
#include "system_call_recorder.h"
#include "temp_dir.h"

namespace chenglan::testing {

inline constexpr char kRecordedInput[] =
    "b\r\na\r\nb\r\nc\r\nd\r\ne\r\nf\r\ng\r\nh\r\na\r\ni\r\nj\r\n";
inline constexpr char kRecordedOutput[] = "j\r\ni\r\nh\r\ng\r\nf\r\ne\r\nd\r\nc\r\nb\r\na\r\n";

// Writes the input at `in` and runs on it through the machine's file system,
// with nameless files where it has them or named ones from the start. budget:
// 0 sorts in memory, a small one sorts in pieces beside the output.
inline DedupOutcome RecordedRun(const std::string& in, bool namelessFiles, uint64_t budget) {
  WriteFile(in, kRecordedInput);
  const auto files = NewSystemFileSystem(nullptr, {.namelessFiles = namelessFiles});
  DedupOptions options;
  options.files = files.get();
  options.progress = [](std::string_view, int32_t) {};
  options.memoryBudget = budget;
  StartRecordingCalls();
  const DedupOutcome outcome = RunDedup(
      in, [] { return 1; }, [] { return 0; }, options);
  StopRecordingCalls();
  return outcome;
}

}  // namespace chenglan::testing
