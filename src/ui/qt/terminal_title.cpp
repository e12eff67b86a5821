/*
 * Shows a run's percent in the terminal's title through escape sequences. TerminalTitleMeter
 * returns a progress callback whose shared, mutex-guarded state records whether a title is being
 * shown and which percent it holds. The first report saves the old title, later reports write only
 * when the percent changes, and Done restores the saved title. StandardOutputTitleMeter binds this
 * to stdout only when stdout is a terminal and TERM is set and not "dumb".
 */
#include "terminal_title.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>

namespace chenglan::qt {
namespace {

// xterm's title stack (XTWINOPS 22 and 23), which VTE, Konsole and others keep too.
constexpr char kSaveTitle[] = "\x1b[22;0t";
constexpr char kRestoreTitle[] = "\x1b[23;0t";

std::string SetTitle(const std::string& title) {
  std::string bytes = "\x1b]0;";
  bytes.append(title).push_back('\x07');
  return bytes;
}

}  // namespace

ProgressMeter TerminalTitleMeter(std::function<void(const std::string&)> write) {
  struct State {
    std::mutex mutex;
    bool showing = false;  // while a run shows its percent
    unsigned shown = 0;
  };
  auto state = std::make_shared<State>();
  return [write = std::move(write), state](const DedupProgress& progress) {
    std::lock_guard<std::mutex> lock(state->mutex);
    if (progress.phase == DedupProgress::Phase::Done) {
      if (state->showing) write(kRestoreTitle);
      state->showing = false;
      return;
    }
    const unsigned percent = PercentDone(progress);
    if (state->showing && percent == state->shown) return;
    // The save is sent only on a run's first report, so each push on the title stack is matched by
    // the single restore that Done sends.
    std::string bytes = state->showing ? "" : kSaveTitle;
    bytes.append(SetTitle(std::to_string(percent).append("% 澄岚去重")));
    state->showing = true;
    state->shown = percent;
    write(bytes);
  };
}

ProgressMeter StandardOutputTitleMeter() {
  const char* term = std::getenv("TERM");
  if (isatty(STDOUT_FILENO) == 0 || term == nullptr || *term == '\0' ||
      std::strcmp(term, "dumb") == 0) {
    return {};
  }
  return TerminalTitleMeter([](const std::string& bytes) {
    std::fwrite(bytes.data(), 1, bytes.size(), stdout);
    std::fflush(stdout);
  });
}

}  // namespace chenglan::qt
