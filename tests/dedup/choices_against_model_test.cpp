// The engine against the model: every order, matching rule, filter, count and
// report, over every kind of input (a file of bytes, GBK, UTF-16 in both byte
// orders, a UTF-8 mark, standard input, unions of mixed line ends, empty and
// mark-only lists, lists that cannot be read), under every line-end rule, in
// memory and in pieces under tiny budgets, in memory and on disk: byte for
// byte the same output and removed lines, the same counts and stats.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "against_model.h"
#include "dedup_model.h"
#include "temp_dir.h"
#include "utf16_bytes.h"

namespace chenglan::testing {
namespace {

using namespace std::string_literals;

std::string Utf8(std::u16string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size()) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
    }
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | c >> 6);
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | c >> 12);
      out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | c >> 18);
      out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
      out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

// A list of what loose matching meets: case, each blank at each end, full-width
// forms, empty and blank lines, a lone CR, a NUL, a surrogate pair, lines alike
// in their first sixteen bytes; ends CR LF and LF, the last line without one.
const std::u16string kText =
    u"Apple\r\napple \n\uFF21pple\r\n\u3000APPLE\u00A0\r\n\r\n \t\r\nbanana\rBANANA\r\n"
    u"banana\ncherry\r\n\uFF43herry\r\n\u4E2D\u6587\r\n\u4E2D\u6587\t\r\n"
    u"\xD835\xDC00x\r\n\xD835\xDC00X\r\nz\0ignored\r\nZ\r\n"
    u"same-first-sixteen-bytes-A\r\nsame-first-sixteen-bytes-a\r\nApple\r\nlast"s;
const std::u16string kFirstHalf = kText.substr(0, 40), kSecondHalf = kText.substr(40);

// GBK: second bytes that are ASCII letters or a backslash (81 41, 81 61, B0 5C,
// D4 53, D4 73), full-width letters and U+3000 (A3 C1, A3 C2, A1 A1), the yen
// sign A3 A4 that is no dollar, and the dollar A1 E7 that is.
const std::string kGbk =
    "\x81\x41\r\n\x81\x61\n\xA3\xC1\xA3\xC2\r\nAB\r\nab\r\n\xA1\xA1x\xA1\xA1\r\nx\r\n"
    "\xB0\x5C\r\n\xB0\x5Cz\r\n\xB0\x5CZ\r\n\xD4\x53\r\n\xD4\x73\r\n\xA3\xA4\r\n$\r\n"
    "\xA1\xE7\r\n\r\n";

// GBK bytes that are also UTF-8's 中文 (in GBK 涓枃): in a union of UTF-8 and
// GBK inputs a group is read by its written copy's input.
const std::string kMojibake = "\xE4\xB8\xAD\xE6\x96\x87\r\n";

// A longer list made at random from a few words, each in any case, with
// blanks at its ends, full-width letters and empty lines, ends CR LF or LF:
// many groups of many sizes, and batches and tables that fill and grow.
std::string Generated(bool gbk) {
  const std::vector<std::string> words =
      gbk ? std::vector<std::string>{"apple",
                                     "\xD6\xD0\xCE\xC4",
                                     "\x81\x5C"
                                     "a",
                                     "\x81\x41",
                                     "\x81\x61",
                                     "\xB0\x5C"
                                     "Z",
                                     "kiwi",
                                     ""}
          : std::vector<std::string>{
                "apple", "\xE4\xB8\xAD\xE6\x96\x87",   "Banana",
                "kiwi",  "same-first-sixteen-bytes-x", "same-first-sixteen-bytes-X",
                ""};
  const std::vector<std::string> blanks =
      gbk ? std::vector<std::string>{" ", "\t", "\xA1\xA1"}
          : std::vector<std::string>{" ", "\t", "\xE3\x80\x80", "\xC2\xA0"};
  uint64_t state = gbk ? 7 : 11;
  auto next = [&](uint64_t n) {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return (state >> 33) % n;
  };
  std::string list;
  for (int line = 0; line < 3000; ++line) {
    if (next(6) == 0) list += blanks[next(blanks.size())];
    for (const char c : words[next(words.size())]) {
      const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
      const uint64_t change = letter ? next(8) : 7;
      const char other = static_cast<char>(c ^ 0x20);
      if (change == 0 && gbk) {
        list += "\xA3";
        list += static_cast<char>(c | 0x80);  // row A3: the full-width letter
      } else if (change == 0) {
        const unsigned u = 0xFF00 + static_cast<unsigned char>(c) - 0x20;
        list += static_cast<char>(0xE0 | u >> 12);
        list += static_cast<char>(0x80 | (u >> 6 & 0x3F));
        list += static_cast<char>(0x80 | (u & 0x3F));
      } else {
        list += change < 3 ? other : c;
      }
    }
    if (next(6) == 0) list += blanks[next(blanks.size())];
    list += next(3) == 0 ? "\n" : "\r\n";
  }
  return list;
}

struct Kind {
  const char* name;
  std::vector<std::string> lists;
  bool standardInput = false;
  bool asUnion = false;
  ListEncoding named = ListEncoding::Auto;
  bool ansiIsGbk = true;
};

