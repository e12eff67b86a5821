// Runs with choices: which copy of each group of equal lines is written, in
// which order, with counts and filters, what is reported as removed, over every
// input kind. Expected bytes are spelled out.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "memory_file_system.h"
#include "messages.h"
#include "run_dedup.h"
#include "run_log.h"

namespace chenglan {
namespace {

using namespace std::string_literals;
namespace msg = messages;

using testing::Answer;
using testing::ProgressRecorder;

// Test shorthand for the run's choices. The fields are positional, so a brace list like {O::First,
// F::All, true, true} sets order, filter, counts and ignoreCase in that order. Any field left out
// keeps sorted order, all groups, and every flag off.
struct Choice {
  OutputOrder order = OutputOrder::Sorted;
  GroupFilter filter = GroupFilter::All;
  bool counts = false;
  bool ignoreCase = false;
  bool trim = false;
  bool skipEmpty = false;
};

// Copies a Choice into DedupChoices, putting the three matching flags under choices.matching. It
// sets removedPath to "removed" on every run, so the removed lines can be read back from the
// in-memory files.
DedupChoices From(const Choice& c) {
  DedupChoices choices;
  choices.order = c.order;
  choices.filter = c.filter;
  choices.counts = c.counts;
  choices.matching.ignoreCase = c.ignoreCase;
  choices.matching.trim = c.trim;
  choices.matching.skipEmpty = c.skipEmpty;
  choices.removedPath = "removed";
  return choices;
}

// One run over "in" into "out", removed lines into "removed".
struct Ran {
  DedupOutcome outcome;
  std::string output, removed;
  std::vector<std::string> log;
};
// Each call builds a fresh in-memory file system holding only "in", so no case sees another's
// "out" or "removed". Reading them back with operator[] gives an empty string where nothing was
// written. The default rule is CR LF, the line end that kLetters uses.
Ran RunOn(const std::string& input, const DedupChoices& choices,
          LineEndRule rule = LineEndRule::CrLf) {
  testing::MemoryFileSystem files;
  files.files["in"] = input;
  ProgressRecorder log;
  DedupOptions options{
      .progress = log.Sink(), .files = &files, .outputPath = "out", .lineEnds = rule};
  options.choices = choices;
  Ran ran;
  // RunDedup reads "in", writes the kept lines to options.outputPath and the removed lines to
  // choices.removedPath, and its outcome carries the counts checked below.
  ran.outcome = RunDedup("in", Answer(1), Answer(0), options);
  ran.output = files.files["out"];
  ran.removed = files.files["removed"];
  ran.log = log.Messages();
  return ran;
}

using O = OutputOrder;
using F = GroupFilter;

// b a B b c a b: groups b (3 copies, at 0 3 6), a (2, at 1 5), B (1, at 2), c (1, at 4).
const std::string kLetters = "b\r\na\r\nB\r\nb\r\nc\r\na\r\nb";

// Over kLetters the removed bytes read b a b in the first four orders. Under first the copies at
// 3, 5 and 6 go; under last those at 0, 1 and 3 go; both read b a b in input order. Sorted is
// descending bytes, so c (0x63) comes before b, a and B (0x42). Count puts b (3 copies) and a (2)
// ahead of the tied c and B.
TEST(Groups, OrdersFiltersCountsAndRemovedLines) {
  struct Case {
    std::string name;
    std::string input;
    // With trim, " a" and "a " match, and the first copy is written untrimmed with a count of 2.
    // With skipEmpty, lines empty after trimming, such as " \t", form no group yet still appear
    // among the removed. skipEmpty alone drops only truly empty lines and keeps " ".
    Choice choice;
    // Exact bytes. Every written and removed line carries CR LF, even kLetters' final b, which had
    // none in the input. With Repeated or Unique, every line of a dropped group is removed, in
    // input order.
    std::string output, removed;
  } cases[] = {
      {"first", kLetters, {O::First}, "b\r\na\r\nB\r\nc\r\n", "b\r\na\r\nb\r\n"},
      {"last: in the order of the last copies",
       kLetters,
       {O::Last},
       "B\r\nc\r\na\r\nb\r\n",
       "b\r\na\r\nb\r\n"},
      {"sorted: descending bytes",
       kLetters,
       {O::Sorted},
       "c\r\nb\r\na\r\nB\r\n",
       "b\r\na\r\nb\r\n"},
      {"count: most copies first, ties descending",
       kLetters,
       {O::Count},
       "b\r\na\r\nc\r\nB\r\n",
       "b\r\na\r\nb\r\n"},
      {"first, repeated",
       kLetters,
       {O::First, F::Repeated},
       "b\r\na\r\n",
       "B\r\nb\r\nc\r\na\r\nb\r\n"},
      {"last, repeated",
       kLetters,
       {O::Last, F::Repeated},
       "a\r\nb\r\n",
       "b\r\na\r\nB\r\nb\r\nc\r\n"},
      {"sorted, unique",
       kLetters,
       {O::Sorted, F::Unique},
       "c\r\nB\r\n",
       "b\r\na\r\nb\r\na\r\nb\r\n"},
      {"first, counts",
       kLetters,
       {O::First, F::All, true},
       "3\tb\r\n2\ta\r\n1\tB\r\n1\tc\r\n",
       "b\r\na\r\nb\r\n"},
      {"count, counts, unique",
       kLetters,
       {O::Count, F::Unique, true},
       "1\tc\r\n1\tB\r\n",
       "b\r\na\r\nb\r\na\r\nb\r\n"},
      // Ab, AB and ab are one group under ignoreCase: its first copy is
      // written, in last order its last, and sorted orders by the written copy.
      {"ignore case, first",
       "Ab\r\nx\r\nAB\r\nab",
       {O::First, F::All, false, true},
       "Ab\r\nx\r\n",
       "AB\r\nab\r\n"},
      {"ignore case, last",
       "Ab\r\nx\r\nAB\r\nab",
       {O::Last, F::All, false, true},
       "x\r\nab\r\n",
       "Ab\r\nAB\r\n"},
      {"ignore case, sorted",
       "Ab\r\nx\r\nAB\r\nab",
       {O::Sorted, F::All, true, true},
       "1\tx\r\n3\tAb\r\n",
       "AB\r\nab\r\n"},
      {"trim and skip empty",
       " a\r\n\r\na \r\n \t\r\nb\r\n",
       {O::First, F::All, true, false, true, true},
       "2\t a\r\n1\tb\r\n",
       "\r\na \r\n \t\r\n"},
      {"skip empty alone keeps blank lines",
       "a\r\n\r\n \r\n\r\n",
       {O::First, F::All, false, false, false, true},
       "a\r\n \r\n",
       "\r\n\r\n"},
      {"empty lines are a group without skip",
       "\r\na\r\n\r\n",
       {O::First, F::All, true},
       "2\t\r\n1\ta\r\n",
       "\r\n"},
      {"empty list: one empty line", "", {O::First, F::All, true}, "1\t\r\n", ""},
      {"NUL cuts the line written and removed",
       "ab\0x\r\nab\0y\r\nc"s,
       {O::Last},
       "ab\r\nc\r\n",
       "ab\r\n"},
      {"long lines alike in their first bytes",
       std::string(40, 'k') + "1\r\n" + std::string(40, 'k') + "2\r\n" + std::string(40, 'k') + "1",
       {O::Sorted, F::All, true},
       "1\t" + std::string(40, 'k') + "2\r\n2\t" + std::string(40, 'k') + "1\r\n",
       std::string(40, 'k') + "1\r\n"},
  };
  // Each case runs in its own file system, and SCOPED_TRACE names the case when a check fails.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Ran ran = RunOn(c.input, From(c.choice));
    // ASSERT ends the case on failure and prints the run's error text, so the byte checks never
    // judge a failed run.
    ASSERT_EQ(ran.outcome.status, DedupOutcome::Status::Done) << ran.outcome.error;
    EXPECT_EQ(ran.output, c.output);
    EXPECT_EQ(ran.removed, c.removed);
    // Lines read, less the lines written: every removed line, and only those.
    EXPECT_EQ(ran.outcome.duplicates, ran.outcome.lines - ran.outcome.stats.written);
    // The removed counter must agree with duplicates, which also count lines dropped as empty. In
    // the trim case 5 lines are read and 2 written; of the 3 removed, "" and " \t" are dropped and
    // "a " is a copy.
    EXPECT_EQ(ran.outcome.stats.removed, ran.outcome.duplicates);
  }
}

// Thousands of groups, more than the first table holds and numbers of many
// bytes, against the plainest way of finding them: a map.
TEST(Groups, ManyGroupsInEveryOrderAsAMapGivesThem) {
  std::string input;
  std::vector<std::string> lines;
  // 30000 lines, each also appended to the input with an LF end.
  for (int i = 0; i < 30000; ++i) {
    // Values repeat up to five times; alike in their first bytes.
    lines.push_back("value-" + std::to_string(i * 7919 % 9973 % (1000 + i % 5 * 2000)));
    input += lines.back() + "\n";
  }
  // Per distinct line: the index of its first and last copy and how many copies there are, the
  // facts the four orders are ruled by.
  struct Seen {
    size_t first = 0, last = 0, copies = 0;
  };
  std::map<std::string, Seen> seen;
  for (size_t i = 0; i < lines.size(); ++i) {
    Seen& s = seen[lines[i]];
    // The post-increment tests the count before adding, so first is set only on a line's first
    // copy, while last follows every copy.
    if (s.copies++ == 0) s.first = i;
    s.last = i;
  }
  for (OutputOrder order : {O::First, O::Last, O::Sorted, O::Count}) {
    SCOPED_TRACE(static_cast<int>(order));
    std::vector<std::pair<std::string, Seen>> groups(seen.begin(), seen.end());
    // Mirrors the orders the first test shows. First and last compare copy indexes ascending.
    // Count compares copies descending and falls through to the tie-break. Sorted uses the
    // tie-break alone: descending bytes of the line. Map keys are distinct, so the order is total
    // and std::sort's instability cannot change the expected text.
    auto by = [order](const auto& a, const auto& b) {
      switch (order) {
        case O::First:
          return a.second.first < b.second.first;
        case O::Last:
          return a.second.last < b.second.last;
        case O::Count:
          if (a.second.copies != b.second.copies) return a.second.copies > b.second.copies;
          [[fallthrough]];
        case O::Sorted:
          break;
      }
      return a.first > b.first;
    };
    std::sort(groups.begin(), groups.end(), by);
    std::string expected;
    // Each group becomes count, tab, line and LF, matching counts being turned on in the run
    // below.
    for (const auto& [line, s] : groups) expected += std::to_string(s.copies) + "\t" + line + "\n";
    // LF rule, because the input's lines end in LF alone; under the default CR LF the whole input
    // would be a single line.
    const Ran ran = RunOn(input, From({order, F::All, true}), LineEndRule::Lf);
    ASSERT_EQ(ran.outcome.status, DedupOutcome::Status::Done);
    EXPECT_EQ(ran.output, expected);
    // distinct counts groups, which must equal the map's size in every order.
    EXPECT_EQ(ran.outcome.stats.distinct, seen.size());
  }
}

TEST(Groups, ProgressLinesAndStats) {
  const Ran ran = RunOn(kLetters, From({O::First}));
  // Six progress messages in this order; the third carries the number of lines to remove, 3 here.
  const std::vector<std::string> expected = {"目录in",   "排序完毕",   ",共要删除3个成员",
                                             "删除完毕", "文件路径in", "去除完毕"};
  EXPECT_EQ(ran.log, expected);
  const DedupStats& s = ran.outcome.stats;
  // kLetters gives 7 lines read, 4 groups written, 3 copies removed and none dropped as empty. The
  // largest group is b, with 3 copies.
  EXPECT_EQ(ran.outcome.lines, 7u);
  EXPECT_EQ(ran.outcome.duplicates, 3u);
  EXPECT_EQ(s.read, 7u);
  EXPECT_EQ(s.distinct, 4u);
  EXPECT_EQ(s.written, 4u);
  EXPECT_EQ(s.removed, 3u);
  EXPECT_EQ(s.emptyDropped, 0u);
  EXPECT_EQ(s.largestGroup, 3u);
  EXPECT_EQ(s.largestLine, "b");
  // The largest group's first copy, where the last is written.
  DedupChoices lastChoices = From({O::Last, F::All, false, true});
  lastChoices.stats = true;
  // Under ignoreCase, Ab, ab and AB form one group of 3, y a group of 2 and x a group of 1. Last
  // order writes x, then AB (last copy at 3), then y.
  const Ran last = RunOn("x\r\nAb\r\nab\r\nAB\r\ny\r\ny", lastChoices);
  EXPECT_EQ(last.output, "x\r\nAB\r\ny\r\n");
  EXPECT_EQ(last.outcome.stats.largestGroup, 3u);
  EXPECT_EQ(last.outcome.stats.largestLine, "Ab");

  // Three lines are empty after trimming ("" twice and " "), and x appears twice.
  const Ran dropped =
      RunOn("\r\nx\r\n \r\nx\r\n\r\n", From({O::First, F::All, false, false, true, true}));
  EXPECT_EQ(dropped.output, "x\r\n");
  EXPECT_EQ(dropped.outcome.stats.emptyDropped, 3u);
  EXPECT_EQ(dropped.outcome.stats.distinct, 1u);
  // Duplicates count the 3 dropped empty lines plus x's second copy, 4 in all, and the third
  // progress message reports the same 4.
  EXPECT_EQ(dropped.outcome.duplicates, 4u);
  EXPECT_EQ(dropped.log[2], ",共要删除4个成员");
}

// Inputs are read in the listed order and joined into one list, so a group can span files and
// standard input.
TEST(Groups, EveryInputKind) {
  struct Case {
    std::string name;
    std::vector<std::string> inputs;  // "-" is standard input
    std::string standardInput;
    Choice choice;
    // With Auto, a UTF-16 mark picks the encoding. The output and removed file then start with
    // that mark, and the counts and tabs are written in UTF-16 as well. Joining the LE and BE
    // lists writes LE, the first list's, and finds b three times across both. When Utf16Le is
    // named for a list without a mark, no mark is written.
    ListEncoding encoding;
    // In the first case the joined lines are x, Y, y, z, x; Y and y are one group, so y and the
    // second x are removed. In the second, b's unended x and standard input's unended Y still end
    // as lines of their own.
    std::string output, removed;
  } cases[] = {
      {"two files and standard input, in their order",
       {"a", "-", "b"},
       "y\r\nz",
       {O::First, F::All, false, true},
       ListEncoding::Auto,
       "x\r\nY\r\nz\r\n",
       "y\r\nx\r\n"},
      {"last across inputs, a last line without its end",
       {"a", "b", "-"},
       "Y",
       {O::Last, F::All, true, true},
       ListEncoding::Auto,
       "2\tx\r\n2\tY\r\n",
       "x\r\nY\r\n"},
      {"UTF-16 LE behind its mark: counts in UTF-16",
       {"le"},
       "",
       {O::First, F::All, true},
       ListEncoding::Auto,
       "\xFF\xFE"
       "2\0\t\0b\0\r\0\n\0"
       "1\0\t\0a\0\r\0\n\0"s,
       "\xFF\xFE"
       "b\0\r\0\n\0"s},
      {"UTF-16 BE on standard input",
       {"-"},
       "\xFE\xFF\0b\0\r\0\n\0a\0\r\0\n\0b"s,
       {O::Sorted, F::Repeated, true},
       ListEncoding::Auto,
       "\xFE\xFF\0"
       "2\0\t\0b\0\r\0\n"s,
       "\xFE\xFF\0a\0\r\0\n\0b\0\r\0\n"s},
      {"UTF-16 of both orders joined, sorted by code units",
       {"le", "be"},
       "",
       {O::Sorted, F::All, true},
       ListEncoding::Auto,
       "\xFF\xFE"
       "3\0\t\0b\0\r\0\n\0"
       "1\0\t\0a\0\r\0\n\0"s,
       "\xFF\xFE"
       "b\0\r\0\n\0b\0\r\0\n\0"s},
      {"a list without a mark named UTF-16 LE",
       {"bare16"},
       "",
       {O::First, F::All, false, true},
       ListEncoding::Utf16Le,
       "B\0\r\0\n\0"s,
       "b\0\r\0\n\0"s},
      {"full-width and case folded in UTF-16",
       {"wide"},
       "",
       {O::First, F::All, true, true},
       ListEncoding::Auto,
       "\xFF\xFE"
       "2\0\t\0!\xFF\r\0\n\0"s,
       "\xFF\xFE"
       "a\0\r\0\n\0"s},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::MemoryFileSystem files;
    // Every case sees the same files. "out" starts as "earlier", so a match shows the output was
    // replaced rather than appended to.
    files.files = {{"a", "x\r\nY\r\n"},
                   {"b", "x"},
                   {"le",
                    "\xFF\xFE"
                    "b\0\r\0\n\0a\0\r\0\n\0b\0"s},
                   {"be", "\xFE\xFF\0b"s},
                   {"bare16", "B\0\r\0\n\0b\0"s},
                   // U+FF21 (full-width A), then a
                   {"wide", "\xFF\xFE!\xFF\r\0\n\0a\0"s},
                   {"out", "earlier"}};
    files.standardInput = c.standardInput;
    DedupChoices choices = From(c.choice);
    // Width folding is on only for the full-width case, where U+FF21 and a then match under
    // ignoreCase.
    choices.matching.foldWidth = c.name.starts_with("full-width");
    choices.matching.encoding = c.encoding;
    // standardStreams lets "-" among the inputs read files.standardInput.
    DedupOptions options{.progress = [](auto, auto) {},
                         .files = &files,
                         .outputPath = "out",
                         .standardStreams = true};
    options.choices = choices;
    const DedupOutcome outcome = RunDedupUnion(c.inputs, Answer(1), Answer(0), options);
    ASSERT_EQ(outcome.status, DedupOutcome::Status::Done) << outcome.error;
    EXPECT_EQ(files.files["out"], c.output);
    EXPECT_EQ(files.files["removed"], c.removed);
  }
}

// Standard input cannot be read twice: it is opened once, whatever the run needs.
TEST(Groups, StandardInputIsOpenedOnce) {
  testing::MemoryFileSystem memory;
  memory.standardInput = "b\nA\na\nb\n";
  // Wraps the memory file system, forwards every call, and counts the calls to OpenStandardInput.
  struct Counting : ForwardingFileSystem {
    using ForwardingFileSystem::ForwardingFileSystem;
    int opened = 0;
    std::unique_ptr<InputFile> OpenStandardInput(std::string& error) override {
      ++opened;
      return ForwardingFileSystem::OpenStandardInput(error);
    }
  } files(&memory);
  for (OutputOrder order : {O::First, O::Last, O::Sorted, O::Count}) {
    // Reset for each order, so every order is held to a single opening on its own.
    files.opened = 0;
    memory.standardOutput.clear();
    memory.standardInputRead = 0;  // the same input again
    // Output "-" goes to memory.standardOutput. Auto on this LF-only input writes LF.
    DedupOptions options{.progress = [](auto, auto) {},
                         .files = &files,
                         .outputPath = "-",
                         .lineEnds = LineEndRule::Auto,
                         .standardStreams = true};
    // counts and ignoreCase: A and a are one group, so the input b A a b has two groups of 2.
    options.choices = From({order, F::All, true, true});
    const DedupOutcome outcome = RunDedup("-", Answer(1), Answer(0), options);
    ASSERT_EQ(outcome.status, DedupOutcome::Status::Done) << outcome.error;
    EXPECT_EQ(files.opened, 1);
    // Last order keeps the final copies (a at 2, b at 3) and removes b and A. The other orders
    // keep b and A and remove a and b.
    EXPECT_EQ(memory.files["removed"], order == O::Last ? "b\nA\n" : "a\nb\n");
  }
  // Standard output is cleared each round, so this is the Count run's output alone; both groups
  // tie at 2 copies.
  EXPECT_EQ(memory.standardOutput, "2\tb\n2\tA\n");  // count: ties in descending order
}

// "a" holds bytes and "le" is UTF-16 behind its mark; joining them must fail on le.
TEST(Groups, AUtf16ListAmongListsOfBytesFailsBeforeAnythingIsWritten) {
  testing::MemoryFileSystem files;
  files.files = {{"a", "x\r\n"},
                 {"le",
                  "\xFF\xFE"
                  "b\0"s},
                 {"out", "earlier"},
                 {"removed", "earlier removed"}};
  ProgressRecorder log;
  DedupOptions options{.progress = log.Sink(), .files = &files, .outputPath = "out"};
  options.choices = From({O::First});
  const DedupOutcome outcome = RunDedupUnion({"a", "le"}, Answer(1), Answer(0), options);
  EXPECT_EQ(outcome.status, DedupOutcome::Status::ReadFailed);
  // Both inputs are named in turn before the failure is reported on le, and no later step's
  // message follows.
  const std::vector<std::string> expected = {"目录a", "目录le", "读取失败le"};
  EXPECT_EQ(log.Messages(), expected);
  // Neither the output nor the removed file changes from its earlier contents.
  EXPECT_EQ(files.files["out"], "earlier");
  EXPECT_EQ(files.files["removed"], "earlier removed");
}

// Each input is folded in its own encoding: the UTF-8 list's letters, and
// in a GBK list never the second byte of a character (許 is D4 53, 'S'), nor
// where the code page is another and the list may be GBK; only bytes named
// fold every letter.
TEST(Groups, EachInputFoldedInItsOwnEncoding) {
  // In every row, the utf8 list's AB and ab fold together. The gbk lines D4 53 and D4 73 differ
  // only in their second byte; they fold to one line only when Bytes is named, as the third row's
  // missing D4 73 shows.
  const struct {
    bool ansiIsGbk;
    ListEncoding named;
    std::string output;
  } rows[] = {
      {true, ListEncoding::Auto, "\xE4\xB9\x97\r\nAB\r\n\xD4\x53\r\n\xD4\x73\r\n"},
      {false, ListEncoding::Auto, "\xE4\xB9\x97\r\nAB\r\n\xD4\x53\r\n\xD4\x73\r\n"},
      {false, ListEncoding::Bytes, "\xE4\xB9\x97\r\nAB\r\n\xD4\x53\r\n"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row.ansiIsGbk ? "ANSI is GBK" : "ANSI is not GBK") +
                 (row.named == ListEncoding::Bytes ? ", bytes named" : ""));
    testing::MemoryFileSystem files;
    files.files = {{"utf8", "\xE4\xB9\x97\r\nAB\r\nab\r\n"}, {"gbk", "\xD4\x53\r\n\xD4\x73\r\n"}};
    DedupOptions options{.progress = [](auto, auto) {}, .files = &files, .outputPath = "out"};
    options.choices = From({O::First, F::All, false, true});
    options.choices.matching.encoding = row.named;
    // The hook answers as the row says, so the row sets the code-page case whatever machine runs
    // the test.
    options.ansiIsGbk = [gbk = row.ansiIsGbk] { return gbk; };
    const DedupOutcome outcome = RunDedupUnion({"utf8", "gbk"}, Answer(1), Answer(0), options);
    ASSERT_EQ(outcome.status, DedupOutcome::Status::Done) << outcome.error;
    EXPECT_EQ(files.files["out"], row.output);
  }
}

