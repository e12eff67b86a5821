/*
 * Tests progress_log against a recording console: the line a stamp and message make, the table
 * from colour numbers to console attributes, the order in which LogProgress reads, sets, writes
 * and restores colours, when it drops a line, and how EscapeControlBytes shows as hex the bytes a
 * terminal would act on. RecordingConsole notes every call as an event, so the tests compare the
 * sequence of calls and not only the bytes written.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "messages.h"
#include "progress_log.h"

namespace chenglan {
namespace {

// Records what LogProgress does to a console, in order.
class RecordingConsole final : public Console {
 public:
  // False makes ReadAttribute fail, as for output that is not a console; the read is still noted
  // as an event.
  bool isConsole = true;
  // False makes SetAttribute fail while still noting the attempt, so a test can see the set was
  // tried.
  bool canSetColour = true;
  // 0x1E is 30 in decimal, which is why the restore appears in the events as "set 30".
  uint16_t attribute = 0x1E;  // some colours in force before the call
  std::vector<std::string> events;
  std::string written;

  bool ReadAttribute(uint16_t& a) override {
    events.push_back("read");
    if (!isConsole) return false;
    a = attribute;
    return true;
  }
  bool SetAttribute(uint16_t a) override {
    events.push_back("set " + std::to_string(a));
    if (!canSetColour) return false;
    attribute = a;
    return true;
  }
  // Each write is tagged with the attribute then in force, showing that the line went out in the
  // colour asked for.
  void WriteFlush(std::string_view bytes) override {
    events.push_back("write attr " + std::to_string(attribute));
    written += bytes;
  }
};

// Every call returns the same stamp, so the prefix of each line is fixed.
Clock FixedClock(int day, int hour, int minute, int second) {
  return [=] { return Stamp{day, hour, minute, second}; };
}

TEST(ProgressLog, LineFormatHasNoLeadingZeros) {
  struct Case {
    Stamp stamp;
    std::string message;
    std::string expected;
  } cases[] = {
      {{9, 14, 5, 9}, "排序完毕", "9日14时5分9秒|排序完毕\r\n"},
      {{5, 9, 3, 7}, "x", "5日9时3分7秒|x\r\n"},
      {{31, 0, 0, 0}, "", "31日0时0分0秒|\r\n"},
      {{1, 23, 59, 59}, "100% %s %d", "1日23时59分59秒|100% %s %d\r\n"},
  };
  for (const auto& c : cases) {
    // The expectation is spelled in this file's literal encoding, as the program's texts are.
    EXPECT_EQ(FormatProgressLine(c.stamp, c.message), c.expected);
  }
}

TEST(ProgressLog, ColourTable) {
  // Indexed by colour number: 11 maps to 0x0A (10), which is why LogProgress with colour 11 shows
  // "set 10".
  const uint16_t expected[17] = {0x07, 0x00, 0x04, 0x02, 0x06, 0x01, 0x05, 0x03, 0x07,
                                 0x08, 0x0C, 0x0A, 0x0E, 0x09, 0x0D, 0x0B, 0x0F};
  for (int n = 0; n <= 16; ++n) EXPECT_EQ(AttributeOfColour(n), expected[n]) << n;
  EXPECT_EQ(AttributeOfColour(17), 0x07);
  EXPECT_EQ(AttributeOfColour(-1), 0x07);
  // The low 16 bits of 0x1000B are 0x000B, that is 11, so it maps to 0x0A.
  EXPECT_EQ(AttributeOfColour(0x1000B), 0x0A) << "only the low 16 bits count";
}

TEST(ProgressLog, WritesInColourThenRestoresFormerColours) {
  RecordingConsole console;
  LogProgress("排序完毕", 11, console, FixedClock(9, 14, 5, 9));
  EXPECT_EQ(console.written, "9日14时5分9秒|排序完毕\r\n");
  EXPECT_EQ(console.events,
            (std::vector<std::string>{"read", "set 10", "write attr 10", "set 30"}));
  EXPECT_EQ(console.attribute, 0x1E);
}

TEST(ProgressLog, DropsTheLineWhenNotAConsoleOrNoColour) {
  RecordingConsole redirected;
  redirected.isConsole = false;
  LogProgress("m", 11, redirected, FixedClock(1, 1, 1, 1));
  EXPECT_EQ(redirected.written, "");
  EXPECT_EQ(redirected.events, (std::vector<std::string>{"read"}));

  // The set is tried and fails: no line is written and, as the events show, no restore follows.
  RecordingConsole stuck;
  stuck.canSetColour = false;
  LogProgress("m", 11, stuck, FixedClock(1, 1, 1, 1));
  EXPECT_EQ(stuck.written, "");
  EXPECT_EQ(stuck.events, (std::vector<std::string>{"read", "set 10"}));
}

}  // namespace
}  // namespace chenglan

namespace chenglan {
namespace {

// Each case sits at the edge of a range: the last byte inside is escaped, the first outside is
// kept; without UTF-8 only C0 and DEL are escaped.
TEST(EscapeControlBytes, WhatATerminalWouldActOnIsShownAsHex) {
  struct Case {
    const char* name;
    std::string bytes;
    bool utf8;
    std::string shown;
  } cases[] = {
      {"C0, DEL", "a\x1b\x07\x7f", true, "a\\x1B\\x07\\x7F"},
      {"C0 without UTF-8", "a\x1b", false, "a\\x1B"},
      {"the edges of C1", "\xC2\x80|\xC2\x9F|\xC2\xA0", true, "\\xC2\\x80|\\xC2\\x9F|\xC2\xA0"},
      {"bidi edges", "\xE2\x80\xA9\xE2\x80\xAA|\xE2\x80\xAE\xE2\x80\xAF", true,
       "\xE2\x80\xA9\\xE2\\x80\\xAA|\\xE2\\x80\\xAE\xE2\x80\xAF"},
      {"isolate edges", "\xE2\x81\xA5\xE2\x81\xA6|\xE2\x81\xA9\xE2\x81\xAA", true,
       "\xE2\x81\xA5\\xE2\\x81\\xA6|\\xE2\\x81\\xA9\xE2\x81\xAA"},
      {"four bytes kept", "\xF0\x9F\x98\x80", true, "\xF0\x9F\x98\x80"},
      {"a surrogate, past U+10FFFF, overlong", "\xED\xA0\x80|\xF4\x90\x80\x80|\xE0\x80\xAF", true,
       "\\xED\\xA0\\x80|\\xF4\\x90\\x80\\x80|\\xE0\\x80\\xAF"},
      {"a sequence cut by the end", "a\xE4\xB8", true, "a\\xE4\\xB8"},
      {"bytes of another code page kept where the terminal is not UTF-8", "\xC7\xE5\xC2\x9B", false,
       "\xC7\xE5\xC2\x9B"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(EscapeControlBytes(c.bytes, c.utf8), c.shown) << c.name;
  }
}

}  // namespace
}  // namespace chenglan
