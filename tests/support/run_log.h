// What a test gives a run and keeps of it: the answers of the mode queries and
// the progress lines with their colours.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "run_dedup.h"

namespace chenglan::testing {

// A mode query that always answers value (1: its radio button is checked).
inline ModeQuery Answer(int32_t value) {
  return [value] { return value; };
}

// One progress line as logged.
struct Logged {
  std::string message;
  int32_t colour;
  bool operator==(const Logged&) const = default;
  friend void PrintTo(const Logged& l, std::ostream* os) {
    *os << ::testing::PrintToString(l.message) << " colour " << l.colour;
  }
};

// Keeps every line a run logs, in order.
struct ProgressRecorder {
  std::vector<Logged> lines;
  ProgressSink Sink() {
    return [this](std::string_view m, int32_t c) { lines.push_back({std::string(m), c}); };
  }
  // The texts alone.
  std::vector<std::string> Messages() const {
    std::vector<std::string> texts;
    for (const Logged& line : lines) texts.push_back(line.message);
    return texts;
  }
};

}  // namespace chenglan::testing
