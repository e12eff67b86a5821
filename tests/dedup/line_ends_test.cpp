// The line-end rules through the run and the engine: crlf, lf and auto on the
// inputs where they part, each with its exact output in both modes.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "engine/dedup_engine.h"
#include "line_model.h"
#include "engine/line_scan.h"
#include "memory_file_system.h"
#include "messages.h"
#include "run_dedup.h"
#include "engine/sorted_lines.h"

namespace chenglan {
namespace {

using namespace std::string_literals;

ModeQuery Answer(int32_t value) {
  return [value] { return value; };
}

struct Ran {
  std::string output;
  uint64_t lines = 0, duplicates = 0;
};

Ran RunOn(const std::string& input, LineEndRule rule, int mode, const EngineTuning& tuning = {}) {
  testing::MemoryFileSystem files;
  files.files["in"] = input;
  const DedupOutcome outcome = RunDedup(
      "in", Answer(mode == 1), Answer(mode == 2),
      {.progress = [](auto, auto) {}, .files = &files, .engine = tuning, .lineEnds = rule});
  EXPECT_EQ(outcome.status, DedupOutcome::Status::Done);
  return {files.files["in" + std::string(messages::kOutputSuffix)], outcome.lines,
          outcome.duplicates};
}

TEST(LineEnds, EachRuleGivesTheseBytesInBothModes) {
  struct Expected {
    std::string output;
    uint64_t duplicates;
  };
  struct Case {
    std::string name, input;
    Expected crlf, lf, automatic;
  } cases[] = {
      {"LF only", "b\na\nb\n", {"b\na\nb\n\r\n", 0}, {"b\na\n", 1}, {"b\na\n", 1}},
      {"CR LF only", "b\r\na\r\nb\r\n", {"b\r\na\r\n", 1}, {"b\r\na\r\n", 1}, {"b\r\na\r\n", 1}},
      {"CR before LF stays in the line under lf",
       "b\r\na\r\nb",
       {"b\r\na\r\n", 1},
       {"b\r\nb\na\r\n", 0},
       {"b\r\na\r\n", 1}},
      {"mixed: one CR LF makes auto crlf",
       "a\r\nb\nc\r\nb\n",
       {"b\nc\r\nb\n\r\na\r\n", 0},
       {"c\r\nb\na\r\n", 1},
       {"b\nc\r\nb\n\r\na\r\n", 0}},
      {"lone CRs are no line end",
       "a\rb\ra\rb",
       {"a\rb\ra\rb\r\n", 0},
       {"a\rb\ra\rb\n", 0},
       {"a\rb\ra\rb\r\n", 0}},
      {"NUL cuts its line", "ab\0cd\nab\nab\0\n"s, {"ab\r\n", 0}, {"ab\n", 2}, {"ab\n", 2}},
      {"NUL before a CR LF", "x\0y\r\nx\r\n"s, {"x\r\n", 1}, {"x\r\nx\n", 0}, {"x\r\n", 1}},
      {"no line end at all", "abc", {"abc\r\n", 0}, {"abc\n", 0}, {"abc\r\n", 0}},
      {"empty file", "", {"\r\n", 0}, {"\n", 0}, {"\r\n", 0}},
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

TEST(LineEnds, TheLibraryAndItsRunKeepCrLfUnlessTold) {
  EXPECT_EQ(DedupOptions{}.lineEnds, LineEndRule::CrLf);
  EXPECT_EQ(RunOn("b\na\nb\n", DedupOptions{}.lineEnds, 1).output, "b\na\nb\n\r\n");
}

std::string Model(const std::string& input, LineEnd end) {
  return testing::ModelDedup<char>(input, LineEndBytes(end));
}

TEST(LineEnds, EngineOnManyThreadsMatchesTheModelUnderEachRule) {
  std::mt19937 rng(1212);
  const std::string alphabet = "ab\r\n\n\n\0\x80"s;
  const EngineTuning tunings[] = {
      {.threads = 1},
      {.threads = 4, .parallelBytes = 1, .smallGroup = 1, .radixAbove = 1, .splitAbove = 1},
      {.threads = 3, .parallelBytes = 16, .smallGroup = 4, .radixAbove = 8}};
  // Each run starts threads, which are dear under Wine: few rounds of long inputs.
  for (int round = 0; round < 60; ++round) {
    std::string input;
    for (int k = rng() % 600; k > 0; --k) input += alphabet[rng() % alphabet.size()];
    for (const LineEnd end : {LineEnd::CrLf, LineEnd::Lf}) {
      const LineEndRule rule = end == LineEnd::CrLf ? LineEndRule::CrLf : LineEndRule::Lf;
      const std::string expected = Model(input, end);
      for (const auto& tuning : tunings) {
        for (int mode : {1, 2}) {
          ASSERT_EQ(RunOn(input, rule, mode, tuning).output, expected)
              << ::testing::PrintToString(input) << " mode " << mode;
        }
      }
    }
  }
}

TEST(LineEnds, AutoLooksAtEveryContentItIsGiven) {
  using V = std::vector<std::string_view>;
  EXPECT_EQ(ResolveLineEnd(LineEndRule::Auto, V{"a\nb", "c\r\n"}), LineEnd::CrLf);
  EXPECT_EQ(ResolveLineEnd(LineEndRule::Auto, V{"a\r", "\nb"}), LineEnd::Lf)
      << "a pair across two contents is none";
  EXPECT_EQ(ResolveLineEnd(LineEndRule::Auto, V{"", "a\r"}), LineEnd::CrLf);
  EXPECT_EQ(ResolveLineEnd(LineEndRule::Auto, V{}), LineEnd::CrLf);
  EXPECT_EQ(ResolveLineEnd(LineEndRule::Lf, V{"a\r\n"}), LineEnd::Lf);
  EXPECT_EQ(ResolveLineEnd(LineEndRule::CrLf, V{"a\n"}), LineEnd::CrLf);
}

}  // namespace
}  // namespace chenglan
