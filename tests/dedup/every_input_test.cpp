// Every kind of input a run takes (a file of bytes, UTF-8 or UTF-16 behind a
// mark, standard input, a union of files and standard input of mixed line
// ends, empty and mark-only files among them) gives in pieces under tiny
// budgets the bytes, counts and progress lines it gives in memory. Budgets move
// one byte at a time and reads give one to three bytes, so that piece and read
// ends fall inside every CR LF and every UTF-16 code unit.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "choppy_file_system.h"
#include "memory_file_system.h"
#include "run_dedup.h"

namespace chenglan {
namespace {

using namespace std::string_literals;

// Inputs as a run is given them: files by name, and what standard input holds.
struct Inputs {
  std::string name;
  std::vector<std::pair<std::string, std::string>> files;
  std::string standardInput;
  std::vector<std::string> paths;  // "-" for standard input
};

struct Result {
  DedupOutcome outcome;
  std::string output;
  std::vector<std::string> log;
  int scratchFiles = 0;
};

Result RunOn(const Inputs& in, uint64_t budget, size_t readsOf, LineEndRule rule) {
  testing::MemoryFileSystem memory;
  for (const auto& [name, bytes] : in.files) memory.files[name] = bytes;
  memory.standardInput = in.standardInput;
  testing::ChoppyFileSystem files(memory, readsOf);
  Result r;
  DedupOptions options;
  options.files = &files;
  options.progress = [&r](std::string_view m, int32_t) { r.log.emplace_back(m); };
  options.memoryBudget = budget;
  options.lineEnds = rule;
  options.standardStreams = true;
  options.outputPath = "out";
  options.engine.threads = 1;
  r.outcome = in.paths.size() == 1 && in.paths[0] != "-"
                  ? RunDedup(
                        in.paths[0], [] { return 1; }, [] { return 0; }, options)
                  : RunDedupUnion(
                        in.paths, [] { return 1; }, [] { return 0; }, options);
  r.output = memory.files["out"];
  r.scratchFiles = files.scratchFiles;
  for (const auto& [name, bytes] : in.files) EXPECT_EQ(memory.files[name], bytes) << "only read";
  return r;
}

// Lines of random units: letters, lone CRs, a NUL, units whose bytes are
// those of CR or LF (U+0D0A, U+0A0D), others beyond ASCII, a lone surrogate;
// a few longer than the smallest pieces. Ends of every kind: CR LF, LF, CR CR
// LF; the last line with or without one.
std::u16string RandomUnits(std::mt19937& rng, size_t lines) {
  const char16_t alphabet[] = {u'a', u'b', u'\r', u'\0', 0x0D0A, 0x0A0D, 0x4E2D, 0x00E9, 0xD800};
  std::vector<std::u16string> pool;
  for (int i = 0; i < 10; ++i) {
    std::u16string line;
    const size_t length = rng() % 7 == 0 ? 30 + rng() % 20 : rng() % 6;
    for (size_t k = 0; k < length; ++k) line += alphabet[rng() % (i % 2 ? 9 : 3)];
    pool.push_back(line);
  }
  const std::u16string ends[] = {u"\r\n", u"\n", u"\r\r\n"};
  std::u16string text;
  for (size_t i = 0; i < lines; ++i) {
    text += pool[rng() % pool.size()];
    if (i + 1 < lines || rng() % 2) text += ends[rng() % 3];
  }
  return text;
}

std::string Utf16(std::u16string_view units, bool bigEndian, bool mark = true) {
  std::string bytes = mark ? (bigEndian ? "\xFE\xFF" : "\xFF\xFE") : "";
  for (char16_t u : units) {
    const char hi = static_cast<char>(u >> 8), lo = static_cast<char>(u & 0xFF);
    bytes += bigEndian ? std::string{hi, lo} : std::string{lo, hi};
  }
  return bytes;
}

// The units as bytes: each unit's low byte, so that bytes above 0x7F come too.
std::string Bytes(std::u16string_view units) {
  std::string bytes;
  for (char16_t u : units) bytes += static_cast<char>(u & 0xFF);
  return bytes;
}

// Every kind of input, from the same random lines.
std::vector<Inputs> EveryKind(std::mt19937& rng) {
  auto units = [&] { return RandomUnits(rng, 6 + rng() % 10); };
  std::vector<Inputs> kinds;
  kinds.push_back({"a file of bytes", {{"a", Bytes(units())}}, "", {"a"}});
  kinds.push_back({"UTF-8 behind its mark", {{"a", "\xEF\xBB\xBF" + Bytes(units())}}, "", {"a"}});
  kinds.push_back({"UTF-16 LE", {{"a", Utf16(units(), false)}}, "", {"a"}});
  kinds.push_back({"UTF-16 BE", {{"a", Utf16(units(), true)}}, "", {"a"}});
  kinds.push_back({"standard input", {}, Bytes(units()), {"-"}});
  kinds.push_back({"standard input in UTF-16 BE", {}, Utf16(units(), true), {"-"}});
  // Unions of one to four lists: empty and mark-only ones among them.
  Inputs bytes{"a union of bytes", {}, "", {}};
  const std::string bytesParts[] = {Bytes(units()), "", "\xEF\xBB\xBF", Bytes(units()),
                                    "\xEF\xBB\xBF" + Bytes(units())};
  const size_t count = 1 + rng() % 4;
  for (size_t k = 0; k < count; ++k) {
    const std::string name = "u" + std::to_string(k);
    // The first has lines, so that the union is long enough to go in pieces.
    bytes.files.push_back({name, k == 0 ? Bytes(units()) : bytesParts[rng() % 5]});
    bytes.paths.push_back(name);
  }
  kinds.push_back(bytes);
  Inputs wide{"a union of UTF-16 in both byte orders and standard input", {}, "", {}};
  const std::string wideParts[] = {Utf16(units(), false), "", "\xFE\xFF", Utf16(units(), true)};
  for (size_t k = 0; k < 4; ++k) {
    const std::string name = "w" + std::to_string(k);
    wide.files.push_back({name, wideParts[rng() % 4]});
    wide.paths.push_back(name);
  }
  wide.standardInput = Utf16(units(), rng() % 2);
  wide.paths.insert(wide.paths.begin() + static_cast<std::ptrdiff_t>(rng() % 5), "-");
  kinds.push_back(wide);
  return kinds;
}

#ifdef _WIN32
constexpr int kRounds = 1;
constexpr uint64_t kBudgetStep = 7;
#else
constexpr int kRounds = 2;
constexpr uint64_t kBudgetStep = 1;
#endif

TEST(EveryInput, InPiecesAsInMemoryWhereverPiecesAndReadsEnd) {
  std::mt19937 rng(20261213);
  const LineEndRule rules[] = {LineEndRule::CrLf, LineEndRule::Auto, LineEndRule::Lf};
  for (int round = 0; round < kRounds; ++round) {
    for (const Inputs& in : EveryKind(rng)) {
      for (const LineEndRule rule : rules) {
        const Result inMemory = RunOn(in, uint64_t{1} << 40, 0, rule);
        ASSERT_EQ(inMemory.outcome.status, DedupOutcome::Status::Done) << inMemory.outcome.error;
        ASSERT_EQ(inMemory.scratchFiles, 0) << in.name << ": in memory";
        int inPieces = 0;
        for (uint64_t budget = 60; budget <= 150; budget += kBudgetStep) {
          const size_t readsOf = budget % 4;  // 0: as the file system gives them
          SCOPED_TRACE(in.name + ", rule " + std::to_string(static_cast<int>(rule)) + ", round " +
                       std::to_string(round) + ", budget " + std::to_string(budget) +
                       ", reads of " + std::to_string(readsOf));
          const Result r = RunOn(in, budget, readsOf, rule);
          ASSERT_EQ(r.outcome.status, DedupOutcome::Status::Done) << r.outcome.error;
          EXPECT_EQ(r.output, inMemory.output);
          EXPECT_EQ(r.outcome.lines, inMemory.outcome.lines);
          EXPECT_EQ(r.outcome.duplicates, inMemory.outcome.duplicates);
          EXPECT_EQ(r.log, inMemory.log);
          inPieces += r.scratchFiles > 0;
        }
        EXPECT_GT(inPieces, 0) << in.name << ": some budgets go in pieces";
      }
    }
  }
}

}  // namespace
}  // namespace chenglan
