// Files larger than the budget: pieces, sorted runs and a merge must give the
// bytes, counts and progress lines of the run in memory.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "choppy_file_system.h"
#include "dedup_steps.h"
#include "memory_budget.h"
#include "memory_file_system.h"
#include "messages.h"
#include "reference_pipeline.h"
#include "run_dedup.h"

namespace chenglan {
namespace {

using namespace std::string_literals;
namespace msg = messages;

struct Result {
  DedupOutcome outcome;
  std::string output;
  std::vector<std::string> log;
  int scratchFiles = 0;
};

Result RunPieces(const std::string& input, int mode, uint64_t budget, size_t fanIn = 0,
                 size_t readsOf = 0, unsigned threads = 1,
                 LineEndRule lineEnds = LineEndRule::CrLf) {
  testing::MemoryFileSystem memory;
  memory.files["in"] = input;
  testing::ChoppyFileSystem files(memory, readsOf);
  Result r;
  DedupOptions options;
  options.files = &files;
  options.progress = [&r](std::string_view m, int32_t) { r.log.emplace_back(m); };
  options.memoryBudget = budget;
  options.mergeFanIn = fanIn;
  options.lineEnds = lineEnds;
  options.engine.threads = threads;
  options.engine.parallelBytes = 64;  // the engine's threads on small pieces too
  r.outcome = RunDedup(
      "in", [mode] { return mode == 1 ? 1 : 0; }, [mode] { return mode == 2 ? 1 : 0; }, options);
  r.output = memory.files[OutputPathFor("in")];
  r.scratchFiles = files.scratchFiles;
  EXPECT_EQ(memory.files["in"], input) << "the input is only read";
  return r;
}

// Under Wine each run costs a hundred times more (threads, fresh pages): the
// Windows build checks fewer random inputs and read sizes.
#ifdef _WIN32
constexpr int kRounds = 3;
constexpr size_t kReadSizes[] = {0, 3};
#else
constexpr int kRounds = 12;
constexpr size_t kReadSizes[] = {0, 1, 3};
#endif

std::vector<std::string> SixLines(uint64_t d) {
  return {msg::kDirectory + "in"s,
          msg::kSorted,
          msg::kToDeletePrefix + std::to_string(d) + msg::kToDeleteSuffix,
          msg::kDeleted,
          msg::kFilePath + "in"s,
          msg::kFinished};
}

// Random bytes in lines: CR LF ends, lone CRs and LFs, NULs inside lines,
// empty lines, lines repeated many times, a few lines longer than a piece.
std::string RandomInput(std::mt19937& rng, size_t lines, size_t longLine) {
  std::vector<std::string> pool;
  const char alphabet[] = {'a', 'b', 'c', 'z', '\r', '\n', '\0', '\x80', '\xff', ' '};
  for (int i = 0; i < 24; ++i) {
    std::string line;
    const size_t length = rng() % 6 == 0 ? longLine + rng() % 20 : rng() % 12;
    for (size_t k = 0; k < length; ++k) line += alphabet[rng() % (i % 3 == 0 ? 10 : 4)];
    pool.push_back(line);
  }
  std::string text;
  for (size_t i = 0; i < lines; ++i) {
    text += pool[rng() % (i % 2 ? pool.size() : 5)];  // the first five come often
    if (i + 1 < lines || rng() % 2) text += "\r\n";
  }
  return text;
}

TEST(DedupInPieces, SameBytesCountsAndLinesAsInMemory) {
  std::mt19937 rng(20261212);
  struct Case {
    const char* name;
    uint64_t budget;
    size_t fanIn;
    size_t readsOf;
    unsigned threads;
  } cases[] = {
      {"tiny pieces, many runs, one pass", 160, 1000, 0, 1},
      {"tiny pieces sorted on two threads, reads of 3 bytes", 200, 1000, 3, 2},
      {"runs merged two at a time, many passes", 160, 2, 0, 1},
      {"three at a time, reads of 7 bytes", 300, 3, 7, 1},
      {"larger pieces on two threads, fan-in from the budget", 1500, 0, 0, 2},
  };
  for (int round = 0; round < kRounds; ++round) {
    // Long lines longer than the pieces of the smallest budgets, and shorter
    // than three quarters of them (longer ones may run out of memory).
    const std::string input = RandomInput(rng, 20 + rng() % 300, 85);
    const testing::ReferenceResult expected = testing::ReferenceDedup(input, 1);
    for (const Case& c : cases) {
      for (int mode : {1, 2}) {
        SCOPED_TRACE(std::string(c.name) + ", round " + std::to_string(round) + ", mode " +
                     std::to_string(mode));
        const Result r = RunPieces(input, mode, c.budget, c.fanIn, c.readsOf, c.threads);
        ASSERT_EQ(r.outcome.status, DedupOutcome::Status::Done) << r.outcome.error;
        EXPECT_EQ(r.output, expected.output);
        EXPECT_EQ(r.outcome.lines, static_cast<uint64_t>(expected.lines));
        EXPECT_EQ(r.outcome.duplicates, static_cast<uint64_t>(expected.duplicates));
        EXPECT_EQ(r.log, SixLines(r.outcome.duplicates));
      }
    }
  }
}

TEST(DedupInPieces, MoreRunsThanOnePassHoldsTakeMorePasses) {
  std::mt19937 rng(7);
  const std::string input = RandomInput(rng, 400, 20);
  const testing::ReferenceResult expected = testing::ReferenceDedup(input, 1);
  const Result onePass = RunPieces(input, 1, 120, 1000);
  const Result passes = RunPieces(input, 1, 120, 2);
  EXPECT_EQ(onePass.scratchFiles, 1);
  EXPECT_GT(passes.scratchFiles, 3) << "runs two at a time: one file per pass";
  EXPECT_EQ(onePass.output, expected.output);
  EXPECT_EQ(passes.output, expected.output);
  EXPECT_EQ(passes.outcome.duplicates, static_cast<uint64_t>(expected.duplicates));
}

// Lines alike in their first 8, 16, 64 bytes and more, as URLs, paths and
// Chinese text are: the merge orders lines by their first eight bytes at once
// and must then compare the rest. Tails differ in their last byte, are
// beginnings of each other, or hold bytes of 0x80 and above.
std::string SharedPrefixInput(std::mt19937& rng, const std::vector<std::string>& prefixes,
                              size_t lines) {
  const char alphabet[] = {'0', '1', '9', 'a', 'z', '/', '\x80', '\xff'};
  std::vector<std::string> pool;
  for (int i = 0; i < 48; ++i) {
    std::string tail;
    for (size_t k = rng() % 7; k > 0; --k) tail += alphabet[rng() % sizeof alphabet];
    pool.push_back(prefixes[rng() % prefixes.size()] + tail);
  }
  for (const std::string& prefix : prefixes) pool.push_back(prefix);
  std::string text;
  for (size_t i = 0; i < lines; ++i) text += pool[rng() % pool.size()] + "\r\n";
  return text;
}

TEST(DedupInPieces, LinesWithLongSharedBeginningsMergeAsInMemory) {
  std::mt19937 rng(24);
  const std::string url = "https://www.example.com/catalogue/item?id=";
  const std::string path = "/home/chenglan/documents/projects/2026/reports/quarterly/";
  const std::string chinese = "中华人民共和国国家标准中华人民共和国";
  struct Family {
    const char* name;
    std::vector<std::string> prefixes;
  } families[] = {
      {"8 bytes alike", {"abcdefgh"}},
      {"16 bytes alike", {"0123456789abcdef"}},
      {"64 bytes alike", {std::string(64, 'k')}},
      {"200 bytes alike, longer than a run's buffer", {std::string(200, 'm')}},
      {"URLs", {url, url + "0", "http://www.example.com/"}},
      {"paths", {path, path + "2025/", path.substr(0, 20)}},
      {"Chinese text whose first characters repeat", {chinese, chinese + "标准", "中华人民"}},
  };
  struct Budget {
    const char* name;
    uint64_t budget;
    size_t fanIn;
    bool passes;  // more than one merge pass
  } budgets[] = {
      {"runs merged two at a time", 600, 2, true},
      {"three at a time, larger pieces", 2000, 3, true},
      {"many runs in one pass", 1500, 1000, false},
  };
  for (const Family& family : families) {
    const std::string input = SharedPrefixInput(rng, family.prefixes, 300);
    const Result inMemory = RunPieces(input, 1, uint64_t{1} << 40);
    ASSERT_EQ(inMemory.output, testing::ReferenceDedup(input, 1).output) << family.name;
    for (const Budget& b : budgets) {
      for (int mode : {1, 2}) {
        SCOPED_TRACE(std::string(family.name) + ", " + b.name + ", mode " + std::to_string(mode));
        const Result r = RunPieces(input, mode, b.budget, b.fanIn);
        ASSERT_EQ(r.outcome.status, DedupOutcome::Status::Done) << r.outcome.error;
        EXPECT_EQ(r.output, inMemory.output);
        EXPECT_EQ(r.outcome.lines, inMemory.outcome.lines);
        EXPECT_EQ(r.outcome.duplicates, inMemory.outcome.duplicates);
        if (b.passes) {
          EXPECT_GT(r.scratchFiles, 1) << "more than one merge pass";
        } else {
          EXPECT_EQ(r.scratchFiles, 1);
        }
      }
    }
  }
}

// Every place of a piece's end, a read's end and a CR LF against each other:
// the budget moves the cuts one byte at a time.
TEST(DedupInPieces, CrLfSplitAtEveryPieceBoundary) {
  const std::string input = "ab\r\n\r\nb\rc\r\n\nab\r\nx\0y\r\n\r\r\n\nz\r\nab\r\r\nb\rc\r\nx\r\n"s;
  const testing::ReferenceResult expected = testing::ReferenceDedup(input, 1);
  for (uint64_t budget = 8; budget <= 2 * input.size() + 40; ++budget) {
    for (size_t readsOf : kReadSizes) {
      SCOPED_TRACE("budget " + std::to_string(budget) + ", reads of " + std::to_string(readsOf));
      const Result r = RunPieces(input, 1, budget, 0, readsOf);
      ASSERT_EQ(r.outcome.status, DedupOutcome::Status::Done);
      EXPECT_EQ(r.output, expected.output);
      EXPECT_EQ(r.outcome.duplicates, static_cast<uint64_t>(expected.duplicates));
    }
  }
}

TEST(DedupInPieces, EdgeShapes) {
  struct Case {
    std::string name, input;
  } cases[] = {
      {"one line longer than a piece", std::string(500, 'q')},
      {"long line with a NUL early, then more",
       "ab" + std::string(1, '\0') + std::string(400, 'r') + "\r\nab\r\nzz"},
      {"long line whose CR LF is split by reads",
       std::string(333, 's') + "\r\n" + std::string(333, 's') + "\r\nt"},
      {"a NUL ends a line begun long before",
       std::string(300, 'u') + "\0tail\r\n"s + std::string(300, 'u')},
      {"only CR LF",
       "\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n"},
      {"ends with CR LF CR LF", "b\r\na\r\nc\r\nd\r\ne\r\nf\r\ng\r\nh\r\ni\r\nj\r\nk\r\n\r\n"},
      {"LF only: one line", "b\na\nb\nc\nd\ne\nf\ng\nh\ni\nj\nk\nl\nm\nn\n"},
      {"one line repeated",
       [] {
         std::string s;
         for (int i = 0; i < 200; ++i) s += "same\r\n";
         return s;
       }()},
  };
  for (const auto& c : cases) {
    const testing::ReferenceResult expected = testing::ReferenceDedup(c.input, 1);
    for (uint64_t budget : {16, 40, 100, 700}) {
      for (size_t readsOf : {0, 3}) {
        SCOPED_TRACE(c.name + ", budget " + std::to_string(budget) + ", reads of " +
                     std::to_string(readsOf));
        const Result r = RunPieces(c.input, 2, budget, 0, readsOf);
        ASSERT_EQ(r.outcome.status, DedupOutcome::Status::Done) << r.outcome.error;
        EXPECT_EQ(r.output, expected.output);
        EXPECT_EQ(r.outcome.lines, static_cast<uint64_t>(expected.lines));
        EXPECT_EQ(r.outcome.duplicates, static_cast<uint64_t>(expected.duplicates));
      }
    }
  }
}

// An input beside an earlier output, in memory, with the run's log.
struct Setting {
  testing::MemoryFileSystem memory;
  std::vector<std::string> log;
  DedupOptions options;
  Setting(const std::string& input, uint64_t budget) {
    memory.files["in"] = input;
    memory.files[OutputPathFor("in")] = "earlier";
    options.files = &memory;
    options.memoryBudget = budget;
    options.progress = [this](std::string_view m, int32_t) { log.emplace_back(m); };
  }
};

// The line-end rules and a UTF-8 mark: the same bytes as the run in memory
// under the same rule. (UTF-16 lists are sorted in memory whatever their size.)
TEST(DedupInPieces, LineEndRulesAndAMarkAsInMemory) {
  std::mt19937 rng(5);
  std::string lf, crlf, mixed;
  for (int i = 0; i < 300; ++i) {
    const std::string line = "w" + std::to_string(rng() % 90) + (i % 17 == 0 ? "\r" : "");
    lf += line + "\n";
    crlf += line + "\r\n";
    mixed += line + (rng() % 3 == 0 ? "\r\n" : "\n");
  }
  // A first line longer than a piece, passed on in parts, then LF lines: its
  // CR LF is the first line end, which auto writes.
  const std::string longFirst = std::string(200, 'q') + "\r\nw\n" + lf;
  const std::string inputs[] = {
      lf, crlf, "\xEF\xBB\xBF" + lf, "\xEF\xBB\xBF" + crlf, lf + "tail\r\nx", mixed, longFirst};
  for (const std::string& input : inputs) {
    for (LineEndRule rule : {LineEndRule::Auto, LineEndRule::Lf, LineEndRule::CrLf}) {
      SCOPED_TRACE("input " + std::to_string(&input - inputs) + ", rule " +
                   std::to_string(static_cast<int>(rule)));
      const Result inMemory = RunPieces(input, 1, uint64_t{1} << 40, 0, 0, 1, rule);
      const Result pieces = RunPieces(input, 1, 300, 0, 5, 1, rule);
      ASSERT_EQ(pieces.outcome.status, DedupOutcome::Status::Done) << pieces.outcome.error;
      EXPECT_GE(pieces.scratchFiles, 1) << "done in pieces";
      EXPECT_EQ(inMemory.scratchFiles, 0);
      EXPECT_EQ(pieces.output, inMemory.output);
      EXPECT_EQ(pieces.outcome.lines, inMemory.outcome.lines);
      EXPECT_EQ(pieces.outcome.duplicates, inMemory.outcome.duplicates);
    }
  }
}

// Under the auto rule every LF ends a line and a CR right before it goes with
// it, however reads and pieces cut the two apart; the first line end says how
// lines are written. The budget moves the cuts one byte at a time, past CR LF,
// CR CR LF, lone CRs and LFs, and lines longer than a piece.
TEST(DedupInPieces, AutoCutsAsInMemoryWhereverReadsAndPiecesEnd) {
  const std::string inputs[] = {
      "ab\r\n\r\nb\rc\r\n\nab\r\nx\0y\r\n\r\r\n\nz\nab\r\r\nb\rc\nx\r\n"s,
      "b\nab\r\nqqqqqqqqqqqqqqqqqqqqqqqqqqqqqq\r\nab\nb\r\r\n\r\nab\r"s,
  };
  for (const std::string& input : inputs) {
    const Result inMemory = RunPieces(input, 1, uint64_t{1} << 40, 0, 0, 1, LineEndRule::Auto);
    size_t longest = 0;  // of the lines as the output holds them
    for (size_t p = 0, q; (q = inMemory.output.find('\n', p)) != std::string::npos; p = q + 1) {
      longest = std::max(longest, q - p);
    }
    for (uint64_t budget = 8; budget <= 2 * input.size() + 40; ++budget) {
      for (size_t readsOf : kReadSizes) {
        SCOPED_TRACE("input " + std::to_string(&input - inputs) + ", budget " +
                     std::to_string(budget) + ", reads of " + std::to_string(readsOf));
        const Result r = RunPieces(input, 1, budget, 0, readsOf, 1, LineEndRule::Auto);
        if (longest > budget - budget / 4 &&
            r.outcome.status == DedupOutcome::Status::OutOfMemory) {
          EXPECT_EQ(r.output, "") << "a line longer than the merge can hold: nothing written";
          continue;
        }
        ASSERT_EQ(r.outcome.status, DedupOutcome::Status::Done) << r.outcome.error;
        EXPECT_EQ(r.output, inMemory.output);
        EXPECT_EQ(r.outcome.lines, inMemory.outcome.lines);
        EXPECT_EQ(r.outcome.duplicates, inMemory.outcome.duplicates);
      }
    }
  }
}

TEST(DedupInPieces, NeitherModeGivesAnEmptyOutputAndTheCount) {
  std::mt19937 rng(3);
  const std::string input = RandomInput(rng, 200, 30);
  const testing::ReferenceResult expected = testing::ReferenceDedup(input, 1);
  std::vector<std::string> asked;
  Setting s(input, 100);
  auto& log = s.log;
  auto query = [&](const char* name) {
    return [&, name] {
      // In pieces the queries come before the merge writes the output, so
      // before the lines that need its count.
      EXPECT_EQ(log.size(), 1u);
      asked.push_back(name);
      return 0;
    };
  };
  const DedupOutcome outcome = RunDedup("in", query("mode1"), query("mode2"), s.options);
  EXPECT_EQ(outcome.status, DedupOutcome::Status::Done);
  EXPECT_EQ(asked, (std::vector<std::string>{"mode1", "mode2"}));
  EXPECT_EQ(s.memory.files[OutputPathFor("in")], "");
  EXPECT_EQ(outcome.duplicates, static_cast<uint64_t>(expected.duplicates));
  EXPECT_EQ(log, SixLines(outcome.duplicates));
}

// Lines several times the budget: never held whole, compared and passed on in
// blocks from the disk, through a merge of one pass and of several.
TEST(DedupInPieces, LinesOfFourTimesTheBudgetAsInMemory) {
  constexpr uint64_t kBudget = 1000;
  const std::string l(4 * kBudget, 'L');
  const std::string x(4 * kBudget, 'x');
  struct Case {
    std::string name, input;
  } cases[] = {
      {"two equal long lines among short ones", "a\r\n" + l + "\r\nb\r\n" + l},
      {"equal up to their last byte", x + "1\r\n" + x + "2\r\n" + x + "1\r\nx\r\n" + x + "2"},
      {"one the start of the other", l + "\r\n" + l + "L\r\n" + l + "\r\n" + l.substr(9)},
      {"a NUL cuts one equal to the other", l + "\0tail\r\n"s + l + "\r\n" + l + "\0\r\n"s},
      {"a long line against a short one with its start", "LL\r\n" + l + "\r\nLLL\r\nL\r\n" + l},
  };
  for (const auto& c : cases) {
    for (int mode : {1, 2}) {
      const testing::ReferenceResult expected = testing::ReferenceDedup(c.input, mode);
      for (size_t fanIn : {0, 2}) {
        SCOPED_TRACE(c.name + ", mode " + std::to_string(mode) + ", fan-in " +
                     std::to_string(fanIn));
        const Result r = RunPieces(c.input, mode, kBudget, fanIn, 7);
        ASSERT_EQ(r.outcome.status, DedupOutcome::Status::Done) << r.outcome.error;
        EXPECT_GE(r.scratchFiles, 1) << "done in pieces";
        EXPECT_TRUE(r.output == expected.output);
        EXPECT_EQ(r.outcome.duplicates, static_cast<uint64_t>(expected.duplicates));
        EXPECT_EQ(r.log, SixLines(r.outcome.duplicates));
      }
    }
  }
}

// Where the address space is cut up, a piece's block may find no room although
// the budget allowed it: the pieces halve until they fit, and the output is
// the same; when nothing fits, the run is out of memory and writes nothing.
TEST(DedupInPieces, BlocksThatFindNoRoomAreRetriedSmaller) {
  constexpr uint64_t MiB = uint64_t{1} << 20;
  // 6 MiB of lines and 5 M empty ones: sorted in memory they would cost more
  // than 64 MiB (12 bytes a line besides their bytes).
  std::string input;
  std::set<std::string, std::greater<>> distinct;
  for (uint64_t i = 0; input.size() < 6 * MiB; ++i) {
    const std::string line = "line " + std::to_string(i * 7919 % 200003);
    input += line + "\r\n";
    distinct.insert(line);
  }
  for (int i = 0; i < 5'000'000; ++i) input += "\r\n";
  distinct.insert("");
  std::string expected;
  for (const std::string& line : distinct) expected += line + "\r\n";

  struct Case {
    const char* name;
    uint64_t roomFor;  // the largest block that finds room
    DedupOutcome::Status status;
  } const cases[] = {
      {"room for pieces of a quarter", 20 * MiB, DedupOutcome::Status::Done},
      {"room for nothing", 0, DedupOutcome::Status::OutOfMemory},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Setting s(input, 64 * MiB);
    std::vector<size_t> asked;
    s.options.pieceBlocks = [&asked, &c](size_t bytes) {
      asked.push_back(bytes);
      if (bytes > c.roomFor) throw std::bad_alloc();
      return LargeBlock(bytes);
    };
    const DedupOutcome outcome = RunDedup(
        "in", [] { return 1; }, [] { return 0; }, s.options);
    EXPECT_EQ(outcome.status, c.status) << outcome.error;
    ASSERT_FALSE(asked.empty());
    EXPECT_GT(asked.front(), 20 * MiB) << "the first try is half the budget";
    if (c.status == DedupOutcome::Status::Done) {
      EXPECT_EQ(s.memory.files[OutputPathFor("in")], expected);
      EXPECT_EQ(outcome.lines, static_cast<uint64_t>(std::count(input.begin(), input.end(), '\n')));
      EXPECT_EQ(s.log, SixLines(outcome.duplicates));
      EXPECT_LE(asked.back(), 20 * MiB);
    } else {
      EXPECT_EQ(s.memory.files[OutputPathFor("in")], "earlier");
      EXPECT_EQ(s.log.back(), msg::kOutOfMemory);
      // Halved once, to the smallest budget, and not below: pieces of 16 MiB
      // (their line references on top).
      ASSERT_EQ(asked.size(), 2u);
      EXPECT_GE(asked.back(), kSmallestBudget / 2);
      EXPECT_LT(asked.back(), kSmallestBudget);
    }
  }
}

// Scratch files whose space is counted as the run holds it: written less given
// back, over every scratch file open at once. A read of bytes given back fails
// the run, as it would find a hole. The block writer appends on a thread of its
// own while the merge gives back, so the figures are kept under a lock.
class ScratchCounting final : public ForwardingFileSystem {
 public:
  explicit ScratchCounting(FileSystem& inner) : ForwardingFileSystem(&inner) {}
  uint64_t held = 0, peak = 0;

