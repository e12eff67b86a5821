// Progress lines of the command line: in colour on a console, as the window's
// are; as plain stamped lines anywhere else (a file, a pipe), where the
// library's LogProgress would drop them.
#pragma once
#include <functional>
#include <memory>
#include <string_view>

#include "progress_log.h"

namespace chenglan::cli {

ProgressSink ConsoleOrPlainProgress(std::function<std::unique_ptr<Console>()> openConsole,
                                    Clock clock, std::function<void(std::string_view)> plain);

}  // namespace chenglan::cli
