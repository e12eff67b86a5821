// The companion's environment in the process: its standard streams, the
// console or the terminal for progress lines, and the meter on standard error.
#pragma once
#include "cli_run.h"

namespace chenglan::cli {

// Once, at start: standard output in binary, progress lines to the console
// behind it (plain when it is none) or to standard error, and while standard
// error is a terminal a meter there, erased before each progress line.
CliEnvironment ProcessEnvironment(FileSystem& files);

}  // namespace chenglan::cli