  void Take(uint64_t bytes) {
    std::lock_guard<std::mutex> lock(mutex_);
    held += bytes;
    peak = std::max(peak, held);
  }
  void GiveBack(uint64_t bytes) {
    std::lock_guard<std::mutex> lock(mutex_);
    held -= bytes;
  }

  std::unique_ptr<ScratchFile> CreateScratch(const std::string& folder,
                                             std::string& error) override {
    class Counted final : public ScratchFile {
     public:
      Counted(std::unique_ptr<ScratchFile> real, ScratchCounting& fs)
          : real_(std::move(real)), fs_(fs) {}
      ~Counted() override { fs_.GiveBack(written_ - released_); }
      bool Append(std::string_view bytes) override {
        written_ += bytes.size();
        fs_.Take(bytes.size());
        return real_->Append(bytes);
      }
      int64_t ReadAt(uint64_t offset, char* into, size_t n) override {
        for (const auto& [from, to] : gone_) {
          if (offset < to && from < offset + n) {
            ADD_FAILURE() << "read of [" << offset << ", " << offset + n << ") after [" << from
                          << ", " << to << ") was given back";
            return -1;
          }
        }
        return real_->ReadAt(offset, into, n);
      }
      std::string Error() const override { return real_->Error(); }
      void Release(uint64_t offset, uint64_t size) override {
        for (const auto& [from, to] : gone_) {
          EXPECT_FALSE(offset < to && from < offset + size) << "given back twice";
        }
        gone_.emplace_back(offset, offset + size);
        released_ += size;
        fs_.GiveBack(size);
      }

     private:
      std::unique_ptr<ScratchFile> real_;
      ScratchCounting& fs_;
      uint64_t written_ = 0, released_ = 0;
      std::vector<std::pair<uint64_t, uint64_t>> gone_;
    };
    auto real = inner_.CreateScratch(folder, error);
    if (!real) return nullptr;
    return std::make_unique<Counted>(std::move(real), *this);
  }

