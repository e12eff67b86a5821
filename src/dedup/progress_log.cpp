#include "progress_log.h"

#include "messages.h"

namespace chenglan {

uint16_t AttributeOfColour(int32_t colour) {
  // Foreground bits by colour number 1..16: blue 1, green 2, red 4, intensity 8.
  static constexpr uint16_t kForeground[16] = {0x00, 0x04, 0x02, 0x06, 0x01, 0x05, 0x03, 0x07,
                                               0x08, 0x0C, 0x0A, 0x0E, 0x09, 0x0D, 0x0B, 0x0F};
  const int32_t number = static_cast<int16_t>(colour & 0xFFFF);
  const uint16_t foreground = (number >= 1 && number <= 16) ? kForeground[number - 1] : 0x07;
  const uint16_t blackBackground = 0x00;
  return static_cast<uint16_t>(foreground | blackBackground);
}

std::string FormatProgressLine(const Stamp& stamp, std::string_view message) {
  std::string line;
  line.reserve(32 + message.size());
  line += std::to_string(stamp.day);
  line += messages::kDay;
  line += std::to_string(stamp.hour);
  line += messages::kHour;
  line += std::to_string(stamp.minute);
  line += messages::kMinute;
  line += std::to_string(stamp.second);
  line += messages::kSecond;
  line += '|';
  line += message;
  line += "\r\n";
  return line;
}

std::string WithLfLineEnd(std::string_view bytes) {
  std::string result(bytes);
  if (bytes.size() >= 2 && bytes.substr(bytes.size() - 2) == "\r\n")
    result.erase(result.size() - 2, 1);
  return result;
}

std::string EscapeControlBytes(std::string_view bytes) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string shown;
  shown.reserve(bytes.size());
  for (const char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x20 || b == 0x7F) {
      shown += "\\x";
      shown += kHex[b >> 4];
      shown += kHex[b & 15];
    } else {
      shown += c;
    }
  }
  return shown;
}

void LogProgress(std::string_view message, int32_t colour, Console& console, const Clock& clock) {
  const std::string line = FormatProgressLine(
      clock(), console.ActsOnControlBytes() ? EscapeControlBytes(message) : std::string(message));
  uint16_t former = 0;
  if (!console.ReadAttribute(former)) return;  // not a console: the line is dropped
  if (!console.SetAttribute(AttributeOfColour(colour))) return;
  console.WriteFlush(line);
  console.SetAttribute(former);
}

void LogProgress(std::string_view message, int32_t colour) {
  auto console = OpenStdoutConsole();
  LogProgress(message, colour, *console, LocalClockNow);
}

}  // namespace chenglan
