// The console's title during a long run: the percent done before the title
// the console had, which comes back when the run ends.
#pragma once
#include <functional>
#include <string>

#include "run_dedup.h"

namespace chenglan::win32 {

struct ConsoleTitle {
  std::function<std::string()> get;
  std::function<void(const std::string&)> set;
};

// The console of this process (GetConsoleTitleA, SetConsoleTitleA).
ConsoleTitle SystemConsoleTitle();

// A meter that writes "42% " and the former title, only when the percent
// changes, and puts the former title back when the run is done.
ProgressMeter TitleMeter(ConsoleTitle title);

}  // namespace chenglan::win32
