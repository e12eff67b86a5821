#include <windows.h>

#include <string_view>

#include "progress_log.h"
#include "system/stream_pieces.h"
#include "system/wide_name_win32.h"

namespace chenglan {
namespace {

class Win32Console final : public Console {
 public:
  Win32Console() : out_(GetStdHandle(STD_OUTPUT_HANDLE)) {}
  bool ReadAttribute(uint16_t& attribute) override {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (!GetConsoleScreenBufferInfo(out_, &info)) return false;
    attribute = info.wAttributes;
    return true;
  }
  bool SetAttribute(uint16_t attribute) override {
    return SetConsoleTextAttribute(out_, attribute) != 0;
  }
  void WriteFlush(std::string_view bytes) override {
    // A console of another code page would show our GBK bytes garbled: it gets
    // the characters instead. A 936 console gets the very bytes, as before.
    if (GetConsoleOutputCP() != 936) {
      WriteWideToConsole(out_, WideProgressLine(bytes, GetACP()));
      return;
    }
    // Written straight to the handle: the bytes reach the console before the
    // colours are restored, and no text-mode layer turns LF into CR LF.
    WriteInPieces(bytes, kConsolePiece, [this](const char* data, size_t n) {
      DWORD took = 0;
      return WriteFile(out_, data, static_cast<DWORD>(n), &took, nullptr) ? int64_t{took} : -1;
    });
  }

 private:
  HANDLE out_;  // not closed: it is the process's own
};

}  // namespace

std::unique_ptr<Console> OpenStdoutConsole() { return std::make_unique<Win32Console>(); }

bool TurnOnStderrTerminalCodes() {
  const HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
  DWORD mode = 0;
  if (!GetConsoleMode(err, &mode)) return false;
  // The classic console of Windows 7 and 8 refuses the flag, and shows ESC
  // as a sign instead of acting on it.
  return (mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0 ||
         SetConsoleMode(err, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
}

// The program's texts are in the ANSI code page, never UTF-8: a terminal
// here gets C0 and DEL escaped, and bytes above 0x7F as they are.
bool TerminalIsUtf8() { return false; }

}  // namespace chenglan
