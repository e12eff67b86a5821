// One stamped, coloured progress line on the program's console.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace chenglan {

// The parts of the local time that a progress line shows, from one reading.
struct Stamp {
  int day = 1, hour = 0, minute = 0, second = 0;
};
using Clock = std::function<Stamp()>;
Stamp LocalClockNow();

// The console as LogProgress uses it. On Windows: the screen buffer behind
// standard output; on a POSIX terminal: SGR colours.
class Console {
 public:
  virtual ~Console() = default;
  // The attribute in force; false when standard output is no console.
  virtual bool ReadAttribute(uint16_t& attribute) = 0;
  virtual bool SetAttribute(uint16_t attribute) = 0;
  // Writes the bytes as they are and lets them reach the console.
  virtual void WriteFlush(std::string_view bytes) = 0;
  // Whether control bytes in a message would act instead of show (a terminal
  // takes ESC as the start of a command); such messages are escaped first.
  virtual bool ActsOnControlBytes() const { return false; }
};
// The console behind standard output, looked up afresh.
std::unique_ptr<Console> OpenStdoutConsole();
// Turns on the cursor commands of the console behind standard error (its
// virtual-terminal processing, which Windows 10 and later have); false where
// it refuses them. A terminal elsewhere takes them as they are.
bool TurnOnStderrTerminalCodes();

// Foreground bits of a colour number (1 black ... 16 bright white, anything
// else white) on a black background.
uint16_t AttributeOfColour(int32_t colour);

// Whether the terminal reads its bytes as UTF-8, by the locale of the
// environment (LC_ALL, LC_CTYPE, LANG); true when none is set.
bool TerminalIsUtf8();

// The bytes with each byte a terminal would act on, or that would show the
// name other than it is, written as \xHH: control bytes (below 0x20, and
// 0x7F), and where the terminal reads UTF-8, the C1 controls (U+0080 to
// U+009F: C2 9B is CSI, C2 9D starts an OSC), the bidirectional overrides
// and isolates (U+202A to U+202E, U+2066 to U+2069) and every byte that is
// not part of valid UTF-8.
std::string EscapeControlBytes(std::string_view bytes, bool utf8 = TerminalIsUtf8());

// "9日14时5分9秒|" + message + CR LF.
std::string FormatProgressLine(const Stamp& stamp, std::string_view message);

// The bytes with a final CR LF as LF, the line end of POSIX systems.
std::string WithLfLineEnd(std::string_view bytes);

void LogProgress(std::string_view message, int32_t colour, Console& console, const Clock& clock);
// With the process's own console and the local clock.
void LogProgress(std::string_view message, int32_t colour);

// Where a run sends its progress lines.
using ProgressSink = std::function<void(std::string_view message, int32_t colour)>;

}  // namespace chenglan
