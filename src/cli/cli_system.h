// What the companion asks of its own process's streams and clock. The system's
// words stay in cli_system_posix.cpp and cli_system_win32.cpp.
#pragma once
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>

#include "cli_texts.h"

namespace chenglan::cli {

// Standard output and error pass bytes as they are: progress lines carry their
// own line ends, and no text mode may add a CR.
void StreamsInBinary();

// Writers to standard output or error (stream). A file or a pipe gets the
// bytes as they are. A Windows console whose code page is not 936 gets
// characters instead, which it shows whatever its code page: our words are
// read as GBK, the user's (names, arguments, the system's words) as the ANSI
// code page, and a progress line's path after 目录 or 文件路径 too.
// OurWordsTo: texts of our words alone (help, meter, warnings).
std::function<void(std::string_view)> OurWordsTo(std::FILE* stream);
// SaidTo: texts of our words and the user's, told apart.
std::function<void(const Said&)> SaidTo(std::FILE* stream);
// ProgressLinesTo: stamped progress lines, ended as this system ends lines.
std::function<void(std::string_view)> ProgressLinesTo(std::FILE* stream);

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
