// The terminal's title during a long run, as the Windows console's title shows
// it: the percent done before the program's name. The terminal keeps the title
// it had on its own stack and gets it back when the run ends.
#pragma once
#include <functional>
#include <string>

#include "run_dedup.h"

namespace chenglan::qt {

// A meter that writes, through `write`, the escape sequences that save the
// title, set "42% 澄岚去重" when the percent changes, and put the saved title
// back when the run is done.
ProgressMeter TerminalTitleMeter(std::function<void(const std::string&)> write);

// The meter on this process's standard output when that is a terminal that
// takes titles (TERM is set and not "dumb"); else no meter.
ProgressMeter StandardOutputTitleMeter();

}  // namespace chenglan::qt
