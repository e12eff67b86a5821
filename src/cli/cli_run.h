// chenglan-dedup-cli without its process: the runs its command line asks for,
// with the streams and the file system as parameters.
#pragma once
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "cli_texts.h"
#include "memory_budget.h"
#include "progress_log.h"
#include "run_dedup.h"
#include "system/file_system.h"

namespace chenglan::cli {

inline constexpr int kExitDone = 0;
inline constexpr int kExitFailed = 1;  // a file could not be read or written
inline constexpr int kExitUsage = 2;   // the command line is wrong

struct CliEnvironment {
  ProgressSink progress;                       // the runs' progress lines, unless -q
  ProgressSink errProgress;                    // the same on standard error, for runs
                                               // whose output is standard output
  std::function<void(std::string_view)> out;   // standard output
  std::function<void(std::string_view)> err;   // standard error
  std::function<void(const Said&)> errSaid;    // standard error for lines with the user's
                                               // words in them; err when empty
  bool errIsTerminal = false;                  // control bytes in names are escaped there
  FileSystem* files = nullptr;                 // the machine's when null
  ProgressMeter meter;                         // long runs' meter; none when empty
  std::function<MemoryReadings()> readMemory;  // the machine's readings when empty
  Translate translate;                         // the companion's own texts; English when empty
};

// args without the program's name; returns the exit status.
int CliMain(const std::vector<std::string>& args, const CliEnvironment& env);

}  // namespace chenglan::cli
