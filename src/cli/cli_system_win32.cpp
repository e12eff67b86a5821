#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>

#include "cli_system.h"

namespace chenglan::cli {

void StreamsInBinary() {
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
}

std::string WithSystemLineEnd(std::string_view line) { return std::string(line); }

bool StderrIsTerminal() { return _isatty(_fileno(stderr)) != 0; }

bool StderrActsOnControlBytes() { return false; }

Translate UserTranslate() { return TranslateForLanguage(GetUserDefaultUILanguage()); }

double SteadySeconds() { return static_cast<double>(GetTickCount64()) / 1e3; }

}  // namespace chenglan::cli
