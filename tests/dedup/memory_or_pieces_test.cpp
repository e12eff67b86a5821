// Whether a list is sorted in memory or in pieces: by what sorting it in
// memory costs, its bytes and a line reference for each line, not by its size
// alone. A list of very short lines costs several times its size.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

#include "choppy_file_system.h"
#include "engine/sorted_lines.h"
#include "memory_file_system.h"
#include "reference_pipeline.h"
#include "run_dedup.h"

namespace chenglan {
namespace {

// A line while it is sorted: a four-byte place and an eight-byte key.
constexpr uint64_t kLineReference = 12;
static_assert(sizeof(LineRef<uint32_t>) == kLineReference);

// Bytes, the engine's padding, and one reference per line of the list.
uint64_t CostWithRealLines(const std::string& input, uint64_t lines) {
  return input.size() + kContentPadding + lines * kLineReference;
}

// The cost by which the run decides, the one place to adapt when the run
// counts differently: it counts the list's LFs, one more than which no rule
// finds lines.
uint64_t CostTheRunCounts(const std::string& input) {
  return CostWithRealLines(input,
                           static_cast<uint64_t>(std::count(input.begin(), input.end(), '\n')) + 1);
}

struct Ran {
  DedupOutcome outcome;
  std::string output;
  int scratchFiles = 0;  // none when sorted in memory
};

Ran RunWithBudget(const std::string& input, uint64_t budget, LineEndRule rule) {
  testing::MemoryFileSystem memory;
  memory.files["in"] = input;
  testing::ChoppyFileSystem files(memory, 0);
  DedupOptions options;
  options.files = &files;
  options.progress = [](std::string_view, int32_t) {};
  options.memoryBudget = budget;
  options.lineEnds = rule;
  Ran r;
  r.outcome = RunDedup(
      "in", [] { return 1; }, [] { return 0; }, options);
  r.output = memory.files[OutputPathFor("in")];
  r.scratchFiles = files.scratchFiles;
  return r;
}

TEST(InMemoryOrInPieces, VeryShortLinesGoInPiecesWhenTheirReferencesExceedTheBudget) {
  std::mt19937 rng(17);
  std::string crlf, lf;
  for (int i = 0; i < 3000; ++i) {
    const std::string line = std::to_string(rng() % 150);
    crlf += line + "\r\n";
    lf += line.substr(0, 1) + "\n";
  }
  struct Input {
    const char* name;
    std::string text;
    uint64_t lines;
    LineEndRule rule;
  } inputs[] = {
      {"CR LF lines of one to three digits", crlf, 3000, LineEndRule::CrLf},
      {"LF lines of one digit, line ends found by the run", lf, 3000, LineEndRule::Auto},
  };
  for (const Input& in : inputs) {
    const std::string expected = RunWithBudget(in.text, uint64_t{1} << 40, in.rule).output;
    if (in.rule == LineEndRule::CrLf) {
      ASSERT_EQ(expected, testing::ReferenceDedup(in.text, 1).output);
    }
    struct Case {
      const char* name;
      uint64_t budget;
      bool inPieces;
    } cases[] = {
        {"its bytes alone fit", in.text.size() + kContentPadding, true},
        {"a reference short", CostWithRealLines(in.text, in.lines) - 1, true},
        {"the cost the run counts fits", CostTheRunCounts(in.text), false},
        {"ample", 2 * CostTheRunCounts(in.text), false},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(in.name) + ", " + c.name + ": budget " + std::to_string(c.budget));
      const Ran r = RunWithBudget(in.text, c.budget, in.rule);
      ASSERT_EQ(r.outcome.status, DedupOutcome::Status::Done) << r.outcome.error;
      EXPECT_EQ(r.outcome.lines, in.lines);
      EXPECT_EQ(r.output, expected);
      if (c.inPieces) {
        EXPECT_GE(r.scratchFiles, 1) << "sorted runs on disk";
      } else {
        EXPECT_EQ(r.scratchFiles, 0) << "sorted in memory";
      }
    }
  }
}

}  // namespace
}  // namespace chenglan
