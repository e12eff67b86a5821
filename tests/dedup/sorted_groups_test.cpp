// Runs whose keys are the lines' own bytes, grouped by the engine's sort: the
// runs of equal lines are collected on several threads, each over a stretch of
// the sorted lines, and must come out as on one. Expected bytes are spelled out.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "memory_file_system.h"
#include "run_dedup.h"
#include "run_log.h"
#include "utf16_bytes.h"

namespace chenglan {
namespace {

using testing::Answer;

// Lines prefix + 000 ... prefix + (n - 1), once each, in the given order.
std::string Numbered(const std::string& prefix, int n, bool descending = false) {
  std::string lines;
  for (int i = 0; i < n; ++i) {
    const int k = descending ? n - 1 - i : i;
    const std::string digits = std::to_string(1000 + k).substr(1);
    lines += prefix + digits + "\n";
  }
  return lines;
}

std::string Repeated(const std::string& line, int n) {
  std::string lines;
  for (int i = 0; i < n; ++i) lines += line + "\n";
  return lines;
}

// What -c writes for lines prefix + 000 ... in descending order, one copy each.
std::string CountedOnce(const std::string& prefix, int n) {
  std::string lines;
  for (int i = n - 1; i >= 0; --i)
    lines += "1\t" + prefix + std::to_string(1000 + i).substr(1) + "\n";
  return lines;
}

TEST(SortedGroups, RunsCollectedOnSeveralThreadsAsOnOne) {
  struct Case {
    std::string name;
    std::string input;
    GroupFilter filter;
    bool skipEmpty;
    std::string output;
    uint64_t distinct, largestGroup, emptyDropped;
    std::string largestLine;
  } cases[] = {
      // Sorted: z z z, c049 ... c000, a a a; a stretch ends among the c lines.
      // The largest groups tie: a's first copy comes first.
      {"largest groups tied in different stretches",
       Repeated("a", 3) + Numbered("c", 50) + Repeated("z", 3), GroupFilter::All, false,
       "3\tz\n" + CountedOnce("c", 50) + "3\ta\n", 52, 3, 0, "a"},
      {"only the repeated, brought together from every stretch",
       Repeated("a", 3) + Numbered("c", 50) + Repeated("z", 3), GroupFilter::Repeated, false,
       "3\tz\n3\ta\n", 52, 3, 0, "a"},
      {"only the unique", Repeated("a", 3) + Numbered("c", 50, true) + Repeated("z", 3),
       GroupFilter::Unique, false, CountedOnce("c", 50), 52, 3, 0, "a"},
      // A run across every place where a stretch would end: it stays whole.
      {"one run longer than the stretches",
       Numbered("b", 20) + Repeated("m", 1000) + Numbered("n", 20), GroupFilter::All, false,
       CountedOnce("n", 20) + "1000\tm\n" + CountedOnce("b", 20), 41, 1000, 0, "m"},
      // Empty lines sort last: dropped in the last stretch.
      {"empty lines dropped", Repeated("", 5) + Numbered("c", 40) + Repeated("", 2),
       GroupFilter::All, true, CountedOnce("c", 40), 40, 1, 7, "c000"},
      {"every line equal", Repeated("q", 300), GroupFilter::All, false, "300\tq\n", 1, 300, 0, "q"},
  };
  for (const Case& c : cases) {
    for (unsigned threads : {1u, 2u, 3u, 5u}) {
      SCOPED_TRACE(c.name + ", threads " + std::to_string(threads));
      testing::MemoryFileSystem files;
      files.files["in"] = c.input;
      DedupOptions options{.progress = [](auto, auto) {},
                           .files = &files,
                           .outputPath = "out",
                           .lineEnds = LineEndRule::Lf};
      options.engine.threads = threads;
      options.engine.parallelBytes = 1;
      options.choices.counts = true;
      options.choices.filter = c.filter;
      options.choices.matching.skipEmpty = c.skipEmpty;
      options.choices.stats = true;
      const DedupOutcome outcome = RunDedup("in", Answer(1), Answer(0), options);
      ASSERT_EQ(outcome.status, DedupOutcome::Status::Done);
      EXPECT_EQ(files.files["out"], c.output);
      EXPECT_EQ(outcome.stats.distinct, c.distinct);
      EXPECT_EQ(outcome.stats.largestGroup, c.largestGroup);
      EXPECT_EQ(outcome.stats.largestLine, c.largestLine);
      EXPECT_EQ(outcome.stats.emptyDropped, c.emptyDropped);
    }
  }
}

// The counted lines are formatted on several threads in the content's form and
// encoded on their way out: UTF-16 in either order, CR LF or LF ends.
TEST(SortedGroups, CountsOnSeveralThreadsInTheListsEncodingAndEnds) {
  using testing::Be;
  using testing::Le;
  struct Case {
    std::string name, input;
    LineEndRule rule;
    std::string output;
  } cases[] = {
      {"UTF-16 LE, CR LF", Le(u"b\r\n甲\r\nb\r\na\r\n甲\r\n甲"), LineEndRule::CrLf,
       Le(u"3\t甲\r\n2\tb\r\n1\ta\r\n")},
      {"UTF-16 BE, LF", Be(u"b\n甲\nb\na\n甲\n甲"), LineEndRule::Lf, Be(u"3\t甲\n2\tb\n1\ta\n")},
      {"bytes, CR LF", "b\r\nzz\r\nb\r\n\r\nzz\r\nb", LineEndRule::CrLf,
       "2\tzz\r\n3\tb\r\n1\t\r\n"},
  };
  for (const Case& c : cases) {
    for (unsigned threads : {1u, 2u, 3u}) {
      SCOPED_TRACE(c.name + ", threads " + std::to_string(threads));
      testing::MemoryFileSystem files;
      files.files["in"] = c.input;
      DedupOptions options{
          .progress = [](auto, auto) {}, .files = &files, .outputPath = "out", .lineEnds = c.rule};
      options.engine.threads = threads;
      options.engine.parallelBytes = 1;
      options.choices.counts = true;
      const DedupOutcome outcome = RunDedup("in", Answer(1), Answer(0), options);
      ASSERT_EQ(outcome.status, DedupOutcome::Status::Done);
      EXPECT_EQ(files.files["out"], c.output);
    }
  }
}

// The meter is told of the lines written every 65536 lines and at the end,
// however the threads share them.
TEST(SortedGroups, MeterToldOfTheWrittenLinesInEvenSteps) {
  std::string input;
  for (int i = 0; i < 200000; ++i) input += std::to_string(1000000 + i) + "\n";
  for (unsigned threads : {1u, 3u}) {
    SCOPED_TRACE("threads " + std::to_string(threads));
    testing::MemoryFileSystem files;
    files.files["in"] = input;
    std::vector<uint64_t> told;
    DedupOptions options{.progress = [](auto, auto) {},
                         .files = &files,
                         .outputPath = "out",
                         .lineEnds = LineEndRule::Lf};
    options.meter = [&](const DedupProgress& p) {
      if (p.phase == DedupProgress::Phase::Writing) {
        EXPECT_EQ(p.total, 200000u);
        told.push_back(p.done);
      }
    };
    options.engine.threads = threads;
    options.engine.parallelBytes = 1;
    options.choices.counts = true;
    const DedupOutcome outcome = RunDedup("in", Answer(1), Answer(0), options);
    ASSERT_EQ(outcome.status, DedupOutcome::Status::Done);
    EXPECT_EQ(told, (std::vector<uint64_t>{65536, 131072, 196608, 200000}));
    EXPECT_EQ(files.files["out"].size(), input.size() + 2 * 200000);
  }
}

// A list large enough that its page faults are taken ahead of the read, from
// a file that tells its size and from standard input, whose memory grows
// while it is read: every line read whole, counted as the sort groups them.
TEST(SortedGroups, LargeListsReadWholeWhileTheirFaultsAreTakenAhead) {
  std::string input, expected;
  constexpr int kLines = 1 << 20;
  for (int i = 0; i < kLines; ++i)
    input += "a listed line " + std::to_string(10000000 + i % (kLines / 2)) + "\n";
  for (int i = kLines / 2; i-- > 0;)
    expected += "2\ta listed line " + std::to_string(10000000 + i) + "\n";
  ASSERT_GT(input.size(), size_t{16} << 20);
  for (const bool standard : {false, true}) {
    SCOPED_TRACE(standard ? "standard input" : "a file");
    testing::MemoryFileSystem files;
    if (standard) {
      files.standardInput = input;
    } else {
      files.files["in"] = input;
    }
    DedupOptions options{.progress = [](auto, auto) {},
                         .files = &files,
                         .outputPath = "out",
                         .lineEnds = LineEndRule::Lf};
    options.engine.threads = 2;
    options.standardStreams = standard;
    options.choices.counts = true;
    const DedupOutcome outcome =
        RunDedup(standard ? kStandardStream : "in", Answer(1), Answer(0), options);
    ASSERT_EQ(outcome.status, DedupOutcome::Status::Done);
    EXPECT_TRUE(files.files["out"] == expected) << "the output differs from the expected";
  }
}

}  // namespace
}  // namespace chenglan
