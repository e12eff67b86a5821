#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>

#include "cli_system.h"
#include "system/wide_name_win32.h"
#include "wide_said_win32.h"

namespace chenglan::cli {

void StreamsInBinary() {
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
}

namespace {

constexpr unsigned kGbk = 936;  // the code page our words are compiled in

// The console behind stream when it needs characters: one whose code page is
// not 936. Null for a file, a pipe, or a 936 console, which get bytes.
HANDLE ConsoleForCharacters(std::FILE* stream) {
  const HANDLE h = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
  DWORD mode = 0;
  if (h == INVALID_HANDLE_VALUE || !GetConsoleMode(h, &mode)) return nullptr;
  return GetConsoleOutputCP() == kGbk ? nullptr : h;
}

void Write(std::FILE* stream, std::string_view bytes) {
  std::fwrite(bytes.data(), 1, bytes.size(), stream);
  std::fflush(stream);
}

// A converted text to its console; the bytes where the console refuses characters.
void WriteWide(std::FILE* stream, HANDLE console, const std::wstring& wide,
               std::string_view bytes) {
  std::fflush(stream);
  if (!WriteWideToConsole(console, wide)) Write(stream, bytes);
}

}  // namespace

std::wstring WideSaid(const Said& said, unsigned ansiCodePage) {
  std::wstring wide;
  for (const Said::Part& part : said.parts) {
    AppendWide(wide, part.bytes, part.theirs ? ansiCodePage : kGbk);
  }
  return wide;
}

std::function<void(std::string_view)> OurWordsTo(std::FILE* stream) {
  return [stream](std::string_view bytes) {
    if (const HANDLE console = ConsoleForCharacters(stream)) {
      std::wstring wide;
      AppendWide(wide, bytes, kGbk);
      WriteWide(stream, console, wide, bytes);
    } else {
      Write(stream, bytes);
    }
  };
}

std::function<void(const Said&)> SaidTo(std::FILE* stream) {
  return [stream](const Said& said) {
    if (const HANDLE console = ConsoleForCharacters(stream)) {
      WriteWide(stream, console, WideSaid(said, GetACP()), said.Bytes());
    } else {
      Write(stream, said.Bytes());
    }
  };
}

std::function<void(std::string_view)> ProgressLinesTo(std::FILE* stream) {
  return [stream](std::string_view line) {
    if (const HANDLE console = ConsoleForCharacters(stream)) {
      WriteWide(stream, console, WideProgressLine(line, GetACP()), line);
    } else {
      Write(stream, line);
    }
  };
}

bool StderrIsTerminal() { return _isatty(_fileno(stderr)) != 0; }

bool StderrActsOnControlBytes() { return false; }

Translate UserTranslate() { return TranslateForLanguage(GetUserDefaultUILanguage()); }

double SteadySeconds() { return static_cast<double>(GetTickCount64()) / 1e3; }

}  // namespace chenglan::cli
