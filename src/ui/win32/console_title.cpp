/*
 * Puts a run's percent before the console's own title on Windows. SystemConsoleTitle wraps the
 * console calls. TitleMeter keeps, under a mutex, the title found at a run's first report,
 * rewrites the title only when the percent changes, and sets the kept title back on Done.
 */
#include "console_title.h"

#include <windows.h>

#include <memory>
#include <mutex>
#include <optional>

namespace chenglan::win32 {

ConsoleTitle SystemConsoleTitle() {
  return {[] {
            char title[1024] = {};
            const DWORD n = GetConsoleTitleA(title, sizeof title);
            // A count that fills the buffer is taken as a cut title and gives an empty string, as
            // does a failed call, which returns 0.
            return std::string(title, n < sizeof title ? n : 0);
          },
          [](const std::string& title) { SetConsoleTitleA(title.c_str()); }};
}

ProgressMeter TitleMeter(ConsoleTitle title) {
  struct State {
    std::mutex mutex;
    std::optional<std::string> former;  // while a run shows its percent
    unsigned shown = 0;
  };
  auto state = std::make_shared<State>();
  return [title = std::move(title), state](const DedupProgress& progress) {
    std::lock_guard<std::mutex> lock(state->mutex);
    if (progress.phase == DedupProgress::Phase::Done) {
      if (state->former) title.set(*state->former);
      state->former.reset();
      return;
    }
    const unsigned percent = PercentDone(progress);
    if (state->former && percent == state->shown) return;
    if (!state->former) state->former = title.get();
    state->shown = percent;
    title.set(std::to_string(percent) + "% " + *state->former);
  };
}

}  // namespace chenglan::win32