// The first answer returns 0 and the second 7, so neither mode is checked. Each is asked exactly
// once. The run still ends Done with its final progress message, and out is written empty even
// with counts on.
TEST(Groups, NeitherModeCheckedLeavesTheOutputEmpty) {
  testing::MemoryFileSystem files;
  files.files["in"] = kLetters;
  ProgressRecorder log;
  DedupOptions options{.progress = log.Sink(), .files = &files, .outputPath = "out"};
  options.choices = From({O::First, F::All, true});
  int asked1 = 0, asked2 = 0;
  const DedupOutcome outcome = RunDedup(
      "in", [&] { return ++asked1, 0; }, [&] { return ++asked2, 7; }, options);
  EXPECT_EQ(outcome.status, DedupOutcome::Status::Done);
  EXPECT_EQ(files.files["out"], "");
  EXPECT_EQ(asked1, 1);
  EXPECT_EQ(asked2, 1);
  EXPECT_EQ(log.Messages().back(), "去除完毕");
}

TEST(Groups, MeterPhases) {
  testing::MemoryFileSystem files;
  files.files["in"] = kLetters;
  std::vector<DedupProgress::Phase> phases;
  DedupOptions options{.progress = [](auto, auto) {}, .files = &files, .outputPath = "out"};
  options.meter = [&](const DedupProgress& p) {
    // A phase is recorded only when it differs from the last one, so repeated reports collapse and
    // the list holds the phases in the order first seen.
    if (phases.empty() || phases.back() != p.phase) phases.push_back(p.phase);
  };
  options.choices = From({O::Last});
  RunDedup("in", Answer(1), Answer(0), options);
  using P = DedupProgress::Phase;
  const std::vector<P> expected = {P::Reading, P::Sorting, P::Writing, P::Done};
  EXPECT_EQ(phases, expected);
}

}  // namespace
}  // namespace chenglan
