// Runs with choices past memory: lines dealt into pieces on scratch space by
// their keys, each piece grouped alone, the runs merged. Under budgets of a
// few bytes every input kind must give the bytes the run in memory gives.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "choppy_file_system.h"
#include "memory_file_system.h"
#include "run_dedup.h"
#include "run_log.h"

namespace chenglan {
namespace {

using namespace std::string_literals;
using testing::Answer;
using testing::ProgressRecorder;

struct Input {
  std::string name;
  std::vector<std::string> lists;  // "-" first: standard input
  std::string standardInput;
  LineEndRule rule;
};

// Lines of many groups; the first ends with CR LF, most others with LF. More
// than the first bytes read at once to tell the list's encoding, so that the
// lines after them are cut where blocks end.
std::string Many() {
  std::string list;
  for (int i = 0; i < 12000; ++i) {
    list += "k" + std::to_string(i * 37 % 211) + (i == 0 || i % 7 == 3 ? "\r\n" : "\n");
  }
  return list;
}

// Lone CRs and LFs inside lines, wherever a block may end.
std::string CrLfLines() {
  std::string list;
  for (int i = 0; i < 4000; ++i)
    list += "a\rb\r\nA\rB\r\nc\nd" + std::to_string(i % 9) + "\r\n\r\n";
  return list + "z\r";
}

const Input kInputs[] = {
    {"a file of many groups", {"many"}, "", LineEndRule::Auto},
    {"CR LF lines with lone CRs and LFs", {"crlf"}, "", LineEndRule::CrLf},
    {"a union with standard input", {"crlf", "-", "many"}, "B\r\nb\r\nlast", LineEndRule::Auto},
    {"standard input alone", {"-"}, "x\ny\nX\n\nY\nx", LineEndRule::Lf},
    {"UTF-16 LE and BE joined", {"le", "be"}, "", LineEndRule::Auto},
    {"a line longer than the budget", {"long"}, "", LineEndRule::Auto},
    {"an empty list", {"empty"}, "", LineEndRule::Auto},
    {"marks alone", {"mark8", "mark16"}, "", LineEndRule::CrLf},
    {"the largest group late in its piece", {"late"}, "", LineEndRule::Auto},
};

// Many lines of one copy, then the largest group: never the first of its piece.
std::string Late() {
  std::string list;
  for (int i = 0; i < 2000; ++i) list += "d" + std::to_string(i) + "\n";
  for (int i = 0; i < 9; ++i) list += i % 2 ? "Big\n" : "big\n";
  return list;
}

struct Ran {
  DedupOutcome outcome;
  std::string output, removed;
  std::vector<std::string> log;
  int scratchFiles = 0;
};

std::map<std::string, std::string> Files() {
  return {{"many", Many()},
          {"crlf", CrLfLines()},
          {"mark8", "\xEF\xBB\xBF"},
          {"mark16", "\xFE\xFF"},
          {"le",
           "\xFF\xFE"
           "B\0\r\0\n\0b\0\n\0\x00\x4E\r\0\n\0"s},
          {"be", "\xFE\xFF\0b\0\n\x4E\x00\0\n\0b"s},
          {"long", "s\n" + std::string(5000, 'L') + "\ns\n" + std::string(5000, 'L')},
          {"empty", ""},
          {"late", Late()},
          {"out", "earlier"}};
}

// The bytes of an input's lists.
uint64_t BytesOf(const Input& in) {
  const auto files = Files();
  uint64_t bytes = 0;
  for (const std::string& list : in.lists) {
    bytes += list == "-" ? in.standardInput.size() : files.at(list).size();
  }
  return bytes;
}

// Files beside the usual ones, and the run's options changed.
struct Beside {
  std::map<std::string, std::string> files;
  std::function<void(DedupOptions&)> options;
};

Ran RunWith(const Input& in, const DedupChoices& choices, uint64_t budget, size_t readsOf,
            const Beside& beside = {}) {
  testing::MemoryFileSystem memory;
  memory.files = Files();
  memory.files.insert(beside.files.begin(), beside.files.end());
  memory.standardInput = in.standardInput;
  testing::ChoppyFileSystem files(memory, readsOf);
  ProgressRecorder log;
  DedupOptions options{.progress = log.Sink(),
                       .files = &files,
                       .outputPath = "out",
                       .lineEnds = in.rule,
                       .standardStreams = true,
                       .memoryBudget = budget,
                       .tempFolder = "scratch"};
  options.choices = choices;
  options.engine.threads = 1;
  if (beside.options) beside.options(options);
  Ran ran;
  ran.outcome = in.lists.size() == 1 ? RunDedup(in.lists[0], Answer(1), Answer(0), options)
                                     : RunDedupUnion(in.lists, Answer(1), Answer(0), options);
  ran.output = memory.files["out"];
  ran.removed = memory.files["removed"];
  ran.log = log.Messages();
  ran.scratchFiles = files.scratchFiles;
  return ran;
}

// The output, the removed lines, the progress lines and the stats of the run
// in memory.
// Long texts alike, or where they part: a diff of texts this long would take
// longer than the run.
::testing::AssertionResult Alike(const std::string& a, const std::string& b) {
  if (a == b) return ::testing::AssertionSuccess();
  const size_t at = static_cast<size_t>(
      std::mismatch(a.begin(), a.begin() + std::min(a.size(), b.size()), b.begin()).first -
      a.begin());
  const size_t from = at < 40 ? 0 : at - 40;
  return ::testing::AssertionFailure()
         << "sizes " << a.size() << " and " << b.size() << ", parting at byte " << at << ": \""
         << a.substr(from, 80) << "\" against \"" << b.substr(from, 80) << "\"";
}

void ExpectAsInMemory(const Ran& pieces, const Ran& memory) {
  EXPECT_TRUE(Alike(pieces.output, memory.output));
  EXPECT_TRUE(Alike(pieces.removed, memory.removed));
  EXPECT_EQ(pieces.log, memory.log);
  EXPECT_EQ(pieces.outcome.duplicates, memory.outcome.duplicates);
  const DedupStats& a = pieces.outcome.stats;
  const DedupStats& b = memory.outcome.stats;
  EXPECT_EQ(a.read, b.read);
  EXPECT_EQ(a.distinct, b.distinct);
  EXPECT_EQ(a.written, b.written);
  EXPECT_EQ(a.emptyDropped, b.emptyDropped);
  EXPECT_EQ(a.largestGroup, b.largestGroup);
  EXPECT_EQ(a.largestLine, b.largestLine);
  EXPECT_EQ(a.lists, b.lists);
}

TEST(GroupsPastMemory, EveryInputKindAsInMemory) {
  for (const Input& in : kInputs) {
    for (OutputOrder order :
         {OutputOrder::Sorted, OutputOrder::First, OutputOrder::Last, OutputOrder::Count}) {
      for (GroupFilter filter : {GroupFilter::All, GroupFilter::Repeated, GroupFilter::Unique}) {
        DedupChoices choices;
        choices.order = order;
        choices.filter = filter;
        choices.counts = filter != GroupFilter::Unique;
        choices.matching.ignoreCase = order != OutputOrder::Sorted;
        choices.matching.skipEmpty = order == OutputOrder::Last;
        choices.removedPath = "removed";
        choices.stats = true;
        const Ran memory = RunWith(in, choices, 0, 0);
        ASSERT_EQ(memory.outcome.status, DedupOutcome::Status::Done) << memory.outcome.error;
        EXPECT_EQ(memory.scratchFiles, 0);
        for (uint64_t budget : {8, 64, 700, 4000}) {
          for (size_t readsOf : {0, 3}) {
            SCOPED_TRACE(in.name + ", order " + std::to_string(static_cast<int>(order)) +
                         ", filter " + std::to_string(static_cast<int>(filter)) + ", budget " +
                         std::to_string(budget) + ", reads of " + std::to_string(readsOf));
            const Ran pieces = RunWith(in, choices, budget, readsOf);
            ASSERT_EQ(pieces.outcome.status, DedupOutcome::Status::Done) << pieces.outcome.error;
            // Exact keys stay in memory when their sort fits: a few small
            // inputs' do under the larger budgets.
            if (order != OutputOrder::Sorted || budget < BytesOf(in)) {
              EXPECT_GT(pieces.scratchFiles, 0);
            }
            ExpectAsInMemory(pieces, memory);
          }
        }
      }
    }
  }
}

// What the grouping of a piece told: how many times its lines were dealt
// again, its groups, the most memory it held.
struct Grouped {
  unsigned depth = 0;
  uint64_t groups = 0, held = 0;
};

Beside Watched(std::vector<Grouped>& grouped, std::map<std::string, std::string> files,
               std::function<uint64_t(unsigned)> seed = {}) {
  Beside beside;
  beside.files = std::move(files);
  beside.options = [&grouped, seed](DedupOptions& options) {
    options.pieceGrouped = [&grouped](unsigned depth, uint64_t groups, uint64_t held) {
      grouped.push_back({depth, groups, held});
    };
    options.pieceSeed = seed;
  };
  return beside;
}

unsigned Deepest(const std::vector<Grouped>& grouped) {
  unsigned deepest = 0;
  for (const Grouped& g : grouped) deepest = std::max(deepest, g.depth);
  return deepest;
}

// No piece of more than one key held more than its share of the budget.
void ExpectWithinShares(const std::vector<Grouped>& grouped, uint64_t budget) {
  for (const Grouped& g : grouped) {
    if (g.groups > 1) {
      EXPECT_LE(g.held, budget / 2) << g.groups << " groups at depth " << g.depth;
    }
  }
}

// A run in pieces that must give what the run in memory gave: what its
// pieces' groupings told.
std::vector<Grouped> RunAsInMemory(const Input& in, const DedupChoices& choices, uint64_t budget,
                                   size_t readsOf, const std::map<std::string, std::string>& files,
                                   const Ran& memory, std::function<uint64_t(unsigned)> seed = {}) {
  std::vector<Grouped> grouped;
  const Ran pieces = RunWith(in, choices, budget, readsOf, Watched(grouped, files, seed));
  EXPECT_EQ(pieces.outcome.status, DedupOutcome::Status::Done) << pieces.outcome.error;
  ExpectAsInMemory(pieces, memory);
  return grouped;
}

// Lines of `keys` distinct keys, most of them more than once, some in
// capitals or between blanks, a few empty.
std::string Keys(int lines, int keys) {
  std::string list;
  for (int i = 0; i < lines; ++i) {
    std::string line = (i % 5 == 1 ? "W" : "w") + std::to_string(i * 7919LL % keys);
    if (i % 11 == 4) line = " " + line + "\t";
    if (i % 97 == 13) line.clear();
    list += line + (i % 13 == 6 ? "\r\n" : "\n");
  }
  return list;
}

DedupChoices Choosing(OutputOrder order, GroupFilter filter, LineMatching matching,
                      std::vector<OtherList> lists = {}) {
  DedupChoices choices;
  choices.order = order;
  choices.filter = filter;
  choices.counts = true;
  choices.matching = matching;
  choices.lists = std::move(lists);
  choices.removedPath = "removed";
  choices.stats = true;
  return choices;
}

struct ChoiceCase {
  std::string name;
  DedupChoices choices;
};

const LineMatching kExact, kCase{.ignoreCase = true},
    kLoose{.ignoreCase = true, .trim = true, .skipEmpty = true};

std::vector<ChoiceCase> EveryOrderAndFilter() {
  return {
      {"first", Choosing(OutputOrder::First, GroupFilter::All, kExact)},
      {"last, repeated lines", Choosing(OutputOrder::Last, GroupFilter::Repeated, kExact)},
      {"sorted, case ignored", Choosing(OutputOrder::Sorted, GroupFilter::All, kCase)},
      {"by count, unique lines", Choosing(OutputOrder::Count, GroupFilter::Unique, kExact)},
      {"first, trimmed, empty lines skipped",
       Choosing(OutputOrder::First, GroupFilter::Repeated, kLoose)},
      {"last, case ignored, except a list",
       Choosing(OutputOrder::Last, GroupFilter::All, kCase, {{"other", false}})},
      {"by count, intersecting a list",
       Choosing(OutputOrder::Count, GroupFilter::All, kLoose, {{"other", true}})},
  };
}

// A piece whose groups would pass their share of the budget (half of it)
// keeps the keys it has, and the lines of new keys are dealt into sub-pieces
// under another seed, as many as the piece's beginning says the rest needs:
// no piece of more than one key holds more than its share, the keys dealt
// part at once, and the run gives what the run in memory gives. Standard
// input, whose size is not known, goes to as many pieces whatever its size.
TEST(GroupsPastMemory, PiecesWhoseKeysDoNotFitAreDealtAgain) {
  const std::map<std::string, std::string> files = {{"keys", Keys(60000, 40000)},
                                                    {"other", Keys(5000, 60000)}};
  const Input inputs[] = {{"standard input", {"-"}, files.at("keys"), LineEndRule::Auto},
                          {"a file", {"keys"}, "", LineEndRule::Lf}};
  const uint64_t budget = 128 << 10;
  for (const Input& in : inputs) {
    for (const ChoiceCase& c : EveryOrderAndFilter()) {
      SCOPED_TRACE(in.name + ", " + c.name);
      const Ran memory = RunWith(in, c.choices, 0, 0, {files, {}});
      ASSERT_EQ(memory.outcome.status, DedupOutcome::Status::Done) << memory.outcome.error;
      const auto grouped = RunAsInMemory(in, c.choices, budget, 0, files, memory);
      EXPECT_EQ(Deepest(grouped), 1u);
      ExpectWithinShares(grouped, budget);
    }
  }
}

// Keys dealt together stay together when the next dealing has the same
// seed: the sub-piece that takes them all has no room for them all either,
// and deals again, as deep as need be, each piece within its share.
TEST(GroupsPastMemory, KeysThatStayTogetherAreDealtAgainAndAgain) {
  const std::map<std::string, std::string> files = {{"keys", Keys(60000, 40000)},
                                                    {"other", Keys(5000, 60000)}};
  const Input in{"standard input", {"-"}, files.at("keys"), LineEndRule::Auto};
  const uint64_t budget = 128 << 10;
  for (const ChoiceCase& c : EveryOrderAndFilter()) {
    SCOPED_TRACE(c.name);
    const Ran memory = RunWith(in, c.choices, 0, 0, {files, {}});
    ASSERT_EQ(memory.outcome.status, DedupOutcome::Status::Done) << memory.outcome.error;
    for (size_t readsOf : {size_t{0}, size_t{3}}) {
      const auto together =
          RunAsInMemory(in, c.choices, budget, readsOf, files, memory, [](unsigned) { return 7; });
      EXPECT_GE(Deepest(together), 2u);
      ExpectWithinShares(together, budget);
    }
  }
}

// A piece of one key cannot be dealt any further, even when that key's line
// alone passes the share: it is grouped as it is, and its group keeps its
// count and its first and last places, not its copies.
TEST(GroupsPastMemory, AKeyOfManyCopiesEndsDealingAgain) {
  const std::string longLine(120 << 10, 'L');
  std::string list = Keys(20000, 12000);
  for (int i = 0; i < 30000; ++i) {
    list += i % 3 ? "same\n" : "Same\n";
    if (i % 2500 == 9) list += longLine + "\n";
  }
  const std::map<std::string, std::string> files = {{"other", "same\nw7\n" + longLine + "\n"}};
  const Input in{"standard input", {"-"}, list, LineEndRule::Lf};
  const uint64_t budget = 192 << 10;
  for (const ChoiceCase& c : EveryOrderAndFilter()) {
    SCOPED_TRACE(c.name);
    const Ran memory = RunWith(in, c.choices, 0, 0, {files, {}});
    ASSERT_EQ(memory.outcome.status, DedupOutcome::Status::Done) << memory.outcome.error;
    EXPECT_GE(memory.outcome.stats.largestGroup, 20000u);
    const auto grouped = RunAsInMemory(in, c.choices, budget, 0, files, memory);
    EXPECT_LT(Deepest(grouped), 6u);
    // The long line's piece, past its share and alone.
    EXPECT_TRUE(std::any_of(grouped.begin(), grouped.end(), [&](const Grouped& g) {
      return g.groups == 1 && g.depth > 0 && g.held > budget / 2;
    }));
    ExpectWithinShares(grouped, budget);
  }
}

// Pieces grouped on several threads at once, each in its part of the budget,
// dealt again or not: what the run in memory gives, for every order, filter
// and kind of matching, with and without other lists. The meter is told of
// every piece once, in order, never from two threads at once.
TEST(GroupsPastMemory, PiecesGroupedOnSeveralThreadsAsInMemory) {
  const std::map<std::string, std::string> files = {{"keys", Keys(60000, 40000)},
                                                    {"other", Keys(5000, 60000)}};
  // Standard input goes to as many pieces however many threads group them:
  // under the smaller budget, each piece passes its share and is dealt again.
  const Input inputs[] = {{"a file", {"keys"}, "", LineEndRule::Lf},
                          {"standard input", {"-"}, Keys(200000, 150000), LineEndRule::Auto}};
  for (const Input& in : inputs) {
    for (const ChoiceCase& c : EveryOrderAndFilter()) {
      const Ran memory = RunWith(in, c.choices, 0, 0, {files, {}});
      ASSERT_EQ(memory.outcome.status, DedupOutcome::Status::Done) << memory.outcome.error;
      for (const unsigned threads : {2u, 3u}) {
        for (const uint64_t budget : {uint64_t{128} << 10, uint64_t{1} << 20}) {
          SCOPED_TRACE(in.name + ", " + c.name + ", " + std::to_string(threads) +
                       " threads, budget " + std::to_string(budget));
          std::vector<Grouped> grouped;
          std::vector<DedupProgress> sorting;
          std::atomic<int> inside{0};
          bool together = false;
          Beside beside = Watched(grouped, files);
          beside.options = [&, watch = beside.options](DedupOptions& options) {
            watch(options);
            options.engine.threads = threads;
            options.meter = [&](const DedupProgress& p) {
              if (inside++ != 0) together = true;
              if (p.phase == DedupProgress::Phase::Sorting) sorting.push_back(p);
              --inside;
            };
          };
          const Ran pieces = RunWith(in, c.choices, budget, 0, beside);
          ASSERT_EQ(pieces.outcome.status, DedupOutcome::Status::Done) << pieces.outcome.error;
          EXPECT_GT(pieces.scratchFiles, 0);
          ExpectAsInMemory(pieces, memory);
          EXPECT_FALSE(together);
          ASSERT_FALSE(sorting.empty());
          for (size_t i = 0; i < sorting.size(); ++i) {
            EXPECT_EQ(sorting[i].done, i);
            EXPECT_EQ(sorting[i].total, sorting.size() - 1);
          }
          // The pieces grouped at once hold no more than half the budget
          // together (but a piece of one key, or a share of the least size).
          for (const Grouped& g : grouped) {
            if (g.groups > 1) {
              EXPECT_LE(g.held, std::max<uint64_t>(budget / 2 / threads, 64 << 10))
                  << g.groups << " groups at depth " << g.depth;
            }
          }
          if (in.lists[0] == "-" && budget < in.standardInput.size() / 4) {
            EXPECT_GE(Deepest(grouped), 1u);
          }
        }
      }
    }
  }
}

// Scratch space that fails to take more after a few appends, as a full disk.
class FullScratch final : public ForwardingFileSystem {
 public:
  FullScratch(FileSystem& inner, int appends) : ForwardingFileSystem(&inner), appends_(appends) {}
  std::unique_ptr<ScratchFile> CreateScratch(const std::string& folder,
                                             std::string& error) override {
    class Full final : public ScratchFile {
     public:
      Full(std::unique_ptr<ScratchFile> inner, int& left) : inner_(std::move(inner)), left_(left) {}
      bool Append(std::string_view bytes) override { return left_-- > 0 && inner_->Append(bytes); }
      int64_t ReadAt(uint64_t offset, char* into, size_t n) override {
        return inner_->ReadAt(offset, into, n);
      }
      std::string Error() const override { return "no space left on device"; }

     private:
      std::unique_ptr<ScratchFile> inner_;
      int& left_;
    };
    auto file = ForwardingFileSystem::CreateScratch(folder, error);
    return file ? std::make_unique<Full>(std::move(file), appends_) : nullptr;
  }