std::vector<Kind> Kinds() {
  const std::string utf8 = Utf8(kText);
  return {
      {"a UTF-8 file", {utf8}},
      {"a GBK file, the system's code page GBK", {kGbk}},
      {"a GBK file, another code page", {kGbk}, false, false, ListEncoding::Auto, false},
      {"a GBK file named GBK", {kGbk}, false, false, ListEncoding::Gbk, false},
      {"a GBK file named bytes", {kGbk}, false, false, ListEncoding::Bytes, true},
      {"a UTF-8 file named bytes", {utf8}, false, false, ListEncoding::Bytes, true},
      {"UTF-16 LE with its mark", {Le(kText)}},
      {"UTF-16 BE with its mark", {Be(kText)}},
      {"UTF-16 LE without a mark, named",
       {Units(kText, false)},
       false,
       false,
       ListEncoding::Utf16Le},
      {"UTF-16 BE without a mark, named, on standard input",
       {Units(kText, true)},
       true,
       false,
       ListEncoding::Utf16Be},
      {"UTF-16 BE without a mark, named",
       {Units(kText, true)},
       false,
       false,
       ListEncoding::Utf16Be,
       false},
      {"a UTF-8 file named UTF-8", {utf8}, false, false, ListEncoding::Utf8, false},
      {"UTF-8 with its mark", {"\xEF\xBB\xBF" + utf8}},
      {"standard input", {utf8}, true},
      {"standard input in a union", {Utf8(kFirstHalf), Utf8(kSecondHalf)}, true, true},
      {"a union of one", {utf8}, false, true},
      {"a union of four of mixed ends",
       {"Apple\r\nb", "", "APPLE\nB\r\n\r\n\xEF\xBC\xA1pple",
        "\xEF\xBB\xBF"
        "b \r\napple\r"},
       false,
       true},
      {"a union of UTF-16 in both orders",
       {Le(kFirstHalf), Be(kSecondHalf), Le(u"APPLE")},
       false,
       true},
      {"a union after a mark alone", {"\xFE\xFF", Le(kSecondHalf)}, false, true},
      {"a union of UTF-8 and GBK",
       {Utf8(kFirstHalf), kGbk + kMojibake, Utf8(kSecondHalf)},
       false,
       true},
      {"a longer UTF-8 list", {Generated(false)}},
      {"a longer GBK list", {Generated(true)}},
      {"an empty file", {""}},
      {"a UTF-8 mark alone", {"\xEF\xBB\xBF"}},
      {"a UTF-16 mark alone", {"\xFE\xFF"}},
      {"UTF-16 joined to bytes", {"a\r\n", Le(u"b")}, false, true},
      {"UTF-16 of an odd length",
       {"\xFF\xFE"
        "a\0b"s}},
  };
}

constexpr LineEndRule kRules[] = {LineEndRule::CrLf, LineEndRule::Lf, LineEndRule::Auto};

// In memory; in pieces under budgets that force many runs, merges of two runs
// at a time and reads of three bytes; in pieces with whole reads; in memory
// with the sort on four threads from the smallest content.
const EngineSetting kSettings[] = {
    {uint64_t{1} << 40, 0, 0, 1},
    {96, 2, 3, 2},
    {256, 0, 0, 1},
    {uint64_t{1} << 40, 0, 0, 2, "", 4, 64},
};

// Every order x ignore case, trim, fold width, skip empty x filter x counts x
// removed lines; stats asked for every other one.
std::vector<DedupChoices> EveryChoice() {
  std::vector<DedupChoices> all;
  for (const OutputOrder order :
       {OutputOrder::Sorted, OutputOrder::First, OutputOrder::Last, OutputOrder::Count}) {
    for (int rules = 0; rules < 16; ++rules) {
      for (const GroupFilter filter :
           {GroupFilter::All, GroupFilter::Repeated, GroupFilter::Unique}) {
        for (int reports = 0; reports < 4; ++reports) {
          DedupChoices c;
          c.order = order;
          c.matching.ignoreCase = rules & 1;
          c.matching.trim = rules & 2;
          c.matching.foldWidth = rules & 4;
          c.matching.skipEmpty = rules & 8;
          c.filter = filter;
          c.counts = reports & 1;
          if (reports & 2) c.removedPath = "removed";
          c.stats = (all.size() % 2) == 0;
          all.push_back(c);
        }
      }
    }
  }
  return all;
}

struct ModelRunCase {
  const Kind* kind;
  ModelCase c;
  EngineSetting setting;
};

// Runs them on a few threads (a run waits on its writer's thread more than it
// computes); fails with the first few that differ, told in full.
void ExpectAgreement(const std::vector<ModelRunCase>& runs) {
  std::atomic<size_t> next{0};
  std::mutex lock;
  int differing = 0;
  std::string told;
  auto work = [&] {
    for (size_t i; (i = next++) < runs.size();) {
      const ModelRunCase& run = runs[i];
      const std::string why = EngineAgainstModel(run.c, run.setting);
      if (why.empty()) continue;
      const std::lock_guard<std::mutex> held(lock);
      if (++differing <= 5) {
        told += run.kind->name + ": "s + Describe(run.c, run.setting) + "\n" + why;
      }
    }
  };
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) threads.emplace_back(work);
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(differing, 0) << differing << " of " << runs.size() << " runs differ; the first:\n"
                          << told;
}

ModelCase CaseOf(const Kind& kind, LineEndRule rule, DedupChoices choices) {
  choices.matching.encoding = kind.named;
  return {kind.lists, kind.standardInput, kind.asUnion, rule, choices, kind.ansiIsGbk};
}

// Today's run (which knows no named encoding): every kind, rule and setting.
TEST(ChoicesAgainstModel, TodaysRunOverEveryKindOfInput) {
  const std::vector<Kind> kinds = Kinds();
  std::vector<ModelRunCase> runs;
  for (const Kind& kind : kinds) {
    if (kind.named != ListEncoding::Auto) continue;
    for (const LineEndRule rule : kRules) {
      for (const EngineSetting& setting : kSettings) {
        runs.push_back({&kind, CaseOf(kind, rule, DedupChoices{}), setting});
      }
    }
  }
  ExpectAgreement(runs);
}

