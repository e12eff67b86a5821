// The engine against the straightforward record pipeline, on inputs large and
// awkward enough to reach every path of its sort, with every knob turned.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "engine/dedup_engine.h"
#include "engine/line_key.h"
#include "engine/line_scan.h"
#include "engine/sorted_lines.h"
#include "reference_pipeline.h"
#include "text.h"

namespace chenglan {
namespace {

using namespace std::string_literals;

// Sink for the engine's appenders: each line is stored with CR LF after it, the ending the
// generated inputs use, so whole outputs compare as bytes.
struct Collect {
  std::string bytes;
  void AppendLine(std::string_view s) { (bytes += s) += "\r\n"; }
};

struct Result {
  std::string mode1, mode2;
  uint64_t lines = 0, duplicates = 0;
};

// Builds SortedLines over a copy of the input and collects it once through each appender, so both
// can be held to one reference; Offset is the width of the engine's offsets, run below as uint32_t
// and as uint64_t.
template <class Offset>
Result Engine(const std::string& input, const EngineTuning& tuning) {
  std::vector<char> content(input.begin(), input.end());
  // SortedLines is told of only input.size() bytes; the kPadding bytes after them are filled with
  // 'P' rather than left zero, so they do not already hold a NUL.
  content.resize(input.size() + SortedLines<Offset>::kPadding,
                 'P');  // the engine writes its own ends
  const SortedLines<Offset> lines(content.data(), input.size(), tuning);
  Result r;
  Collect one, two;
  AppendByMode1(lines, one);
  AppendByMode2(lines, two);
  r.mode1 = std::move(one.bytes);
  r.mode2 = std::move(two.bytes);
  r.lines = lines.Count();
  r.duplicates = lines.Duplicates();
  return r;
}

// Kinds of input that stress different parts of the sort.
std::string Generate(const std::string& kind, std::mt19937& rng, int lines) {
  auto pick = [&](const std::string& alphabet) { return alphabet[rng() % alphabet.size()]; };
  std::vector<std::string> pool;
  std::string input;
  auto line = [&](const std::string& text) {
    input += text;
    input += "\r\n";
  };
  if (kind == "long shared prefixes") {
    // URL-like: few prefixes of 20-70 bytes, then short tails; many repeats.
    for (int i = 0; i < 6; ++i) {
      std::string p = "https://www.example.com/";
      for (int k = rng() % 48; k > 0; --k) p += pick("abc/");
      pool.push_back(p);
    }
    // Tails run from 0 to lines / 2, so with 6000 lines each of the six prefixes draws from 3001
    // tails and many lines repeat.
    for (int i = 0; i < lines; ++i)
      line(pool[rng() % pool.size()] + std::to_string(rng() % (lines / 2 + 1)));
  } else if (kind == "many duplicates") {
    // Forty pooled strings of 0 to 23 bytes, drawn one byte at a time from two letters and two
    // high bytes; 6000 lines over 40 entries give each about 150 copies.
    for (int i = 0; i < 40; ++i) {
      std::string s;
      for (int k = rng() % 24; k > 0; --k) s += pick("ab\xC4\xBF");
      pool.push_back(s);
    }
    for (int i = 0; i < lines; ++i) line(pool[rng() % pool.size()]);
  } else if (kind == "control bytes") {
    // NUL, lone CR and LF, high bytes, empty lines, CR before CR LF.
    const std::string alphabet = "ab\r\n\0\x80\xff z"s;
    // The s suffix keeps the alphabet's NUL, where a plain literal would stop; one line in five
    // gets no CR LF, so its bytes run on into the next.
    for (int i = 0; i < lines; ++i) {
      std::string s;
      for (int k = rng() % 20; k > 0; --k) s += pick(alphabet);
      input += s;
      if (rng() % 5 != 0) input += "\r\n";
    }
  } else if (kind == "lengths around eight") {
    // Lines that end at, just before and just after a key's eight bytes.
    for (int i = 0; i < lines; ++i) {
      // Six to eighteen q bytes put lengths on both sides of eight; half the lines get one byte
      // turned into p or r, which sort before and after q.
      std::string s(6 + rng() % 13, 'q');
      if (rng() % 2) s[rng() % s.size()] = pick("pr");
      line(s);
    }
  } else if (kind == "very long lines") {
    // lines / 50 records, 120 for 6000 lines: 3000 L bytes, up to 39 m bytes, one of x, y or z,
    // then 1 to 3000 more L bytes; half are written twice in a row.
    const std::string shared(3000, 'L');
    for (int i = 0; i < lines / 50; ++i) {
      std::string s =
          shared + std::string(rng() % 40, 'm') + pick("xyz") + shared.substr(rng() % 3000);
      line(s);
      if (rng() % 2) line(s);
    }
  }
  return input;
}

TEST(SortedLines, MatchesTheRecordPipelineWithEveryKnobTurned) {
  const EngineTuning tunings[] = {
      {.threads = 1},
      {.threads = 2},
      // Everything split, dealt by bytes and sorted in the smallest groups, on three threads.
      {.threads = 3, .parallelBytes = 1, .smallGroup = 1, .radixAbove = 1, .splitAbove = 1},
      // Comparison sorts only, insertion for up to 32 lines.
      {.threads = 2,
       .parallelBytes = 1,
       .smallGroup = 32,
       .radixAbove = 1u << 30,
       .splitAbove = 50},
      {.threads = 4, .parallelBytes = 64, .smallGroup = 3, .radixAbove = 40, .splitAbove = 0},
  };
  const char* kinds[] = {"long shared prefixes", "many duplicates", "control bytes",
                         "lengths around eight", "very long lines"};
  // A fixed seed gives the same inputs on every run, so a failure repeats.
  std::mt19937 rng(31337);
  for (const char* kind : kinds) {
    const std::string input = Generate(kind, rng, 6000);
    // The reference runs with 1 and with 2 must agree, since the engine's mode1 and mode2 outputs
    // are both compared with reference1 alone.
    const auto reference1 = testing::ReferenceDedup(input, 1);
    const auto reference2 = testing::ReferenceDedup(input, 2);
    ASSERT_EQ(reference1.output, reference2.output);
    for (size_t t = 0; t < std::size(tunings); ++t) {
      SCOPED_TRACE(std::string(kind) + ", tuning " + std::to_string(t));
      const Result r = Engine<uint32_t>(input, tunings[t]);
      EXPECT_EQ(r.lines, static_cast<uint64_t>(reference1.lines));
      EXPECT_EQ(r.duplicates, static_cast<uint64_t>(reference1.duplicates));
      EXPECT_TRUE(r.mode1 == reference1.output) << "mode 1 differs";
      EXPECT_TRUE(r.mode2 == reference1.output) << "mode 2 differs";
    }
    // Eight-byte offsets run once per kind, with the tuning that splits everything, and only mode1
    // is checked.
    const Result wide = Engine<uint64_t>(input, tunings[2]);
    EXPECT_TRUE(wide.mode1 == reference1.output) << kind << ": eight-byte offsets";
  }
}

TEST(SortedLines, SmallInputsOnManyThreads) {
  // Fewer lines than threads, pieces and buckets; the split rule's edges.
  const std::string inputs[] = {
      "",   "\r\n",     "\r\n\r\n",    "a",         "a\r\n", "\r",
      "\n", "\r\r\n\n", "b\r\na\r\nb", "x\0\r\nx"s, "\0"s,   "ab\r\n\r\nab\r\n\r\n"};
  // The s suffix keeps the NUL in "x\0\r\nx" and "\0"; without it those inputs would end at the
  // NUL.
  for (const auto& input : inputs) {
    SCOPED_TRACE(::testing::PrintToString(input));
    const auto reference = testing::ReferenceDedup(input, 1);
    // All four thresholds at 1 on five threads; only both outputs and the duplicate count are
    // compared here, not the line count.
    const Result r = Engine<uint32_t>(
        input,
        {.threads = 5, .parallelBytes = 1, .smallGroup = 1, .radixAbove = 1, .splitAbove = 1});
    EXPECT_EQ(r.mode1, reference.output);
    EXPECT_EQ(r.mode2, reference.output);
    EXPECT_EQ(r.duplicates, static_cast<uint64_t>(reference.duplicates));
  }
}

// For both line ends, 300 random inputs of up to 199 bytes of a, b, CR and LF are scanned whole,
// then in 1 to 7 pieces cut by CutAtLineEnds, and must give the same (begin, end) pairs in the
// same order.
TEST(LineScan, PiecesHoldTheSameLinesAsOneScan) {
  std::mt19937 rng(5);
  for (const LineEnd end : {LineEnd::CrLf, LineEnd::Lf}) {
    const std::string_view endBytes = LineEndBytes(end);
    for (int round = 0; round < 300; ++round) {
      std::string input;
      for (int k = rng() % 200; k > 0; --k) input += "ab\r\n"[rng() % 4];
      std::vector<std::pair<size_t, size_t>> whole, pieced;
      auto into = [](auto& lines) {
        return [&lines](size_t b, size_t e) { lines.emplace_back(b, e); };
      };
      ForEachLineIn(input.data(), 0, input.size(), end, into(whole));
      for (unsigned parts = 1; parts <= 7; ++parts) {
        const std::vector<size_t> cuts = CutAtLineEnds(input.data(), input.size(), parts, end);
        ASSERT_EQ(cuts.front(), 0u);
        ASSERT_EQ(cuts.back(), input.size());
        // Cutting may give fewer pieces than asked for, never more.
        ASSERT_LE(cuts.size(), parts + 1);
        pieced.clear();
        for (size_t p = 0; p + 1 < cuts.size(); ++p) {
          ASSERT_TRUE(cuts[p] < cuts[p + 1] || input.empty());
          if (p > 0) {
            // Every cut but the first falls right after a whole line end, so no line straddles two
            // pieces.
            ASSERT_EQ(input.substr(cuts[p] - endBytes.size(), endBytes.size()), endBytes);
          }
          ForEachLineIn(input.data(), cuts[p], cuts[p + 1], end, into(pieced));
        }
        ASSERT_EQ(pieced, whole) << ::testing::PrintToString(input) << " in " << parts << " pieces";
      }
    }
  }
}

TEST(LineScan, LineFeedsCountedAsOneByteAtATimeCountsThem) {
  // Bytes one bit from an LF and bytes that borrow or carry into a neighbour
  // in eight-byte arithmetic, around LFs; lengths across the words summed
  // before their lanes are added up (255 words, 2040 bytes).
  const std::string near = "\n\x0b\x08\x8a\x0a\x00\xff\x01\x7f\x80\x09\n\n"s;
  std::mt19937 rng(3);
  // Edges first: no bytes, one LF, no LF, seven and eight LFs around one word, 2040 and 2041
  // around the summing limit, and an LF at byte 4095.
  std::vector<std::string> inputs = {"",
                                     "\n",
                                     "a",
                                     std::string(7, '\n'),
                                     std::string(8, '\n'),
                                     std::string(2040, '\n'),
                                     std::string(2041, '\n'),
                                     std::string(5000, '\n'),
                                     std::string(4095, 'x') + "\n"};
  for (int round = 0; round < 200; ++round) {
    std::string input;
    for (int k = static_cast<int>(rng() % 4200); k > 0; --k) input += near[rng() % near.size()];
    inputs.push_back(input);
  }
  for (const std::string& input : inputs) {
    // Every start, so that words begin at every place of a line feed.
    for (size_t from = 0; from < std::min<size_t>(input.size(), 9); ++from) {
      const std::string_view part = std::string_view(input).substr(from);
      ASSERT_EQ(CountLineFeeds(part.data(), part.size()),
                static_cast<uint64_t>(std::count(part.begin(), part.end(), '\n')))
          << part.size() << " bytes from " << from;
    }
  }
}

TEST(LineKey, KeysCompareAsTheirTextsFirstEightBytes) {
  // The alphabet below has no NUL, which ends a text, and its literal is split after \x01 because
  // the escape would otherwise take the a as a further hex digit.
  std::mt19937 rng(11);
  const std::string alphabet =
      "\x01"
      "a\x7f\x80\xff"s;
  for (int round = 0; round < 20000; ++round) {
    std::string a, b;
    for (int k = rng() % 10; k > 0; --k) a += alphabet[rng() % alphabet.size()];
    for (int k = rng() % 10; k > 0; --k) b += alphabet[rng() % alphabet.size()];
    const uint64_t ka = KeyOfBytes(a.data(), a.size()), kb = KeyOfBytes(b.data(), b.size());
    const int expected = CompareLines(a.substr(0, 8), b.substr(0, 8));
    // (ka > kb) - (ka < kb) turns the key comparison into -1, 0 or 1, to match CompareLines.
    ASSERT_EQ((ka > kb) - (ka < kb), expected)
        << ::testing::PrintToString(a) << " " << ::testing::PrintToString(b);
    // Whether the key holds the text's end.
    ASSERT_EQ(KeyEndsText(ka), a.size() < 8) << ::testing::PrintToString(a);
  }
  // A NUL ends the text, whatever follows it.
  const std::string cut = "ab\0zzzzzzzz"s;
  EXPECT_EQ(KeyOfBytes(cut.data(), cut.size()), KeyOfBytes("ab", 2));
  EXPECT_EQ(KeyAt(cut.data()), KeyOfBytes("ab", 2));
  // A NUL as the first byte gives key zero, the x after it ignored.
  EXPECT_EQ(KeyOfBytes("\0x"s.data(), 2), 0u);
}

// FirstNul gives the index of the first zero among eight bytes, or 8 when there is none; zeros
// come first, last, repeated and not at all, among bytes 0x01, 0x7f, 0x80 and 0xff.
TEST(LineKey, FirstNulOfEightBytes) {
  struct Case {
    std::string bytes;
    size_t nul;
  } cases[] = {
      {"\0bcdefgh"s, 0},
      {"a\0cdefgh"s, 1},
      {"\xff\xff\xff\0\0\0\0\0"s, 3},
      {"\x80\x01\x7f\xff\x80\x01\x7f\0"s, 7},
      {"\x80\x01\x7f\xff\x80\x01\x7f\x80"s, 8},
      {"\x01\0\x01\0\x01\0\x01\0"s, 1},
      {"abcdefgh"s, 8},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FirstNul(c.bytes.data()), c.nul) << ::testing::PrintToString(c.bytes);
  }
}

}  // namespace
}  // namespace chenglan
