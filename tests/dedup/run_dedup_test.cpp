/*
 * Checks RunDedup end to end on real files: the output's bytes, the counts, the six progress
 * lines, when the two mode queries are asked, the meter's phases, and failures to read or write.
 * Random inputs are checked against ReferenceDedup, and the engine's two output walks are compared
 * directly over SortedLines. The expected outputs show lines in descending byte order: bytes of
 * 0x80 and above come before ASCII, and a line comes before any prefix of itself.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "engine/dedup_engine.h"
#include "engine/sorted_lines.h"
#include "messages.h"
#include "reference_pipeline.h"
#include "run_dedup.h"
#include "run_log.h"
#include "temp_dir.h"

namespace chenglan {
namespace {

using namespace std::string_literals;
namespace msg = messages;

using testing::Answer;
using testing::Logged;
using testing::ProgressRecorder;

// The expected log of a successful run: the duplicate count sits between the to-delete prefix and
// suffix, and every line is paired with 11.
std::vector<Logged> SixLines(const std::string& path, uint64_t d) {
  return {{msg::kDirectory + path, 11},
          {msg::kSorted, 11},
          {msg::kToDeletePrefix + std::to_string(d) + msg::kToDeleteSuffix, 11},
          {msg::kDeleted, 11},
          {msg::kFilePath + path, 11},
          {msg::kFinished, 11}};
}

TEST(RunDedup, EdgeCasesGiveTheseBytesInBothModes) {
  // An empty file is one empty line, so its output is a lone CR LF. A final CR LF adds no line,
  // but CR LF CR LF ends with an empty one. Only CR LF splits: lone LFs and CRs stay inside lines,
  // and a NUL ends a line's text up to the next CR LF, so UTF-16 line ends are no line ends.
  struct Case {
    std::string name;
    std::string input;
    std::string output;
    // Lines dropped as equal to another. In "empty lines collapse", four of the six lines are
    // empty, which gives 3.
    uint64_t duplicates;
  } cases[] = {
      {"empty file", "", "\r\n", 0},
      {"b a b", "b\r\na\r\nb", "b\r\na\r\n", 1},
      {"b a b with final CR LF", "b\r\na\r\nb\r\n", "b\r\na\r\n", 1},
      {"empty last line", "x\r\n\r\n", "x\r\n\r\n", 0},
      {"empty lines collapse", "\r\nx\r\n\r\n\r\ny\r\n\r\n", "y\r\nx\r\n\r\n", 3},
      {"k copies", "same\r\nsame\r\nsame\r\nsame", "same\r\n", 3},
      {"one line no CR LF", "alone", "alone\r\n", 0},
      {"LF only is one line", "b\na\nb\n", "b\na\nb\n\r\n", 0},
      {"case and blanks differ", "a\r\nA\r\na \r\n", "a \r\na\r\nA\r\n", 0},
      {"NUL cuts lines", "ab\0cd\r\nab"s, "ab\r\n", 1},
      {"UTF-16 line ends", "a\0\r\0\n\0b\0\r\0\n\0"s, "a\r\n", 0},
      {"CR LF alone", "\r\n", "\r\n", 0},
      {"GBK before ASCII, empty last", "abc\r\n\xC4\xBF\xC2\xBC\r\n\r\nzz\r\n\xC4\xBF\xC2\xBC",
       "\xC4\xBF\xC2\xBC\r\nzz\r\nabc\r\n\r\n", 1},
      {"lone CRs stay", "a\rb\r\na\rb\r\r\n", "a\rb\r\r\na\rb\r\n", 0},
  };
  testing::TempDir dir;
  for (const auto& c : cases) {
    for (int mode : {1, 2}) {
      SCOPED_TRACE(c.name + " mode " + std::to_string(mode));
      // Every case uses one input path, so each run replaces the previous case's output.
      const std::string in = dir.Path("in.txt");
      testing::WriteFile(in, c.input);
      ProgressRecorder log;
      // Answer(mode == 1) and Answer(mode == 2) check one mode or the other, and both modes must
      // give the same bytes.
      DedupOutcome outcome =
          RunDedup(in, Answer(mode == 1), Answer(mode == 2), {.progress = log.Sink()});
      EXPECT_EQ(outcome.status, DedupOutcome::Status::Done);
      EXPECT_EQ(testing::ReadFile(in + msg::kOutputSuffix), c.output);
      EXPECT_EQ(testing::ReadFile(in), c.input) << "the input is only read";
      EXPECT_EQ(outcome.duplicates, c.duplicates);
      EXPECT_EQ(log.lines, SixLines(in, c.duplicates));
    }
  }
}

// Mode 1 is asked first, and when it answers 1, mode 2 is never asked. Any other answer, 2
// included, falls through to mode 2. With neither at 1, the output file is still written, but
// empty.
TEST(RunDedup, ModeQueriesAreAskedAfterTheDuplicatesAreKnown) {
  testing::TempDir dir;
  const std::string in = dir.Path("q.txt");
  testing::WriteFile(in, "b\r\na\r\nb");
  struct Case {
    int32_t mode1, mode2;
    std::vector<std::string> calls;
    std::string output;
  } cases[] = {
      {1, 1, {"mode1"}, "b\r\na\r\n"},          {0, 1, {"mode1", "mode2"}, "b\r\na\r\n"},
      {2, 1, {"mode1", "mode2"}, "b\r\na\r\n"},  // only 1 means checked
      {0, 0, {"mode1", "mode2"}, ""},           {0, -1, {"mode1", "mode2"}, ""},
  };
  for (const auto& c : cases) {
    std::vector<std::string> calls;
    ProgressRecorder log;
    // Builds a query that records its name and checks how many progress lines came before it. The
    // name and value are copied, while calls and log are shared by reference.
    auto query = [&](const char* name, int32_t value) {
      return [&calls, &log, name, value] {
        // Asked after "删除完毕" and before "文件路径".
        EXPECT_EQ(log.lines.size(), 4u);
        calls.push_back(name);
        return value;
      };
    };
    RunDedup(in, query("mode1", c.mode1), query("mode2", c.mode2), {.progress = log.Sink()});
    EXPECT_EQ(calls, c.calls);
    EXPECT_EQ(testing::ReadFile(in + msg::kOutputSuffix), c.output);
    EXPECT_EQ(log.lines.size(), 6u) << "all six lines, also when no mode is checked";
  }
}

// A run in memory tells a meter how far it has come: the bytes read, the sort,
// the distinct lines written, each phase at its place among the progress lines.
TEST(RunDedup, InMemoryTheMeterFollowsReadingSortingAndWriting) {
  testing::TempDir dir;
  const std::string in = dir.Path("m.txt");
  std::string text;
  const uint64_t distinct = 150'000;  // more than one report's worth of lines
  size_t outputSize = 0;
  for (uint64_t i = 0; i < 200'000; ++i) {
    text += "line " + std::to_string(i % distinct) + "\r\n";
    if (i == distinct - 1) outputSize = text.size();
  }
  testing::WriteFile(in, text);
  using Phase = DedupProgress::Phase;
  for (const int32_t mode1 : {1, 0}) {
    SCOPED_TRACE(mode1 ? "mode 1" : "mode 2");
    struct Event {
      std::string line;  // a progress line, or empty for a meter's report
      DedupProgress progress;
    };
    std::vector<Event> events;
    DedupOptions options;
    // Progress lines and meter reports go into one list so their order against each other can be
    // checked. An empty line marks a meter report.
    options.progress = [&](std::string_view m, int32_t) { events.push_back({std::string(m), {}}); };
    options.meter = [&](const DedupProgress& p) { events.push_back({"", p}); };
    // 1 - mode1 checks mode 2 exactly when mode 1 is not checked.
    RunDedup(in, Answer(mode1), Answer(1 - mode1), options);
    ASSERT_EQ(testing::ReadFile(in + msg::kOutputSuffix).size(), outputSize)
        << "the run itself went wrong";

    // Where each phase stands among the lines: before 排序完毕, reading then
    // sorting; between 文件路径 and 去除完毕, writing; Done last.
    std::string phases;
    uint64_t readDone = 0, written = 0;
    for (const Event& e : events) {
      if (!e.line.empty()) {
        if (e.line == msg::kSorted) phases += 'S';
        if (e.line.rfind(msg::kFilePath, 0) == 0) phases += 'F';
        if (e.line == msg::kFinished) phases += 'E';
        continue;
      }
      const DedupProgress& p = e.progress;
      switch (p.phase) {
        case Phase::Reading:
          EXPECT_EQ(p.total, text.size());
          EXPECT_GT(p.done, readDone) << "each report reads further";
          readDone = p.done;
          // Consecutive reading reports collapse into one r.
          if (phases.empty() || phases.back() != 'r') phases += 'r';
          break;
        case Phase::Sorting:
          // s is the sorting report with done at 0 and t any later one; both tell a total of 1.
          phases += p.done == 0 ? 's' : 't';
          EXPECT_EQ(p.total, 1u);
          break;
        case Phase::Writing:
          EXPECT_EQ(p.total, distinct);
          EXPECT_GE(p.done, written);
          written = p.done;
          // A run of writing reports collapses into one w, whose done never falls back.
          if (phases.back() != 'w') phases += 'w';
          break;
        case Phase::Merging:
          ADD_FAILURE() << "no merge in memory";
          break;
        case Phase::Done:
          phases += 'D';
          break;
      }
    }
    // r, s and t come from the meter, S from 排序完毕 and F from 文件路径; then w, E from 去除完毕, and the
    // Done report last.
    EXPECT_EQ(phases, "rstSFwED");
    EXPECT_EQ(readDone, text.size()) << "the whole file read";
    EXPECT_EQ(written, distinct) << "every distinct line written";
  }
}

// The suffix is appended to the whole name, extension included, and an existing file at that path
// is overwritten. Names with a percent sign, blanks or Chinese characters pass through.
TEST(RunDedup, OutputNameFollowsTheFullNameAndReplacesAnEarlierOutput) {
  testing::TempDir dir;
  for (std::string name : {"in.txt", "100% sure.txt", "列表 清单.txt", "noext"}) {
    const std::string in = dir.Path(name);
    testing::WriteFile(in, "x\r\nx");
    testing::WriteFile(in + msg::kOutputSuffix, "an earlier output");
    ProgressRecorder log;
    DedupOutcome outcome = RunDedup(in, Answer(1), Answer(0), {.progress = log.Sink()});
    EXPECT_EQ(outcome.outputPath, in + msg::kOutputSuffix);
    EXPECT_EQ(testing::ReadFile(in + msg::kOutputSuffix), "x\r\n") << name;
    EXPECT_EQ(log.lines.front().message, msg::kDirectory + in) << "logged unchanged";
  }
  EXPECT_EQ(testing::NamesIn(dir.Dir()).size(), 8u) << "four inputs, four outputs, nothing else";
}

// Both a path that does not exist and a directory fail at reading. The log stops after its second
// line, which is paired with 10; no output appears and neither query is asked.
TEST(RunDedup, UnreadableInputIsReportedAndNothingIsWritten) {
  testing::TempDir dir;
  for (const std::string& in : {dir.Path("missing.txt"), dir.Dir().string()}) {
    ProgressRecorder log;
    int asked = 0;
    // Counts its calls and answers 1 through the comma operator.
    auto query = [&asked] { return ++asked, 1; };
    DedupOutcome outcome = RunDedup(in, query, query, {.progress = log.Sink()});
    EXPECT_EQ(outcome.status, DedupOutcome::Status::ReadFailed);
    EXPECT_FALSE(outcome.error.empty());
    EXPECT_EQ(log.lines,
              (std::vector<Logged>{{msg::kDirectory + in, 11}, {msg::kReadFailed + in, 10}}));
    EXPECT_FALSE(testing::Exists(in + msg::kOutputSuffix));
    EXPECT_EQ(asked, 0);
  }
}

TEST(RunDedup, UnwritableOutputIsReportedInsteadOfFinished) {
  testing::TempDir dir;
  const std::string in = dir.Path("in.txt");
  testing::WriteFile(in, "a\r\nb");
  // A directory at the output path makes the output impossible to write.
  ASSERT_TRUE(testing::MakeDirectory(in + msg::kOutputSuffix));
  ProgressRecorder log;
  DedupOutcome outcome = RunDedup(in, Answer(1), Answer(0), {.progress = log.Sink()});
  EXPECT_EQ(outcome.status, DedupOutcome::Status::WriteFailed);
  // Refused before any work: nothing is read or sorted for an output that cannot be.
  EXPECT_EQ(log.lines, (std::vector<Logged>{{msg::kDirectory + in, 11},
                                            {msg::kWriteFailed + in + msg::kOutputSuffix, 10}}));
  // The run leaves the directory in place.
  EXPECT_TRUE(testing::IsDirectory(in + msg::kOutputSuffix));
}

// A file system whose writes fail part-way, as a full disk does.
class FullDisk final : public ForwardingFileSystem {
 public:
  // Wraps the real replacement so each write passes only its first half on and reports failure,
  // and the commit fails as well. The half that reaches the real file lets the test show that
  // partial bytes never land at the output path.
  std::unique_ptr<ReplacementFile> BeginReplace(const std::string& path, const FileIdentity& like,
                                                std::string& error) override {
    auto real = inner_.BeginReplace(path, like, error);
    if (!real) return nullptr;
    class Failing final : public ReplacementFile {
     public:
      explicit Failing(std::unique_ptr<ReplacementFile> r) : real_(std::move(r)) {}
      bool Write(std::string_view bytes) override {
        real_->Write(bytes.substr(0, bytes.size() / 2));
        return false;
      }
      bool Commit() override { return false; }
      std::string Error() const override { return "disk full"; }

     private:
      // The real replacement is dropped without ever being committed.
      std::unique_ptr<ReplacementFile> real_;
    };
    return std::make_unique<Failing>(std::move(real));
  }
};

// The earlier output must survive byte for byte, and the error text must be the one the wrapper
// gives.
TEST(RunDedup, AFailedWriteKeepsTheEarlierOutputWhole) {
  testing::TempDir dir;
  const std::string in = dir.Path("in.txt");
  testing::WriteFile(in, "a\r\nb\r\nc");
  testing::WriteFile(in + msg::kOutputSuffix, "earlier\r\n");
  FullDisk full;
  ProgressRecorder log;
  DedupOutcome outcome =
      RunDedup(in, Answer(1), Answer(0), {.progress = log.Sink(), .files = &full});
  EXPECT_EQ(outcome.status, DedupOutcome::Status::WriteFailed);
  EXPECT_EQ(outcome.error, "disk full");
  EXPECT_EQ(log.lines.back().message, msg::kWriteFailed + in + msg::kOutputSuffix);
  EXPECT_EQ(testing::ReadFile(in + msg::kOutputSuffix), "earlier\r\n");
  EXPECT_EQ(testing::NamesIn(dir.Dir()),
            (std::vector<std::string>{"in.txt", "in.txt" + std::string(msg::kOutputSuffix)}))
      << "the temporary file removed";
}

// With outputPath set, the output goes there and no file with the default suffix is made. q before
// p follows the descending order again.
TEST(RunDedup, ExplicitOutputPath) {
  testing::TempDir dir;
  testing::WriteFile(dir.Path("in"), "q\r\nq\r\np");
  DedupOutcome outcome = RunDedup(dir.Path("in"), Answer(1), Answer(0),
                                  {.progress = [](auto, auto) {}, .outputPath = dir.Path("o")});
  EXPECT_EQ(outcome.status, DedupOutcome::Status::Done);
  EXPECT_EQ(testing::ReadFile(dir.Path("o")), "q\r\np\r\n");
  EXPECT_FALSE(testing::Exists(dir.Path("in") + msg::kOutputSuffix));
}

// Random inputs with the bytes that matter: CR, LF, NUL, high bytes, repeats.
std::string RandomInput(std::mt19937& rng) {
  // The s suffix keeps the embedded NUL as one of the nine letters instead of ending the string.
  static const std::string alphabet = "ab\r\n\0\x80\xff z"s;
  std::vector<std::string> pool;
  // 1 to 12 pool lines of 0 to 5 letters each, so the same lines come back often.
  int poolSize = 1 + rng() % 12;
  for (int i = 0; i < poolSize; ++i) {
    std::string line;
    for (int k = rng() % 6; k > 0; --k) line += alphabet[rng() % alphabet.size()];
    pool.push_back(line);
  }
  std::string input;
  // Up to 59 pool entries. One in four gets no CR LF and runs into the next entry, which makes
  // longer lines, and CR and LF letters can also form a CR LF inside an entry.
  for (int i = rng() % 60; i > 0; --i) {
    input += pool[rng() % pool.size()];
    if (rng() % 4 != 0) input += "\r\n";
  }
  return input;
}

TEST(RunDedup, EngineMatchesTheRecordPipelineOnRandomInputs) {
  testing::TempDir dir;
  // A fixed seed makes every round reproducible, and a mismatch prints the input.
  std::mt19937 rng(20261212);
  const std::string in = dir.Path("r");
  for (int round = 0; round < 300; ++round) {
    const std::string input = RandomInput(rng);
    for (int mode : {1, 2}) {
      // The input is rewritten before each mode, since a run must start from the same file.
      testing::WriteFile(in, input);
      DedupOutcome outcome =
          RunDedup(in, Answer(mode == 1), Answer(mode == 2), {.progress = [](auto, auto) {}});
      auto reference = testing::ReferenceDedup(input, mode);
      ASSERT_EQ(testing::ReadFile(in + msg::kOutputSuffix), reference.output)
          << ::testing::PrintToString(input) << " mode " << mode;
      ASSERT_EQ(outcome.duplicates, static_cast<uint64_t>(reference.duplicates));
      ASSERT_EQ(outcome.lines, static_cast<uint64_t>(reference.lines));
    }
  }
}

// AppendByMode1 and AppendByMode2 over the same sorted lines must give the same bytes, with no
// file in between.
TEST(DedupEngine, BothWalksGiveTheSameBytes) {
  std::mt19937 rng(7);
  struct Collect {
    std::string bytes;
    // Puts a CR LF after every line handed to it.
    void AppendLine(std::string_view s) { (bytes += s) += "\r\n"; }
  };
  for (int round = 0; round < 200; ++round) {
    const std::string input = RandomInput(rng);
    std::vector<char> content(input.begin(), input.end());
    // kPadding zero bytes are added past the input, while SortedLines is told only input.size(),
    // so the padding lies outside the content.
    content.resize(input.size() + SortedLines<uint32_t>::kPadding);
    const SortedLines<uint32_t> lines(content.data(), input.size(), {.threads = 1});
    Collect one, two;
    AppendByMode1(lines, one);
    AppendByMode2(lines, two);
    ASSERT_EQ(one.bytes, two.bytes);
  }
}

}  // namespace
}  // namespace chenglan