 private:
  int appends_;
};

TEST(GroupsPastMemory, ScratchSpaceThatRunsOutFailsTheRunAndKeepsEarlierFiles) {
  for (const auto& [appends, threads] :
       {std::pair{0, 1u}, {3, 2u}, {20, 1u}, {20, 2u}, {60, 2u}, {60, 3u}, {200, 2u}}) {
    SCOPED_TRACE(std::to_string(appends) + " appends, " + std::to_string(threads) + " threads");
    testing::MemoryFileSystem memory;
    memory.files = {{"many", Many()}, {"out", "earlier"}, {"removed", "earlier removed"}};
    FullScratch files(memory, appends);
    ProgressRecorder log;
    DedupOptions options{
        .progress = log.Sink(), .files = &files, .outputPath = "out", .memoryBudget = 700};
    options.choices.order = OutputOrder::First;
    options.choices.removedPath = "removed";
    options.engine.threads = threads;
    const DedupOutcome outcome = RunDedup("many", Answer(1), Answer(0), options);
    EXPECT_EQ(outcome.status, DedupOutcome::Status::WriteFailed);
    EXPECT_EQ(outcome.error, "no space left on device");
    EXPECT_EQ(log.Messages().back(), "写入失败out");
    EXPECT_EQ(memory.files["out"], "earlier");
    EXPECT_EQ(memory.files["removed"], "earlier removed");
  }
}

TEST(GroupsPastMemory, ListsThatCannotBeReadFailBeforeAnythingIsWritten) {
  struct Case {
    std::string name;
    std::vector<std::string> lists;
    std::string failing;
  } cases[] = {
      {"UTF-16 of an odd length", {"odd"}, "odd"},
      {"UTF-16 after bytes", {"many", "le"}, "le"},
      {"a list that is not there", {"many", "missing"}, "missing"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::MemoryFileSystem memory;
    memory.files = {{"many", Many()},
                    {"odd",
                     "\xFF\xFE"
                     "a\0b"s},
                    {"le",
                     "\xFF\xFE"
                     "b\0"s},
                    {"out", "earlier"}};
    ProgressRecorder log;
    DedupOptions options{
        .progress = log.Sink(), .files = &memory, .outputPath = "out", .memoryBudget = 4};
    options.choices.order = OutputOrder::Last;
    const DedupOutcome outcome = RunDedupUnion(c.lists, Answer(1), Answer(0), options);
    EXPECT_EQ(outcome.status, DedupOutcome::Status::ReadFailed);
    EXPECT_EQ(log.Messages().back(), "读取失败" + c.failing);
    EXPECT_EQ(memory.files["out"], "earlier");
  }
}

// Lines of the same bytes in a UTF-8 list and one of the locale's bytes fold
// apart under --fold-width (a full-width letter in UTF-8, other characters'
// bytes there): two groups whose written lines are the same bytes, of the
// same counts or not. They follow each other in the order of their first
// copies, in memory and in pieces however many workers group them.
TEST(GroupsPastMemory, GroupsOfTheSameWrittenBytesInTheOrderOfTheirFirstCopies) {
  struct Group {
    std::string text;
    uint64_t copies;
    int list;  // where its first copy is
  };
  std::string utf8, bytes;
  std::map<std::string, uint64_t> copies[2];  // by list: 0 UTF-8, 1 bytes
  for (int i = 0; i < 3000; ++i) {
    const std::string text = "\xEF\xBC\xA1" + std::to_string(i % 700);
    utf8 += text + "\n";
    ++copies[0][text];
    for (int c = 0; c < (i % 700 < 500 ? 2 : 1); ++c) {
      bytes += text + "\n";
      ++copies[1][text];
    }
  }
  bytes += "\xB0\xA1\n";  // not UTF-8
  ++copies[1]["\xB0\xA1"];
  const std::map<std::string, std::string> files = {{"utf8", utf8}, {"bytes", bytes}};
  const LineMatching wide{.foldWidth = true};
  for (const int first : {0, 1}) {
    const std::vector<std::string> lists = first == 0 ? std::vector<std::string>{"utf8", "bytes"}
                                                      : std::vector<std::string>{"bytes", "utf8"};
    const Input in{lists[0] + " then " + lists[1], lists, "", LineEndRule::Lf};
    for (const OutputOrder order : {OutputOrder::Sorted, OutputOrder::Count}) {
      std::vector<Group> groups;
      for (const int list : {first, 1 - first}) {
        for (const auto& [text, n] : copies[list]) groups.push_back({text, n, list});
      }
      std::stable_sort(groups.begin(), groups.end(),
                       [](const Group& a, const Group& b) { return a.text > b.text; });
      if (order == OutputOrder::Count) {
        std::stable_sort(groups.begin(), groups.end(),
                         [](const Group& a, const Group& b) { return a.copies > b.copies; });
      }
      std::string expected;
      for (const Group& g : groups) expected += std::to_string(g.copies) + "\t" + g.text + "\n";
      const DedupChoices choices = Choosing(order, GroupFilter::All, wide);
      const std::string name = in.name + (order == OutputOrder::Count ? ", by count" : ", sorted");
      const Ran memory = RunWith(in, choices, 0, 0, {files, {}});
      ASSERT_EQ(memory.outcome.status, DedupOutcome::Status::Done) << memory.outcome.error;
      EXPECT_TRUE(Alike(memory.output, expected)) << name << ", in memory";
      for (const unsigned threads : {1u, 2u, 3u, 4u}) {
        for (const uint64_t budget : {uint64_t{4} << 10, uint64_t{64} << 10}) {
          SCOPED_TRACE(name + ", " + std::to_string(threads) + " threads, budget " +
                       std::to_string(budget));
          const Ran pieces = RunWith(in, choices, budget, 0,
                                     {files, [&](DedupOptions& o) { o.engine.threads = threads; }});
          ASSERT_EQ(pieces.outcome.status, DedupOutcome::Status::Done) << pieces.outcome.error;
          EXPECT_GT(pieces.scratchFiles, 0);
          ExpectAsInMemory(pieces, memory);
        }
      }
    }
  }
}

}  // namespace
}  // namespace chenglan
