// What the companion asks of its own process's streams and clock. The system's
// words stay in cli_system_posix.cpp and cli_system_win32.cpp.
#pragma once
#include <string>
#include <string_view>

#include "cli_texts.h"

namespace chenglan::cli {

// Standard output and error pass bytes as they are: progress lines carry their
// own line ends, and no text mode may add a CR.
void StreamsInBinary();

// A progress line (which ends with CR LF) as this system ends lines: CR LF on
// Windows, LF elsewhere.
std::string WithSystemLineEnd(std::string_view line);

// Whether standard error is a terminal or a console, where the meter shows.
bool StderrIsTerminal();

// Whether standard error acts on control bytes instead of showing them: a
// POSIX terminal does; a Windows console shows them as signs.
bool StderrActsOnControlBytes();

// The companion's own texts in the user's language: the gettext catalogue
// under a Chinese locale on Linux; on Windows, whose static build has no
// gettext, the same catalogue compiled in, by the user's interface language.
Translate UserTranslate();

// Seconds from any fixed moment, steadily. (Not <chrono>: its texts do not
// convert to the Windows build's code page.)
double SteadySeconds();

}  // namespace chenglan::cli