// On disk, in pieces under a tiny budget: the same bytes, and nothing left
// beside the run's files or in its scratch folder.
TEST(ChoicesAgainstModel, TodaysRunOnDiskLeavesNothingBehind) {
  const std::vector<Kind> kinds = Kinds();
  TempDir dir;
  std::vector<ModelRunCase> runs;
  for (const Kind& kind : kinds) {
    if (kind.named != ListEncoding::Auto || kind.standardInput) continue;
    for (const LineEndRule rule : kRules) {
      EngineSetting setting = kSettings[1];
      setting.folder = dir.Path(std::to_string(runs.size()));
      std::filesystem::create_directory(setting.folder);
      runs.push_back({&kind, CaseOf(kind, rule, DedupChoices{}), setting});
    }
  }
  ExpectAgreement(runs);
}

// Every combination of choices over every kind of input, once in memory and
// once in pieces; the line-end rule and the pieces' setting turn with the
// combination, so that each kind meets each rule under every order and report.
TEST(ChoicesAgainstModel, EveryCombinationOverEveryKindOfInput) {
  const std::vector<Kind> kinds = Kinds();
  const std::vector<DedupChoices> choices = EveryChoice();
  std::vector<ModelRunCase> runs;
  for (size_t k = 0; k < kinds.size(); ++k) {
    for (size_t i = 0; i < choices.size(); ++i) {
      const LineEndRule inMemory = kRules[(i + k) % 3], inPieces = kRules[(i + k + 1) % 3];
      runs.push_back(
          {&kinds[k], CaseOf(kinds[k], inMemory, choices[i]), kSettings[i % 2 == 0 ? 0 : 3]});
      runs.push_back(
          {&kinds[k], CaseOf(kinds[k], inPieces, choices[i]), kSettings[1 + (i / 3) % 2]});
    }
  }
  ExpectAgreement(runs);
}

// On disk, in pieces: one combination in 41 for each kind of input (a
// different one for each kind), and nothing left behind.
TEST(ChoicesAgainstModel, CombinationsOnDiskLeaveNothingBehind) {
  const std::vector<Kind> kinds = Kinds();
  const std::vector<DedupChoices> choices = EveryChoice();
  TempDir dir;
  std::vector<ModelRunCase> runs;
  for (size_t k = 0; k < kinds.size(); ++k) {
    if (kinds[k].standardInput) continue;
    for (size_t i = k % 41; i < choices.size(); i += 41) {
      EngineSetting setting = kSettings[1];
      setting.folder = dir.Path(std::to_string(runs.size()));
      std::filesystem::create_directory(setting.folder);
      runs.push_back({&kinds[k], CaseOf(kinds[k], kRules[i % 3], choices[i]), setting});
    }
  }
  ExpectAgreement(runs);
}

// A list several times the budget goes in pieces, whatever is asked of it.
// The rows that stay in memory are what the engine cannot yet do in pieces:
// the test fails when one of them goes in pieces, so that its mark goes too.
TEST(ChoicesAgainstModel, ListsLargerThanTheBudgetGoInPieces) {
  struct Row {
    const char* kind;
    bool withChoices;  // first copies, case ignored; else today's run
    bool inPieces;
  };
  const Row rows[] = {
      {"a UTF-8 file", false, true},        {"a GBK file, another code page", false, true},
      {"UTF-8 with its mark", false, true}, {"UTF-16 LE with its mark", false, true},
      {"standard input", false, true},      {"standard input in a union", false, true},
      {"a UTF-8 file", true, true},         {"a GBK file, another code page", true, true},
      {"UTF-8 with its mark", true, true},  {"UTF-16 LE with its mark", true, true},
      {"standard input", true, true},       {"standard input in a union", true, true},
  };
  const std::vector<Kind> kinds = Kinds();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.kind + std::string(row.withChoices ? ", with choices" : ""));
    const auto kind = std::find_if(kinds.begin(), kinds.end(),
                                   [&](const Kind& k) { return k.name == std::string(row.kind); });
    ASSERT_NE(kind, kinds.end());
    DedupChoices choices;
    if (row.withChoices) {
      choices.order = OutputOrder::First;
      choices.matching.ignoreCase = true;
    }
    int scratchFiles = 0;
    EXPECT_EQ(
        EngineAgainstModel(CaseOf(*kind, LineEndRule::CrLf, choices), kSettings[1], &scratchFiles),
        "");
    EXPECT_EQ(scratchFiles > 0, row.inPieces) << scratchFiles << " scratch files";
  }
}

// Keys that are the lines' bytes are grouped by the sort: a list stays in
// memory when its bytes, the engine's padding and 12 bytes a line (the bound
// of its lines: its LFs and one) fit, with the map of removed lines (a bit a
// byte, in words) when they are asked for; the groups are then ordered in
// place (with more room, by a second array). A byte less and it goes in
// pieces. All give what the model gives.
// The lines are short, so that the list's bytes are below half the budget,
// where a file is read before the cost is known.
// Short lines of a few words, some repeated, some differing by case only;
// over 64 KiB, so that places need more than one digit of the order's sort.
std::string ShortLines() {
  const char* const words[] = {"kiwi", "Apple", "", "b", "kiwi ", "apple", "z"};
  std::string list;
  for (int i = 0; i < 30000; ++i) {
    list += words[(i * 7 + i / 5) % 7] + (i % 11 ? "" : std::to_string(i % 97)) +
            std::string(i % 3 ? "\n" : "\r\n");
  }
  return list + "last";
}

