/*
 * Opens the console afresh for each message. When its attribute can be read, the line is written
 * in colour through LogProgress; otherwise it becomes a plain stamped line.
 */
#include "cli_progress.h"

#include <cstring>

namespace chenglan::cli {

ProgressSink ConsoleOrPlainProgress(std::function<std::unique_ptr<Console>()> openConsole,
                                    Clock clock, std::function<void(std::string_view)> plain) {
  return [openConsole = std::move(openConsole), clock = std::move(clock), plain = std::move(plain)](
             std::string_view message, int32_t colour) {
    auto console = openConsole ? openConsole() : nullptr;
    uint16_t former = 0;
    if (console && console->ReadAttribute(former)) {
      LogProgress(message, colour, *console, clock);
    } else {
      plain(FormatProgressLine(clock(), message));
    }
  };
}

bool ColoursWanted(const char* noColor, const char* term) {
  if (noColor != nullptr && *noColor != '\0') return false;
  return CursorCommandsWork(term);
}

bool CursorCommandsWork(const char* term) {
  // An unset TERM counts as able.
  return term == nullptr || std::strcmp(term, "dumb") != 0;
}

}  // namespace chenglan::cli
