// The line-end rules through the run and the engine: crlf, lf and auto on the
// inputs where they part, each with its exact output in both modes.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "engine/dedup_engine.h"
#include "engine/line_scan.h"
#include "engine/sorted_lines.h"
#include "line_model.h"
#include "memory_file_system.h"
#include "messages.h"
#include "run_dedup.h"
#include "run_log.h"

namespace chenglan {
namespace {

using namespace std::string_literals;

using testing::Answer;

// The bytes written, plus the run's line and duplicate counts.
struct Ran {
  std::string output;
  uint64_t lines = 0, duplicates = 0;
};

// With no outputPath, the run writes beside the input, under "in" followed by
// messages::kOutputSuffix. Mode 1 answers true only to the first question and mode 2 only to the
// second. The tuning is passed as options.engine.
Ran RunOn(const std::string& input, LineEndRule rule, int mode, const EngineTuning& tuning = {}) {
  testing::MemoryFileSystem files;
  files.files["in"] = input;
  const DedupOutcome outcome = RunDedup(
      "in", Answer(mode == 1), Answer(mode == 2),
      {.progress = [](auto, auto) {}, .files = &files, .engine = tuning, .lineEnds = rule});
  // EXPECT rather than ASSERT, since the helper returns a value; a failed run still yields
  // whatever output exists.
  EXPECT_EQ(outcome.status, DedupOutcome::Status::Done);
  return {files.files["in" + std::string(messages::kOutputSuffix)], outcome.lines,
          outcome.duplicates};
}

TEST(LineEnds, EachRuleGivesTheseBytesInBothModes) {
  struct Expected {
    std::string output;
    uint64_t duplicates;
  };
  // Output is each distinct line once, in descending byte order, with the written end after every
  // line. Under crlf a lone LF cuts nothing, so "b\na\nb\n" is one line and gains a CR LF. Under
  // lf a CR before an LF stays in its line, so "b\r" and "b" differ, and the longer "b\r" sorts
  // first.
  struct Case {
    std::string name, input;
    // Auto cuts at both LF and CR LF and writes the first end it finds. "a\r\nb\nc\r\nb\n" gives
    // c, b, a with CR LF, while "b\nb\r\na\r\n" writes LF and makes both b lines one. An empty
    // file still writes one empty line, and high bytes compare above 'z'.
    Expected crlf, lf, automatic;
  } cases[] = {
      {"LF only", "b\na\nb\n", {"b\na\nb\n\r\n", 0}, {"b\na\n", 1}, {"b\na\n", 1}},
      {"CR LF only", "b\r\na\r\nb\r\n", {"b\r\na\r\n", 1}, {"b\r\na\r\n", 1}, {"b\r\na\r\n", 1}},
      {"CR before LF stays in the line under lf",
       "b\r\na\r\nb",
       {"b\r\na\r\n", 1},
       {"b\r\nb\na\r\n", 0},
       {"b\r\na\r\n", 1}},
      {"mixed LF and CR LF: auto cuts at both, written as the first",
       "a\r\nb\nc\r\nb\n",
       {"b\nc\r\nb\n\r\na\r\n", 0},
       {"c\r\nb\na\r\n", 1},
       {"c\r\nb\r\na\r\n", 1}},
      {"LF first, then CR LF: auto writes LF",
       "b\nb\r\na\r\n",
       {"b\nb\r\na\r\n", 0},
       {"b\r\nb\na\r\n", 0},
       {"b\na\n", 1}},
      {"lone CRs are no line end",
       "a\rb\ra\rb",
       {"a\rb\ra\rb\r\n", 0},
       {"a\rb\ra\rb\n", 0},
       {"a\rb\ra\rb\n", 0}},
      {"lone CRs stay in lines among LF and CR LF",
       "a\rb\nab\na\rb\r\n",
       {"a\rb\nab\na\rb\r\n", 0},
       {"ab\na\rb\r\na\rb\n", 0},
       {"ab\na\rb\n", 1}},
      {"CR CR LF: one CR is the end's, one the line's",
       "a\r\r\na\r\na\r\r\n",
       {"a\r\r\na\r\n", 1},
       {"a\r\r\na\r\n", 1},
       {"a\r\r\na\r\n", 1}},
      {"a CR at the very end stays in its line",
       "b\r\nb\r",
       {"b\r\r\nb\r\n", 0},
       {"b\r\n", 1},
       {"b\r\r\nb\r\n", 0}},
      {"NUL cuts its line", "ab\0cd\nab\nab\0\n"s, {"ab\r\n", 0}, {"ab\n", 2}, {"ab\n", 2}},
      {"NUL before a CR LF", "x\0y\r\nx\r\n"s, {"x\r\n", 1}, {"x\r\nx\n", 0}, {"x\r\n", 1}},
      {"no line end at all", "abc", {"abc\r\n", 0}, {"abc\n", 0}, {"abc\n", 0}},
      {"empty file", "", {"\r\n", 0}, {"\n", 0}, {"\n", 0}},
      {"a lone LF", "\n", {"\n\r\n", 0}, {"\n", 0}, {"\n", 0}},
      {"empty lines collapse", "\n\nx\n\n", {"\n\nx\n\n\r\n", 0}, {"x\n\n", 2}, {"x\n\n", 2}},
      {"LF CR is no CR LF", "a\n\rb\n", {"a\n\rb\n\r\n", 0}, {"a\n\rb\n", 0}, {"a\n\rb\n", 0}},
      {"high bytes sort above ASCII",
       "\xC4\xBF\nzz\n\xC4\xBF",
       {"\xC4\xBF\nzz\n\xC4\xBF\r\n", 0},
       {"\xC4\xBF\nzz\n", 1},
       {"\xC4\xBF\nzz\n", 1}},
  };
  for (const auto& c : cases) {
    const std::pair<LineEndRule, const Expected*> rules[] = {
        {LineEndRule::CrLf, &c.crlf}, {LineEndRule::Lf, &c.lf}, {LineEndRule::Auto, &c.automatic}};
    // Every rule in both modes; the two modes must give identical bytes and counts.
    for (const auto& [rule, expected] : rules) {
      for (int mode : {1, 2}) {
        SCOPED_TRACE(c.name + ", rule " + std::to_string(static_cast<int>(rule)) + ", mode " +
                     std::to_string(mode));
        const Ran ran = RunOn(c.input, rule, mode);
        EXPECT_EQ(ran.output, expected->output);
        EXPECT_EQ(ran.duplicates, expected->duplicates);
      }
    }
  }
}

// DedupOptions defaults to CrLf, so an LF-only file stays a single line when no rule is set.
TEST(LineEnds, TheLibraryAndItsRunKeepCrLfUnlessTold) {
  EXPECT_EQ(DedupOptions{}.lineEnds, LineEndRule::CrLf);
  EXPECT_EQ(RunOn("b\na\nb\n", DedupOptions{}.lineEnds, 1).output, "b\na\nb\n\r\n");
}

// Reference output from the test models: Auto has its own model, and the other rules use the
// general model with their end string.
std::string Model(const std::string& input, LineEndRule rule) {
  if (rule == LineEndRule::Auto) return testing::ModelDedupAuto<char>(input);
  return testing::ModelDedup<char>(input, rule == LineEndRule::CrLf ? "\r\n" : "\n");
}

TEST(LineEnds, EngineOnManyThreadsMatchesTheModelUnderEachRule) {
  // A fixed seed makes a failing input repeat on every run.
  std::mt19937 rng(1212);
  // The s suffix keeps the embedded NUL. LF appears three times among the eight characters, so it
  // is drawn more often than CR, NUL or the high byte.
  const std::string alphabet = "ab\r\n\n\n\0\x80"s;
  // A single thread first. The second tuning sets every threshold field shown to 1 on 4 threads,
  // and the third uses small values on 3 threads. Each must give the model's bytes.
  const EngineTuning tunings[] = {
      {.threads = 1},
      {.threads = 4, .parallelBytes = 1, .smallGroup = 1, .radixAbove = 1, .splitAbove = 1},
      {.threads = 3, .parallelBytes = 16, .smallGroup = 4, .radixAbove = 8}};
  // Each run starts threads, which are dear under Wine: few rounds of long inputs.
  for (int round = 0; round < 60; ++round) {
    std::string input;
    // Up to 599 characters per input.
    for (int k = rng() % 600; k > 0; --k) input += alphabet[rng() % alphabet.size()];
    for (const LineEndRule rule : {LineEndRule::CrLf, LineEndRule::Lf, LineEndRule::Auto}) {
      const std::string expected = Model(input, rule);
      for (const auto& tuning : tunings) {
        for (int mode : {1, 2}) {
          // ASSERT ends the test at the first mismatch and prints the input that caused it.
          ASSERT_EQ(RunOn(input, rule, mode, tuning).output, expected)
              << ::testing::PrintToString(input) << " mode " << mode;
        }
      }
    }
  }
}

// Under Auto the cut is LF or CR LF, and the written end is the first found while scanning the
// contents in order. A CR ending one content and an LF starting the next are not a pair, a lone CR
// is passed over, and with no LF at all LF is written. The explicit rules give their own end for
// both, whatever the content.
TEST(LineEnds, AutoWritesTheFirstLineEndOfTheContentsInOrder) {
  using V = std::vector<std::string_view>;
  struct Case {
    const char* name;
    LineEndRule rule;
    V contents;
    LineEnd cut, written;
  } cases[] = {
      {"an LF first", LineEndRule::Auto, {"a\nb", "c\r\n"}, LineEnd::LfOrCrLf, LineEnd::Lf},
      {"a CR LF first", LineEndRule::Auto, {"", "a\r\nb\n"}, LineEnd::LfOrCrLf, LineEnd::CrLf},
      {"a pair across two contents is none",
       LineEndRule::Auto,
       {"a\r", "\nb"},
       LineEnd::LfOrCrLf,
       LineEnd::Lf},
      {"a CR LF after a lone CR",
       LineEndRule::Auto,
       {"a\rb\r\n"},
       LineEnd::LfOrCrLf,
       LineEnd::CrLf},
      {"no LF at all", LineEndRule::Auto, {"", "a\r"}, LineEnd::LfOrCrLf, LineEnd::Lf},
      {"no content", LineEndRule::Auto, {}, LineEnd::LfOrCrLf, LineEnd::Lf},
      {"lf whatever the content", LineEndRule::Lf, {"a\r\n"}, LineEnd::Lf, LineEnd::Lf},
      {"crlf whatever the content", LineEndRule::CrLf, {"a\n"}, LineEnd::CrLf, LineEnd::CrLf},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const LineEnds ends = ResolveLineEnds(c.rule, c.contents);
    EXPECT_EQ(ends.cut, c.cut);
    EXPECT_EQ(ends.written, c.written);
  }
}

}  // namespace
}  // namespace chenglan