TEST(ChoicesAgainstModel, ExactKeysStayInMemoryWhenTheirSortFits) {
  const std::string list = ShortLines();
  const Kind kind{"short lines", {list}};
  const uint64_t lines = static_cast<uint64_t>(std::count(list.begin(), list.end(), '\n')) + 1;
  for (const OutputOrder order :
       {OutputOrder::Sorted, OutputOrder::First, OutputOrder::Last, OutputOrder::Count}) {
    for (int variant = 0; variant < 4; ++variant) {
      DedupChoices choices;
      choices.order = order;
      choices.counts = true;
      choices.stats = true;
      choices.filter = variant % 2 ? GroupFilter::Repeated : GroupFilter::All;
      choices.matching.skipEmpty = variant == 3;
      if (variant >= 2) choices.removedPath = "removed";
      const uint64_t removedMap = variant >= 2 ? (list.size() / 64 + 1) * 8 : 0;
      const uint64_t fits = list.size() + 8 + lines * 12 + removedMap;
      for (const uint64_t budget : {uint64_t{1} << 40, fits, fits - 1}) {
        SCOPED_TRACE(std::to_string(static_cast<int>(order)) + ", variant " +
                     std::to_string(variant) + ", budget " + std::to_string(budget));
        EngineSetting setting;
        setting.memoryBudget = budget;
        int scratchFiles = 0;
        EXPECT_EQ(
            EngineAgainstModel(CaseOf(kind, LineEndRule::Auto, choices), setting, &scratchFiles),
            "");
        EXPECT_EQ(scratchFiles > 0, budget < fits) << scratchFiles << " scratch files";
      }
    }
  }
}

// Folded keys are grouped in a hash table, in memory when it fits beside the
// content: the content and its padding (8), a slot of 8 bytes for every two
// lines (at least 4096, in a power of two) with half as many again while the
// table grows, each line's group (24 bytes) and key end (8) three times over,
// the keys' bytes three times over and a group number (4) per line; for the
// sorted and the count orders also the written copies laid out again, a key
// and a 12-byte reference (8 + 12) and a number (4) per line. A byte less and
// the run goes in pieces.
TEST(ChoicesAgainstModel, FoldedKeysStayInMemoryWhenTheirTableAndOrderFit) {
  const std::string list = ShortLines();
  const Kind kind{"short lines", {list}};
  const uint64_t size = list.size();
  const uint64_t lines = static_cast<uint64_t>(std::count(list.begin(), list.end(), '\n')) + 1;
  uint64_t slots = 4096;
  while (slots < lines * 2) slots *= 2;
  const uint64_t table = slots * 12 + lines * (72 + 24) + size * 3;
  for (const OutputOrder order :
       {OutputOrder::Sorted, OutputOrder::First, OutputOrder::Last, OutputOrder::Count}) {
    DedupChoices choices;
    choices.order = order;
    choices.counts = true;
    choices.matching.ignoreCase = true;
    const bool sorts = order == OutputOrder::Sorted || order == OutputOrder::Count;
    const uint64_t fits = size + 8 + table + lines * 4 + (sorts ? size + lines * (8 + 12 + 4) : 0);
    for (const uint64_t budget : {uint64_t{1} << 40, fits, fits - 1}) {
      SCOPED_TRACE(std::to_string(static_cast<int>(order)) + ", budget " + std::to_string(budget));
      EngineSetting setting;
      setting.memoryBudget = budget;
      int scratchFiles = 0;
      EXPECT_EQ(
          EngineAgainstModel(CaseOf(kind, LineEndRule::Auto, choices), setting, &scratchFiles), "");
      EXPECT_EQ(scratchFiles > 0, budget < fits) << scratchFiles << " scratch files";
    }
  }
}

// Keys that are the lines' bytes are grouped by the sort beside other lists'
// sets of keys: the run stays in memory when the inputs' sort (as above) and
// each list's bytes, its padding and its slots (8 bytes each, a third more
// than its lines, its LFs and one, in a power of two of at least 16) fit; a
// byte less and it goes in pieces. The lines are every length from 0 to 24,
// so that the keys end at every place of the eight bytes a hash reads at a
// time, and each is told apart from the ones it begins.
TEST(ChoicesAgainstModel, ExactKeysWithOtherListsStayInMemoryWhenTheirSetsFit) {
  const std::string letters = "abcdefghijklmnopqrstuvwxy";
  std::string inputs, list;
  for (int i = 0; i < 4000; ++i) {
    const std::string line = letters.substr(0, static_cast<size_t>(i * 7 % 25));
    inputs += line + (i % 5 ? "\n" : "\r\n");
    // The list holds every other length, many times, and lines no input has.
    if (i % 2 == 0 && line.size() % 2 == 0) list += line + "\n";
    if (i % 9 == 0) list += line + "!\n";
  }
  const Kind kind{"every length", {inputs}, false, false, ListEncoding::Auto, false};
  auto linesOf = [](const std::string& text) {
    return static_cast<uint64_t>(std::count(text.begin(), text.end(), '\n')) + 1;
  };
  const uint64_t listLines = linesOf(list);
  uint64_t slots = 16;
  while (slots < listLines + listLines / 3 + 1) slots *= 2;
  const uint64_t fits = inputs.size() + 8 + linesOf(inputs) * 12 + list.size() + 8 + slots * 8;
  for (const OutputOrder order :
       {OutputOrder::Sorted, OutputOrder::First, OutputOrder::Last, OutputOrder::Count}) {
    for (const bool intersect : {false, true}) {
      DedupChoices choices;
      choices.order = order;
      choices.counts = order == OutputOrder::Count;
      choices.stats = true;
      choices.lists = {{"", intersect}};
      ModelCase c = CaseOf(kind, LineEndRule::Auto, choices);
      c.others = {list};
      for (const uint64_t budget : {uint64_t{1} << 40, fits, fits - 1}) {
        SCOPED_TRACE(std::to_string(static_cast<int>(order)) + (intersect ? ", intersect" : "") +
                     ", budget " + std::to_string(budget));
        EngineSetting setting;
        setting.memoryBudget = budget;
        int scratchFiles = 0;
        EXPECT_EQ(EngineAgainstModel(c, setting, &scratchFiles), "");
        EXPECT_EQ(scratchFiles > 0, budget < fits) << scratchFiles << " scratch files";
      }
    }
  }
}

