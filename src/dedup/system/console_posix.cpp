#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <string>

#include "progress_log.h"

namespace chenglan {
namespace {

// A terminal has no attribute to read back, so "the colours in force" is this
// marker, and setting it again resets the terminal's colours.
constexpr uint16_t kTerminalDefault = 0x8000;

class TerminalConsole final : public Console {
 public:
  bool ReadAttribute(uint16_t& attribute) override {
    if (!::isatty(STDOUT_FILENO)) return false;
    attribute = kTerminalDefault;
    return true;
  }
  bool SetAttribute(uint16_t attribute) override {
    if (attribute == kTerminalDefault) {
      WriteFlush("\x1b[0m");
      return true;
    }
    // Console bits (blue 1, green 2, red 4) to an SGR colour index (red 1, green 2, blue 4).
    int index = ((attribute & 4) ? 1 : 0) | ((attribute & 2) ? 2 : 0) | ((attribute & 1) ? 4 : 0);
    int foreground = ((attribute & 8) ? 90 : 30) + index;
    // The foreground only: the terminal keeps the background its user chose.
    WriteFlush("\x1b[" + std::to_string(foreground) + "m");
    return true;
  }
  bool ActsOnControlBytes() const override { return true; }
  void WriteFlush(std::string_view bytes) override {
    // Lines on a POSIX terminal end with LF, as everything else there does.
    Write(WithLfLineEnd(bytes));
  }

 private:
  static void Write(std::string_view bytes) {
    while (!bytes.empty()) {
      ssize_t w = ::write(STDOUT_FILENO, bytes.data(), bytes.size());
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) return;
      bytes.remove_prefix(static_cast<size_t>(w));
    }
  }
};

}  // namespace

std::unique_ptr<Console> OpenStdoutConsole() { return std::make_unique<TerminalConsole>(); }

bool TurnOnStderrTerminalCodes() { return true; }

bool TerminalIsUtf8() {
  // The first of these that is set names the locale, as setlocale would take it.
  for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0') continue;
    std::string locale(value);
    for (char& c : locale) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return locale.find("utf-8") != std::string::npos || locale.find("utf8") != std::string::npos;
  }
  return true;
}

}  // namespace chenglan
