/*
 * Builds and shows the program's stamped progress lines. A message is escaped when the console
 * would act on its control bytes. FormatProgressLine wraps it in the time stamp and a CR LF, and
 * it is written in the colour from AttributeOfColour; the console's former attribute is then put
 * back. In UTF-8 mode, Utf8Length and Shown decide which whole characters EscapeControlBytes keeps
 * and which it writes as \xHH.
 */
#include "progress_log.h"

#include "messages.h"

namespace chenglan {

uint16_t AttributeOfColour(int32_t colour) {
  // Foreground bits by colour number 1..16: blue 1, green 2, red 4, intensity 8.
  static constexpr uint16_t kForeground[16] = {0x00, 0x04, 0x02, 0x06, 0x01, 0x05, 0x03, 0x07,
                                               0x08, 0x0C, 0x0A, 0x0E, 0x09, 0x0D, 0x0B, 0x0F};
  // Only the low 16 bits count, read as signed: 0x1000B gives 11, while 0xFFFF gives -1 and so the
  // fallback.
  const int32_t number = static_cast<int16_t>(colour & 0xFFFF);
  const uint16_t foreground = (number >= 1 && number <= 16) ? kForeground[number - 1] : 0x07;
  const uint16_t blackBackground = 0x00;
  return static_cast<uint16_t>(foreground | blackBackground);
}

std::string FormatProgressLine(const Stamp& stamp, std::string_view message) {
  std::string line;
  // The 32 bytes are a guess at the stamp's size; the string grows past it when needed.
  line.reserve(32 + message.size());
  // Numbers are not padded, so minute 5 shows as "5".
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
  // Only the CR is erased: "ab\r\n" becomes "ab\n". Text without a final CR LF comes back
  // unchanged.
  if (bytes.size() >= 2 && bytes.substr(bytes.size() - 2) == "\r\n")
    result.erase(result.size() - 2, 1);
  return result;
}

namespace {

// The length of the valid UTF-8 sequence at the start of s (shortest form, no
// surrogates, at most U+10FFFF), or 0.
size_t Utf8Length(std::string_view s, uint32_t& code) {
  const auto b = [&s](size_t i) { return static_cast<unsigned char>(s[i]); };
  const unsigned char lead = b(0);
  size_t n = lead < 0x80                    ? 1
             : lead >= 0xC2 && lead <= 0xDF ? 2
             : lead >= 0xE0 && lead <= 0xEF ? 3
             : lead >= 0xF0 && lead <= 0xF4 ? 4
                                            : 0;
  if (n == 0 || s.size() < n) return 0;
  // The lead keeps only its payload bits. For C3 A9, n is 2 and the lead gives 0xC3 & 0x1F = 0x03;
  // the continuation byte then makes (0x03 << 6) | 0x29 = 0xE9.
  code = n == 1 ? lead : lead & (0x7F >> n);
  for (size_t i = 1; i < n; ++i) {
    if ((b(i) & 0xC0) != 0x80) return 0;
    code = (code << 6) | (b(i) & 0x3F);
  }
  // Two-byte forms need no check here, because the leads C0 and C1, whose forms would be overlong,
  // are refused above.
  const bool shortest = n < 3 || (n == 3 ? code >= 0x800 : code >= 0x10000);
  if (!shortest || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF) return 0;
  return n;
}

bool Shown(uint32_t code) {
  return !(code < 0x20 || (code >= 0x7F && code <= 0x9F) || (code >= 0x202A && code <= 0x202E) ||
           (code >= 0x2066 && code <= 0x2069));
}

void AppendHex(std::string& to, std::string_view bytes) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (const char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    to += "\\x";
    to += kHex[b >> 4];
    to += kHex[b & 15];
  }
}

}  // namespace

std::string EscapeControlBytes(std::string_view bytes, bool utf8) {
  std::string shown;
  shown.reserve(bytes.size());
  while (!bytes.empty()) {
    const auto b = static_cast<unsigned char>(bytes[0]);
    size_t n = 1;
    // Without UTF-8, bytes from 0x80 up are kept as they are, and only the ASCII controls are
    // escaped.
    bool keep = b >= 0x20 && b != 0x7F;
    if (utf8 && b >= 0x80) {
      uint32_t code = 0;
      n = Utf8Length(bytes, code);
      keep = n > 0 && Shown(code);
      if (n == 0) n = 1;  // a stray byte, shown alone
    }
    if (keep) {
      shown += bytes.substr(0, n);
    } else {
      // A valid character that is not shown is escaped with all its bytes, not only the first.
      AppendHex(shown, bytes.substr(0, n));
    }
    bytes.remove_prefix(n);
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
  // The former attribute is put back whatever the write did.
  console.SetAttribute(former);
}

void LogProgress(std::string_view message, int32_t colour) {
  auto console = OpenStdoutConsole();
  // The console is looked up afresh for every line.
  LogProgress(message, colour, *console, LocalClockNow);
}

}  // namespace chenglan
