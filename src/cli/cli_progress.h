// Progress lines of the command line: in colour on a console, as the window's
// are; as plain stamped lines anywhere else (a file, a pipe), where the
// library's LogProgress would drop them.
#pragma once
#include <functional>
#include <memory>
#include <string_view>

#include "progress_log.h"

namespace chenglan::cli {

// openConsole empty: plain lines even on a console.
ProgressSink ConsoleOrPlainProgress(std::function<std::unique_ptr<Console>()> openConsole,
                                    Clock clock, std::function<void(std::string_view)> plain);

// Whether a terminal gets colours, from NO_COLOR and TERM (either may be null):
// not when NO_COLOR is set to anything but the empty text, nor when TERM is "dumb".
bool ColoursWanted(const char* noColor, const char* term);

// Whether a terminal can take the meter's cursor commands: not when TERM is "dumb".
bool CursorCommandsWork(const char* term);

}  // namespace chenglan::cli