// A GBK list whose first 64 KiB are ASCII is GBK all the same: the second
// bytes of its characters are no letters to fold, and 81 41 and 81 61 stay two
// lines under -i, in memory and read as a stream alike.
// Where GBK is not the code page such a list may be GBK all the same: its
// bytes compare as bytes, but case leaves 81 41 and 81 61 apart too.
TEST(ChoicesAgainstModel, AGbkListIsGbkPastItsFirst64KiB) {
  std::string ascii;
  while (ascii.size() < (size_t{64} << 10)) ascii += "keyword\r\n";
  for (const bool ansiIsGbk : {true, false}) {
    SCOPED_TRACE(ansiIsGbk ? "the code page GBK" : "another code page");
    const Kind kind{"GBK after 64 KiB of ASCII",
                    {ascii + "\x81\x41\r\n\x81\x61\r\n"},
                    false,
                    false,
                    ListEncoding::Auto,
                    ansiIsGbk};
    DedupChoices choices;
    choices.order = OutputOrder::First;
    choices.matching.ignoreCase = true;
    for (const EngineSetting& setting : kSettings) {
      EXPECT_EQ(EngineAgainstModel(CaseOf(kind, LineEndRule::CrLf, choices), setting), "");
    }
    // Without a rule that folds, its characters still meet a UTF-8 list's.
    choices.matching.ignoreCase = false;
    choices.lists = {{"", false}};
    ModelCase c = CaseOf(kind, LineEndRule::CrLf, choices);
    c.others = {"\xE4\xB8\x84\r\n"};  // 丄, 81 41 in GBK
    for (const EngineSetting& setting : kSettings) EXPECT_EQ(EngineAgainstModel(c, setting), "");
  }
}

