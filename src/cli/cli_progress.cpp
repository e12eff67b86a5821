#include "cli_progress.h"

namespace chenglan::cli {

ProgressSink ConsoleOrPlainProgress(std::function<std::unique_ptr<Console>()> openConsole,
                                    Clock clock, std::function<void(std::string_view)> plain) {
  return [openConsole = std::move(openConsole), clock = std::move(clock), plain = std::move(plain)](
             std::string_view message, int32_t colour) {
    auto console = openConsole();
    uint16_t former = 0;
    if (console->ReadAttribute(former)) {
      LogProgress(message, colour, *console, clock);
    } else {
      plain(FormatProgressLine(clock(), message));
    }
  };
}

}  // namespace chenglan::cli