 private:
  std::mutex mutex_;
};

// However many merge passes a list of distinct lines needs, the scratch space
// held at once stays near its size: each pass gives back what it has merged.
TEST(DedupInPieces, ScratchStaysNearTheInputHoweverManyPasses) {
  std::mt19937 rng(8);
  std::vector<std::string> lines;
  for (int i = 0; i < 6000; ++i) lines.push_back("k" + std::to_string(i * 7919 % 100003));
  std::shuffle(lines.begin(), lines.end(), rng);
  std::string input;
  for (const std::string& l : lines) input += l + "\r\n";
  // A few long lines too, which the merge compares on the disk.
  for (int i = 0; i < 4; ++i) input += std::string(3000 + i, 'L') + "\r\n";
  const testing::ReferenceResult expected = testing::ReferenceDedup(input, 1);
  struct Case {
    uint64_t budget;
    size_t fanIn;  // 2: a pass for every doubling of the runs
  } cases[] = {{2000, 2}, {2000, 3}, {8000, 2}, {8000, 0}, {30000, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE("budget " + std::to_string(c.budget) + ", fan-in " + std::to_string(c.fanIn));
    testing::MemoryFileSystem memory;
    memory.files["in"] = input;
    ScratchCounting files(memory);
    DedupOptions options;
    options.files = &files;
    options.progress = [](std::string_view, int32_t) {};
    options.memoryBudget = c.budget;
    options.mergeFanIn = c.fanIn;
    const DedupOutcome outcome = RunDedup(
        "in", [] { return 1; }, [] { return 0; }, options);
    ASSERT_EQ(outcome.status, DedupOutcome::Status::Done) << outcome.error;
    EXPECT_TRUE(memory.files[OutputPathFor("in")] == expected.output);
    EXPECT_GT(files.peak, input.size() / 2) << "done in pieces";
    EXPECT_LE(files.peak, input.size() * 11 / 10);
    EXPECT_EQ(files.held, 0u) << "every scratch file closed";
  }
}

// The choice between memory and pieces comes from the lines a file has, not
// from the most it could have: lists of the same size, of long lines in
// memory, of short ones in pieces, each with the bytes of the other way.
TEST(DedupInPieces, MemoryOrPiecesByTheLinesAFileHas) {
  constexpr uint64_t kBudget = 20000;
  std::mt19937 rng(6);
  auto list = [&rng](size_t lineLength) {
    std::string s;
    while (s.size() < 16000) {
      std::string line;
      for (size_t k = 0; k < lineLength; ++k) line += static_cast<char>('a' + rng() % 3);
      s += line + "\r\n";
    }
    return s;
  };
  struct Case {
    const char* name;
    std::string input;
    bool inPieces;
  } cases[] = {
      {"16 KB of 400-byte lines: 41 lines fit beside their bytes", list(398), false},
      {"16 KB of 4-byte lines: 4000 lines do not", list(2), true},
      {"16 KB of 4-byte lines with an LF alone: counted as lines too", "x\n" + list(2).substr(2),
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const testing::ReferenceResult expected = testing::ReferenceDedup(c.input, 1);
    const Result r = RunPieces(c.input, 1, kBudget, 0, 5);
    ASSERT_EQ(r.outcome.status, DedupOutcome::Status::Done) << r.outcome.error;
    EXPECT_EQ(r.scratchFiles > 0, c.inPieces);
    EXPECT_TRUE(r.output == expected.output);
    EXPECT_EQ(r.log, SixLines(expected.duplicates));
  }
}

// The 32-bit program's budget (half its free address space, less the room
// every run needs) holds a 900 MB list of 19-byte lines in memory: its bytes
// and 12 bytes for each of its 47 M lines. A 1.4 GB one goes in pieces.
TEST(MemoryBudget, ListsOfShortLinesInThe32BitProgramsBudget) {
  constexpr uint64_t MiB = uint64_t{1} << 20;
  const uint64_t budget = RunBudget(0, {16 * 1024 * MiB, 3136 * MiB});
  ASSERT_EQ(budget, 1536 * MiB);
  struct Case {
    uint64_t bytes;
    bool fits;
  } cases[] = {
      {900'000'000, true}, {950'000'000, true}, {1'000'000'000, false}, {1'400'000'000, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    EXPECT_EQ(InMemoryCost(c.bytes, c.bytes / 19) <= budget, c.fits);
    EXPECT_GT(InMemoryCost(c.bytes, c.bytes + 1), budget) << "the most lines it could have";
  }
}

TEST(MemoryBudget, FromTheMachinesReadings) {
  constexpr uint64_t MiB = uint64_t{1} << 20, GiB = uint64_t{1} << 30;
  struct Case {
    const char* name;
    MemoryReadings readings;
    uint64_t budget;
  } cases[] = {
      {"64-bit, 16 GiB free, no address limit", {16 * GiB, 0}, 12 * GiB},
      {"32-bit on 64-bit Windows: 4 GiB of addresses, 3.9 free",
       {16 * GiB, 3900 * MiB},
       (3900 - 64) * MiB / 2},
      {"32-bit on 32-bit Windows: 2 GiB, 1.8 free", {3 * GiB, 1843 * MiB}, (1843 - 64) * MiB / 2},
      {"little physical memory rules", {1 * GiB, 3900 * MiB}, 768 * MiB},
      {"an RLIMIT_AS of 512 MiB, 100 used", {16 * GiB, 412 * MiB}, 174 * MiB},
      {"nearly nothing free: the smallest budget", {40 * MiB, 70 * MiB}, kSmallestBudget},
      {"nothing known: one gigabyte", {0, 0}, 1 * GiB},
      {"a container of 1 GiB, 200 MiB used, on a host with 24 GiB free",
       {24 * GiB, 0, 824 * MiB},
       618 * MiB},
      {"a group limit above what the machine has free", {2 * GiB, 0, 8 * GiB}, 1536 * MiB},
      {"a group limit and an address limit", {24 * GiB, 412 * MiB, 1 * GiB}, 174 * MiB},
      {"a group limit alone", {0, 0, 1 * GiB}, 768 * MiB},
  };
  for (const auto& c : cases) EXPECT_EQ(RunBudget(0, c.readings), c.budget) << c.name;
}

TEST(MemoryBudget, TheRoomAControlGroupLeaves) {
  constexpr uint64_t MiB = uint64_t{1} << 20;
  using Files = std::map<std::string, std::string>;
  struct Case {
    const char* name;
    Files files;
    uint64_t room;
  } cases[] = {
      {"no /proc/self/cgroup (not Linux, or no /proc)", {}, 0},
      {"v2 without a limit",
       {{"/proc/self/cgroup", "0::/user.slice/a.scope\n"},
        {"/sys/fs/cgroup/user.slice/a.scope/memory.max", "max\n"},
        {"/sys/fs/cgroup/user.slice/a.scope/memory.current", "5000\n"}},
       0},
      {"v2, a container's own group at the root: 1 GiB, 200 MiB used",
       {{"/proc/self/cgroup", "0::/\n"},
        {"/sys/fs/cgroup/memory.max", "1073741824\n"},
        {"/sys/fs/cgroup/memory.current", "209715200\n"}},
       824 * MiB},
      {"v2, the limit on a group above the process's",
       {{"/proc/self/cgroup", "0::/box/job\n"},
        {"/sys/fs/cgroup/box/job/memory.max", "max\n"},
        {"/sys/fs/cgroup/box/job/memory.current", "100\n"},
        {"/sys/fs/cgroup/box/memory.max", "536870912\n"},
        {"/sys/fs/cgroup/box/memory.current", "104857600\n"}},
       412 * MiB},
      {"v2, limits on two levels: the lesser room",
       {{"/proc/self/cgroup", "0::/box/job\n"},
        {"/sys/fs/cgroup/box/job/memory.max", "314572800\n"},
        {"/sys/fs/cgroup/box/job/memory.current", "0\n"},
        {"/sys/fs/cgroup/box/memory.max", "536870912\n"},
        {"/sys/fs/cgroup/box/memory.current", "419430400\n"}},
       112 * MiB},
      {"v2, more used than the limit: next to nothing",
       {{"/proc/self/cgroup", "0::/\n"},
        {"/sys/fs/cgroup/memory.max", "1048576\n"},
        {"/sys/fs/cgroup/memory.current", "2097152\n"}},
       1},
      {"v1, the memory controller among others",
       {{"/proc/self/cgroup", "5:cpu,cpuacct:/x\n4:memory:/docker/abc\n0::/\n"},
        {"/sys/fs/cgroup/memory/docker/abc/memory.limit_in_bytes", "1073741824\n"},
        {"/sys/fs/cgroup/memory/docker/abc/memory.usage_in_bytes", "209715200\n"}},
       824 * MiB},
      {"v1 without a limit: the largest 63-bit page",
       {{"/proc/self/cgroup", "4:memory:/process/abc\n"},
        {"/sys/fs/cgroup/memory/process/abc/memory.limit_in_bytes", "9223372036854771712\n"},
        {"/sys/fs/cgroup/memory/process/abc/memory.usage_in_bytes", "919101440\n"},
        {"/sys/fs/cgroup/memory/memory.limit_in_bytes", "9223372036854771712\n"}},
       0},
      {"v1 in a container: the host's path is not there, the mount's root is the group",
       {{"/proc/self/cgroup", "4:memory:/docker/abc\n"},
        {"/sys/fs/cgroup/memory/memory.limit_in_bytes", "536870912\n"},
        {"/sys/fs/cgroup/memory/memory.usage_in_bytes", "0\n"}},
       512 * MiB},
      {"a memory controller named like another (memory_x) is not it",
       {{"/proc/self/cgroup", "4:memory_x:/a\n"},
        {"/sys/fs/cgroup/memory/a/memory.limit_in_bytes", "1048576\n"},
        {"/sys/fs/cgroup/memory/memory.limit_in_bytes", "1048576\n"}},
       0},
      {"garbage in the limit",
       {{"/proc/self/cgroup", "0::/\n"}, {"/sys/fs/cgroup/memory.max", "-5\n"}},
       0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const ReadSmallFile read = [&c](const std::string& path) -> std::optional<std::string> {
      const auto found = c.files.find(path);
      if (found == c.files.end()) return std::nullopt;
      return found->second;
    };
    EXPECT_EQ(ControlGroupRoom(read), c.room);
  }
}

// Whether a first-fit placement finds room for the blocks, each in one region,
// as VirtualAlloc finds it.
bool FitsFirstFit(std::vector<uint64_t> regions, const std::vector<uint64_t>& blocks) {
  for (uint64_t block : blocks) {
    auto room = std::find_if(regions.begin(), regions.end(),
                             [block](uint64_t region) { return region >= block; });
    if (room == regions.end()) return false;
    *room -= block;
  }
  return true;
}

TEST(MemoryBudget, ThePiecesFitTheLargestFreeRegionsOfACutUpAddressSpace) {
  constexpr uint64_t MiB = uint64_t{1} << 20, GiB = uint64_t{1} << 30;
  struct Case {
    const char* name;
    std::vector<uint64_t> regions;  // in address order
    uint64_t budget;
  } const cases[] = {
      // DLLs of the dialog, an input method and an anti-virus cut the lower 2 GB.
      {"largest 700 MB of 1.8 GB free",
       {200 * MiB, 700 * MiB, 300 * MiB, 200 * MiB, 200 * MiB, 200 * MiB},
       636 * MiB},
      {"1.8 GB in one region: half of the free room rules", {1843 * MiB}, (1843 - 64) * MiB / 2},
      {"eighteen regions of 100 MB", std::vector<uint64_t>(18, 100 * MiB), 36 * MiB},
      {"nothing larger than 64 MB: the smallest budget", std::vector<uint64_t>(30, 60 * MiB),
       kSmallestBudget},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryReadings readings{.availablePhysical = 16 * GiB, .freeRegions = c.regions};
    for (uint64_t region : c.regions) readings.availableVirtual += region;
    const uint64_t budget = RunBudget(0, readings);
    EXPECT_EQ(budget, c.budget);
    if (budget > kSmallestBudget) {
      // Both pieces' blocks and the overhead find room, or the whole input in memory.
      EXPECT_TRUE(FitsFirstFit(c.regions, {budget / 2, budget / 2, kMemoryOverhead}));
      EXPECT_TRUE(FitsFirstFit(c.regions, {budget, kMemoryOverhead}));
    }
  }
  // The total alone, as before, would have allowed pieces that find no room.
  const std::vector<uint64_t> cut = cases[0].regions;
  const uint64_t byTotal = (1800 - 64) * MiB / 2;
  EXPECT_FALSE(FitsFirstFit(cut, {byTotal / 2, byTotal / 2, kMemoryOverhead}));
}

TEST(MemoryBudget, ABudgetAskedForIsLoweredToWhatTheAddressSpaceGives) {
  constexpr uint64_t MiB = uint64_t{1} << 20, GiB = uint64_t{1} << 30;
  const MemoryReadings cut{.availablePhysical = 16 * GiB,
                           .availableVirtual = 1800 * MiB,
                           .freeRegions = {200 * MiB, 700 * MiB, 300 * MiB, 600 * MiB}};
  const MemoryReadings tiny{
      .availablePhysical = 16 * GiB, .availableVirtual = 70 * MiB, .freeRegions = {70 * MiB}};
  struct Case {
    const char* name;
    uint64_t asked;
    MemoryReadings readings;
    uint64_t lowered;
  } const cases[] = {
      {"4G in a 32-bit process: its largest region", 4 * GiB, cut, 636 * MiB},
      {"less than the region: as asked", 256 * MiB, cut, 256 * MiB},
      {"a few kilobytes, as tests ask: as asked", 8 << 10, cut, 8 << 10},
      {"64-bit, nothing known of the address space: as asked", 64 * GiB, {16 * GiB, 0}, 64 * GiB},
      {"physical memory does not lower it", 4 * GiB, {1 * GiB, 0}, 4 * GiB},
      {"no room at all: the smallest budget", 4 * GiB, tiny, kSmallestBudget},
      {"a control group does not lower it",
       4 * GiB,
       {.availablePhysical = 24 * GiB, .availableInGroup = 824 * MiB},
       4 * GiB},
      {"in a control group, cut up: its largest region",
       4 * GiB,
       {16 * GiB, 1800 * MiB, 824 * MiB, cut.freeRegions},
       636 * MiB},
  };
  for (const Case& c : cases) EXPECT_EQ(RunBudget(c.asked, c.readings), c.lowered) << c.name;
}

TEST(MemoryBudget, TheMachineIsRead) {
  const MemoryReadings r = ReadMachineMemory();
  EXPECT_GT(r.availablePhysical, 0u);
  EXPECT_GE(RunBudget(0, r), kSmallestBudget);
}

}  // namespace
}  // namespace chenglan