// A list of bytes that are no UTF-8, where GBK is not the code page, may be
// GBK (a list made on a Chinese Windows): case never folds a letter that may
// be a character's second byte, so 丄 (81 41) and 乤 (81 61) stay two lines,
// in the inputs and in an other list alike; 81 30 is no character, and the
// letter after it folds. Named bytes, every letter folds. In memory, in many
// pieces merged two runs at a time, and in pieces merged at once.
TEST(ChoicesAgainstModel, BytesThatMayBeGbkKeepTheirCharactersApartUnderCase) {
  const std::string input = "\x81\x41\r\n\x81\x61\r\nAB\r\nab\r\n\x81\x30Q\r\n\x81\x30q\r\n";
  struct Row {
    const char* what;
    ListEncoding named;
    std::vector<std::string> others;
    std::string output;
  };
  const Row rows[] = {
      {"guessed", ListEncoding::Auto, {}, "\x81\x41\r\n\x81\x61\r\nAB\r\n\x81\x30Q\r\n"},
      {"guessed, except a list",
       ListEncoding::Auto,
       {"\x81\x61\r\nAb\r\n"},
       "\x81\x41\r\n\x81\x30Q\r\n"},
      {"bytes named", ListEncoding::Bytes, {}, "\x81\x41\r\nAB\r\n\x81\x30Q\r\n"},
      {"bytes named, except a list", ListEncoding::Bytes, {"\x81\x61\r\nAb\r\n"}, "\x81\x30Q\r\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const Kind kind{row.what, {input}, false, false, row.named, false};
    DedupChoices choices;
    choices.order = OutputOrder::First;
    choices.matching.ignoreCase = true;
    for (size_t l = 0; l < row.others.size(); ++l) choices.lists.push_back({"", false});
    ModelCase c = CaseOf(kind, LineEndRule::CrLf, choices);
    c.others = row.others;
    EXPECT_EQ(ModelRun(c.lists, c.rule, c.choices, c.ansiIsGbk, c.others).output, row.output);
    for (const EngineSetting& setting : kSettings) EXPECT_EQ(EngineAgainstModel(c, setting), "");
  }
}

// Lists meet the inputs by their characters whatever encoding is named for
// the inputs: each list is read by its mark, else as UTF-16 of the named
// order when UTF-16 is named and it holds a NUL, else as UTF-8 when it is,
// else as GBK when GBK is named or is the code page. So naming what the
// program would guess changes nothing. With bytes named, and a GBK list where
// nothing makes it GBK, lists compare byte for byte: 中文 meets only its own
// bytes, while ASCII still meets ASCII. Each list holds 中文 and APPLE of the
// inputs' 中文, Apple, keep; except and intersect, with case ignored (the
// groups' table) and without (the sort and its sets), in memory and in pieces.
TEST(ChoicesAgainstModel, ListsMeetTheInputsUnderEveryNamedEncoding) {
  const std::u16string lines = u"\u4E2D\u6587\r\nApple\r\nkeep\r\n\u4E2D\u6587\r\n";
  const std::u16string listLines = u"\u4E2D\u6587\r\nAPPLE\r\nnone\r\n";
  enum class As { Utf8, Gbk, Le, Be, BareLe, BareBe };
  // The lines in an encoding; 中文 is D6 D0 CE C4 in GBK.
  auto bytes = [](std::u16string_view text, As as) {
    std::string out;
    switch (as) {
      case As::Utf8:
        return Utf8(text);
      case As::Gbk:
        for (const char16_t c : text) {
          if (c == u'\u4E2D') {
            out += "\xD6\xD0";
          } else if (c == u'\u6587') {
            out += "\xCE\xC4";
          } else {
            out += static_cast<char>(c);
          }
        }
        return out;
      case As::Le:
        return Le(text);
      case As::Be:
        return Be(text);
      case As::BareLe:
        return Units(text, false);
      case As::BareBe:
        return Units(text, true);
    }
    return out;
  };
  struct Row {
    const char* what;
    ListEncoding named;
    bool ansiIsGbk;
    As inputs;
  };
  const Row rows[] = {
      {"GBK guessed", ListEncoding::Auto, true, As::Gbk},
      {"GBK named, as guessed", ListEncoding::Gbk, true, As::Gbk},
      {"GBK named, another code page", ListEncoding::Gbk, false, As::Gbk},
      {"UTF-8 guessed", ListEncoding::Auto, false, As::Utf8},
      {"UTF-8 named", ListEncoding::Utf8, false, As::Utf8},
      {"UTF-8 named, the code page GBK", ListEncoding::Utf8, true, As::Utf8},
      {"UTF-16 LE by its mark", ListEncoding::Auto, true, As::Le},
      {"UTF-16 LE named, as its mark", ListEncoding::Utf16Le, true, As::Le},
      {"UTF-16 LE named, no mark", ListEncoding::Utf16Le, true, As::BareLe},
      {"UTF-16 BE named, no mark, another code page", ListEncoding::Utf16Be, false, As::BareBe},
      {"bytes named over GBK", ListEncoding::Bytes, true, As::Gbk},
  };
  // What is written: the lines whose characters the list meets, or only
  // its ASCII where it compares byte for byte.
  struct Variant {
    bool ignoreCase, intersect;
    std::u16string meets, bytesOnly;
  };
  const Variant variants[] = {
      {true, false, u"keep\r\n", u"\u4E2D\u6587\r\nkeep\r\n"},
      {true, true, u"\u4E2D\u6587\r\nApple\r\n", u"Apple\r\n"},
      {false, false, u"Apple\r\nkeep\r\n", u"\u4E2D\u6587\r\nApple\r\nkeep\r\n"},
      {false, true, u"\u4E2D\u6587\r\n", u""},
  };
  const EngineSetting settings[] = {kSettings[0], kSettings[1], kSettings[2]};
  std::vector<ModelRunCase> runs;
  std::vector<Kind> kinds;
  kinds.reserve(std::size(rows) * 6);
  for (const Row& row : rows) {
    const bool named16 = row.named == ListEncoding::Utf16Le || row.named == ListEncoding::Utf16Be;
    std::vector<As> lists = {As::Utf8, As::Gbk, As::Le, As::Be};
    if (named16) lists.push_back(row.named == ListEncoding::Utf16Le ? As::BareLe : As::BareBe);
    for (const As list : lists) {
      const bool gbkRead = row.ansiIsGbk || row.named == ListEncoding::Gbk;
      const bool byBytes =
          row.named == ListEncoding::Bytes ? list != As::Gbk : list == As::Gbk && !gbkRead;
      kinds.push_back(
          {row.what, {bytes(lines, row.inputs)}, false, false, row.named, row.ansiIsGbk});
      for (const Variant& v : variants) {
        SCOPED_TRACE(std::string(row.what) + ", list " + std::to_string(static_cast<int>(list)) +
                     (v.ignoreCase ? ", -i" : "") + (v.intersect ? ", intersect" : ", except"));
        DedupChoices choices;
        choices.order = OutputOrder::First;
        choices.matching.ignoreCase = v.ignoreCase;
        choices.lists = {{"", v.intersect}};
        ModelCase c = CaseOf(kinds.back(), LineEndRule::CrLf, choices);
        c.others = {bytes(listLines, list)};
        const std::u16string written = byBytes ? v.bytesOnly : v.meets;
        // The output keeps the inputs' form: a mark only where they had one.
        const std::string expected = bytes(written, row.inputs);
        EXPECT_EQ(ModelRun(c.lists, c.rule, c.choices, c.ansiIsGbk, c.others).output, expected);
        for (const EngineSetting& setting : settings) runs.push_back({&kinds.back(), c, setting});
      }
    }
  }
  ExpectAgreement(runs);
}

// A list UTF-8 for its first 64 KiB and not past them is no UTF-8, read
// whole or in pieces, as a file, from standard input, in a union (each input
// by its own bytes) and as an other list: ＡＢ and AB stay two lines under -i
// --fold-width; read as GBK (the system's code page) 81 41 and 81 61 stay two
// lines too, read as bytes (another code page) they are one.
TEST(ChoicesAgainstModel, AListIsUtf8OnlyWhenAllOfItIs) {
  std::string ascii;
  while (ascii.size() < (size_t{64} << 10)) ascii += "keyword\r\n";
  const std::string late =
      ascii + "\xEF\xBC\xA1\xEF\xBC\xA2\r\nAB\r\nab\r\n\x81\x41\r\n\x81\x61\r\n\xFF\xFE\r\n";
  const std::string utf8 = "AB\r\n\xEF\xBC\xA1\xEF\xBC\xA2\r\nz\r\n";
  struct Shape {
    const char* name;
    std::vector<std::string> lists;
    bool standardInput, asUnion;
    std::vector<std::string> others;  // except lists
    int otherFromStandardInput;
  };
  const Shape shapes[] = {
      {"a file", {late}, false, false, {}, -1},
      {"standard input", {late}, true, false, {}, -1},
      {"a union", {utf8, late}, false, true, {}, -1},
      {"a union, standard input first", {late, utf8}, true, true, {}, -1},
      {"an other list", {utf8}, false, false, {late}, -1},
      {"an other list on standard input", {utf8}, false, false, {late}, 0},
  };
  std::vector<Kind> kinds;
  kinds.reserve(std::size(shapes) * 2);  // the runs point at them
  std::vector<ModelRunCase> runs;
  for (const bool gbk : {true, false}) {
    for (const Shape& shape : shapes) {
      kinds.push_back(
          {shape.name, shape.lists, shape.standardInput, shape.asUnion, ListEncoding::Auto, gbk});
      DedupChoices choices;
      choices.order = OutputOrder::First;
      choices.matching.ignoreCase = true;
      choices.matching.foldWidth = true;
      choices.counts = true;
      choices.stats = true;
      for (size_t l = 0; l < shape.others.size(); ++l) choices.lists.push_back({"", false});
      ModelCase c = CaseOf(kinds.back(), LineEndRule::CrLf, choices);
      c.others = shape.others;
      c.otherFromStandardInput = shape.otherFromStandardInput;
      for (const EngineSetting& setting : kSettings) runs.push_back({&kinds.back(), c, setting});
    }
  }
  ExpectAgreement(runs);
}

// Other lists as people keep them: UTF-8 with LF, UTF-16 from Notepad (a mark,
// CR LF), GBK with CR LF, UTF-16 BE, an empty list, a mark and an empty line,
// and a UTF-16 list of an odd length; each holds some of kText's lines under
// other cases, blanks and widths, a surrogate pair, and lines no input has.
const std::string kOtherUtf8 =
    Utf8(u"apple\nBANANA\n\uFF43herry\n\xD835\xDC00x\n\u4E2D\u6587\nnot-in-inputs\n");
const std::string kOtherNotepad =
    Le(u"APPLE\r\nbanana\r\n\u3000\u4E2D\u6587\r\n\xD835\xDC00X\r\nlast\r\nnone\r\n");
const std::string kOtherGbk = "\x81\x41\r\nab\r\n\xB0\x5C\r\nApple\r\n\xA3\xC1\xA3\xC2\r\n";
const std::string kOtherBe = Be(u"z\r\nsame-first-sixteen-bytes-A\r\n\uFF21pple");
// kText's lines in GBK with CR LF (中文, 　中文 and 中文 with a tab, ＡＰＰＬＥ,
// ｃherry, a character UTF-8 lists lack), and kGbk's in UTF-8 with LF and in
// UTF-16 from Notepad (丄 乤 癨 許, ￥, ＄, ＡＢ): each meets the other
// encoding's lines by their characters, under each rule.
const std::string kOtherGbkOfText =
    "\xD6\xD0\xCE\xC4\r\n\xA1\xA1\xD6\xD0\xCE\xC4\r\n\xD6\xD0\xCE\xC4\t\r\n"
    "\xA3\xC1\xA3\xD0\xA3\xD0\xA3\xCC\xA3\xC5\r\n\xA3\xE3herry\r\n\xB0\x5C\r\n";
const std::u16string kGbkLines =
    u"\u4E04\n\u4E64\n\u7668z\n\u8A31\n\uFFE5\n\uFF04\n\uFF21\uFF22\n\u3000x\n";
const std::string kOtherUtf8OfGbk = Utf8(kGbkLines);

// Every third line of a list, from its line `from` on.
std::string EveryThirdLine(const std::string& list, int from) {
  std::string out;
  int line = 0;
  for (size_t at = 0; at < list.size();) {
    const size_t end = std::min(list.find('\n', at), list.size() - 1) + 1;
    if (line++ % 3 == from) out += list.substr(at, end - at);
    at = end;
  }
  return out;
}

struct Others {
  const char* name;
  std::vector<std::string> bytes;
  std::vector<bool> intersect;
  bool fromStandardInput = false;  // the first of them
};

std::vector<Others> OtherListSets() {
  return {
      {"except a UTF-8 list", {kOtherUtf8}, {false}},
      {"intersect a UTF-16 list from Notepad", {kOtherNotepad}, {true}},
      {"except UTF-8 and GBK", {kOtherUtf8, kOtherGbk}, {false, false}},
      {"intersect UTF-16 LE and BE", {kOtherNotepad, kOtherBe}, {true, true}},
      {"except GBK, intersect UTF-8", {kOtherGbk, kOtherUtf8}, {false, true}},
      {"except an empty list, intersect an empty line", {"", "\xEF\xBB\xBF\r\n"}, {false, true}},
      {"except a UTF-16 list of an odd length",
       {"\xFF\xFE"
        "a"},
       {false}},
      {"except UTF-16 from standard input", {kOtherNotepad, kOtherUtf8}, {false, true}, true},
      {"except GBK of UTF-8 lines", {kOtherGbkOfText}, {false}},
      {"intersect GBK of UTF-8 lines", {kOtherGbkOfText}, {true}},
      {"except UTF-8 of GBK lines", {kOtherUtf8OfGbk}, {false}},
      {"intersect UTF-16 of GBK lines", {Le(kGbkLines)}, {true}},
      {"intersect UTF-8 and Notepad, except UTF-16 BE",
       {kOtherUtf8, kOtherNotepad, kOtherBe},
       {true, true, false}},
      // Many keys, many of them again: sets whose slots fill and wrap, and
      // more groups than a batch of lookups.
      {"except and intersect thirds of the longer lists",
       {EveryThirdLine(Generated(false), 0),
        EveryThirdLine(Generated(false), 1) + EveryThirdLine(Generated(true), 1)},
       {false, true}},
  };
}

ModelCase WithOthers(ModelCase c, const Others& others) {
  for (size_t l = 0; l < others.bytes.size(); ++l) {
    c.choices.lists.push_back({"", others.intersect[l]});
  }
  c.others = others.bytes;
  if (others.fromStandardInput) c.otherFromStandardInput = 0;
  return c;
}

// Every set of other lists against every kind of input, under every order,
// matching rule and line-end rule, with counts, filters and removed lines
// turning with them: in memory and under tiny budgets (a list on standard
// input too) the model's output, counts and stats.
TEST(ChoicesAgainstModel, OtherListsOverEveryKindOfInput) {
  const std::vector<Kind> kinds = Kinds();
  const std::vector<Others> sets = OtherListSets();
  std::vector<ModelRunCase> runs;
  for (size_t k = 0; k < kinds.size(); ++k) {
    for (size_t o = 0; o < sets.size(); ++o) {
      if (sets[o].fromStandardInput && kinds[k].standardInput) continue;
      for (int i = 0; i < 64; ++i) {
        DedupChoices choices;
        choices.order = static_cast<OutputOrder>(i % 4);
        const int rules = i / 4;
        choices.matching.ignoreCase = rules & 1;
        choices.matching.trim = rules & 2;
        choices.matching.foldWidth = rules & 4;
        choices.matching.skipEmpty = rules & 8;
        choices.filter = static_cast<GroupFilter>((i + k) % 3);
        choices.counts = (i + o) % 2;
        if ((i + k + o) % 3 == 0) choices.removedPath = "removed";
        choices.stats = true;
        const ModelCase c = WithOthers(CaseOf(kinds[k], kRules[(i + k + o) % 3], choices), sets[o]);
        runs.push_back({&kinds[k], c, kSettings[i % 2 == 0 ? 0 : 3]});
        // In pieces under each order: 0, 17, 34, 51.
        if (i % 17 == 0) runs.push_back({&kinds[k], c, kSettings[1 + (i / 17) % 2]});
      }
    }
  }
  ExpectAgreement(runs);
}

// Keys brought to the inputs' characters are copied, and grow: a GBK euro
// sign (0x80 alone) to three bytes of UTF-8, a UTF-8 character past U+FFFF to
// six bytes of UTF-16's form. Under every budget from far too small to
// plenty the run gives the model's lines, in pieces or in memory: never
// refused for want of memory that its estimate promised.
TEST(ChoicesAgainstModel, ListsWhoseKeysGrowWhenBroughtOverFitEveryBudget) {
  const std::string euros = "\x80\r\n\x80\x80\x80\r\nx\r\n\x80\x80\x80\x80\x80\x80\x80\x80\r\n";
  const std::u16string wide = u"\xD835\xDC00\n\xD835\xDC00\xD835\xDC00\nx\n";
  struct Row {
    Kind kind;
    std::string list;
  };
  const std::vector<Row> rows = {
      {{"UTF-8 inputs, a GBK list of euro signs", {Utf8(u"\u20AC\n\u20AC\u20AC\u20AC\ny\n")}},
       euros},
      {{"UTF-16 inputs, a UTF-8 list past U+FFFF", {Le(wide + u"y\n")}}, Utf8(wide)},
      // UTF-16 named, a list without a NUL is no UTF-16: its characters are
      // brought to the inputs' form, surrogates and all.
      {{"UTF-16 inputs named without a mark, a UTF-8 list past U+FFFF",
        {Units(wide + u"y\n", false)},
        false,
        false,
        ListEncoding::Utf16Le},
       Utf8(wide)},
      // Naming what is guessed: the GBK list is GBK all the same, and grows.
      {{"UTF-8 inputs named UTF-8, a GBK list of euro signs",
        {Utf8(u"\u20AC\n\u20AC\u20AC\u20AC\ny\n")},
        false,
        false,
        ListEncoding::Utf8},
       euros},
      {{"GBK inputs, a UTF-8 list", {kGbk}}, kOtherUtf8OfGbk},
      {{"a union of UTF-8 and GBK, a GBK list of euro signs",
        {Utf8(u"\u20AC\n\u20AC\u20AC\u20AC\n"), kGbk},
        false,
        true},
       euros},
      // Inputs named GBK, a list behind a UTF-16 mark is still read as UTF-16:
      // its units (no LF among them) are ideographs brought to GBK, never
      // longer there.
      {{"ASCII inputs named GBK, a UTF-16 list of ideographs",
        {"i\r\n"},
        false,
        false,
        ListEncoding::Gbk},
       std::string("\xFF\xFE\r\n\xB3\xCE\xE1\xB0\r\n\xC8\xA5\xD6\xD8\r\ncherry\r\n")},
  };
  std::vector<ModelRunCase> runs;
  for (const Row& row : rows) {
    DedupChoices choices;
    choices.stats = true;
    choices.lists = {{"", false}};
    ModelCase c = CaseOf(row.kind, LineEndRule::Auto, choices);
    c.others = {row.list};
    for (uint64_t budget = 32; budget < 2048; budget += 3) {
      EngineSetting setting;
      setting.memoryBudget = budget;
      runs.push_back({&row.kind, c, setting});
    }
  }
  ExpectAgreement(runs);
}

// On disk: the lists untouched, and nothing left beside the run's files.
TEST(ChoicesAgainstModel, OtherListsOnDiskLeaveNothingBehind) {
  const std::vector<Kind> kinds = Kinds();
  const std::vector<Others> sets = OtherListSets();
  TempDir dir;
  std::vector<ModelRunCase> runs;
  for (size_t k = 0; k < kinds.size(); ++k) {
    if (kinds[k].standardInput) continue;
    for (size_t o = 0; o < sets.size(); ++o) {
      if (sets[o].fromStandardInput) continue;
      DedupChoices choices;
      choices.order = static_cast<OutputOrder>((k + o) % 4);
      choices.matching.ignoreCase = true;
      choices.removedPath = "removed";
      EngineSetting setting = kSettings[0];
      setting.folder = dir.Path(std::to_string(runs.size()));
      std::filesystem::create_directory(setting.folder);
      runs.push_back(
          {&kinds[k], WithOthers(CaseOf(kinds[k], kRules[o % 3], choices), sets[o]), setting});
    }
  }
  ExpectAgreement(runs);
}

}  // namespace
}  // namespace chenglan::testing
