// Lists behind a byte-order mark through the run: UTF-16 in either byte order
// split and sorted in code units, UTF-8 with its mark kept out of the lines;
// each case with its exact output bytes in both modes.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "choppy_file_system.h"
#include "form_stream.h"
#include "line_model.h"
#include "memory_file_system.h"
#include "messages.h"
#include "run_dedup.h"
#include "run_log.h"
#include "temp_dir.h"
#include "text/packed_units.h"
#include "text/text_encoding.h"
#include "utf16_bytes.h"

namespace chenglan {
namespace {

using namespace std::string_literals;

using testing::Answer;

using testing::Be;
using testing::Le;
using testing::Units;

TEST(TextEncoding, MarksAreRecognisedOnlyWhereTheyFit) {
  EXPECT_EQ(DetectEncoding("\xFF\xFE"
                           "a\0"s,
                           4),
            TextEncoding::Utf16Le);
  EXPECT_EQ(DetectEncoding("\xFE\xFF\0a"s, 4), TextEncoding::Utf16Be);
  EXPECT_EQ(DetectEncoding("\xFF\xFE", 2), TextEncoding::Utf16Le) << "the mark alone";
  EXPECT_EQ(DetectEncoding("\xFF\xFE"
                           "a",
                           3),
            TextEncoding::Bytes)
      << "odd length";
  EXPECT_EQ(DetectEncoding("\xEF\xBB\xBF", 3), TextEncoding::Utf8Marked);
  EXPECT_EQ(DetectEncoding("\xEF\xBB\xBF", 4), TextEncoding::Utf8Marked) << "any length";
  EXPECT_EQ(DetectEncoding("\xEF\xBB", 2), TextEncoding::Bytes);
  EXPECT_EQ(DetectEncoding("\xFF", 1), TextEncoding::Bytes);
  EXPECT_EQ(DetectEncoding("\xC4\xBF\xC2\xBC", 4), TextEncoding::Bytes) << "GBK";
  EXPECT_EQ(DetectEncoding("", 0), TextEncoding::Bytes);
}

TEST(TextEncoding, MarkedListsGiveTheseBytesInBothModes) {
  struct Case {
    std::string name, input, output;
    uint64_t duplicates;
    LineEndRule rule = LineEndRule::CrLf;
  } cases[] = {
      {"LE with repeats", Le(u"b\r\na\r\nb\r\n"), Le(u"b\r\na\r\n"), 1},
      {"BE with repeats", Be(u"b\r\na\r\nb\r\n"), Be(u"b\r\na\r\n"), 1},
      {"CJK", Le(u"中\r\n文\r\n中\r\nz"), Le(u"文\r\n中\r\nz\r\n"), 1},
      {"CJK BE", Be(u"中\r\n文\r\n中"), Be(u"文\r\n中\r\n"), 1},
      // U+FF01 is below U+1F600 as a code point, above its first unit D83D.
      {"surrogate pairs: code units decide", Le(u"\U0001F600\r\n\uFF01\r\n\uD7FF"),
       Le(u"\uFF01\r\n\U0001F600\r\n\uD7FF\r\n"), 0},
      {"0x0000 cuts its line", Le(u"ab\0cd\r\nab\r\n\0"s), Le(u"ab\r\n\r\n"), 1},
      {"no final line end", Le(u"x\r\ny"), Le(u"y\r\nx\r\n"), 0},
      {"lone CR and LF units stay in their lines", Le(u"a\rb\r\na\nb\r\na\rb"),
       Le(u"a\rb\r\na\nb\r\n"), 1},
      // In LE, U+0A0D is the bytes 0D 0A: no line end in code units.
      {"a unit whose bytes are CR LF", Le(u"x\u0A0Dy\r\nx\u0A0Dy"), Le(u"x\u0A0Dy\r\n"), 1},
      {"units 0x0100 and 0x0001 differ though their bytes overlap", Le(u"\u0100\r\n\u0001"),
       Le(u"\u0100\r\n\u0001\r\n"), 0},
      {"LE mark only", "\xFF\xFE", Le(u"\r\n"), 0},
      {"BE mark only", "\xFE\xFF", Be(u"\r\n"), 0},
      {"UTF-8 mark only", "\xEF\xBB\xBF", "\xEF\xBB\xBF\r\n", 0},
      {"UTF-8 mark: its first line repeats later",
       "\xEF\xBB\xBF"
       "apple\r\nbanana\r\napple\r\n",
       "\xEF\xBB\xBF"
       "banana\r\napple\r\n",
       1},
      {"UTF-8 mark: no line sorts above it",
       "\xEF\xBB\xBF"
       "a\r\n\xEF\xBC\x81\r\n",
       "\xEF\xBB\xBF\xEF\xBC\x81\r\na\r\n", 0},
      {"a mark that is not at the start is a line's bytes", "x\r\n\xEF\xBB\xBFx\r\n",
       "\xEF\xBB\xBFx\r\nx\r\n", 0},
      {"UTF-16 LF under auto", Le(u"b\na\nb\n"), Le(u"b\na\n"), 1, LineEndRule::Auto},
      {"UTF-16 LF and CR LF under auto: cut at both, written as the first", Be(u"b\r\na\nb\r\n"),
       Be(u"b\r\na\r\n"), 1, LineEndRule::Auto},
      {"UTF-16 CR before LF under lf", Le(u"b\r\na\nb"), Le(u"b\r\nb\na\n"), 0, LineEndRule::Lf},
      {"UTF-8 mark under auto",
       "\xEF\xBB\xBF"
       "a\nb\na",
       "\xEF\xBB\xBF"
       "b\na\n",
       1, LineEndRule::Auto},
  };
  testing::TempDir dir;
  const std::string in = dir.Path("in.txt");
  for (const auto& c : cases) {
    for (int mode : {1, 2}) {
      SCOPED_TRACE(c.name + " mode " + std::to_string(mode));
      testing::WriteFile(in, c.input);
      const DedupOutcome outcome = RunDedup(in, Answer(mode == 1), Answer(mode == 2),
                                            {.progress = [](auto, auto) {}, .lineEnds = c.rule});
      EXPECT_EQ(outcome.status, DedupOutcome::Status::Done);
      EXPECT_EQ(testing::ReadFile(in + messages::kOutputSuffix), c.output);
      EXPECT_EQ(outcome.duplicates, c.duplicates);
    }
  }
}

// Read as bytes, every NUL of the units would end a line: the list would come
// out in pieces. So it is not read at all, whichever way it comes in.
TEST(TextEncoding, AListBehindAUtf16MarkWithAnOddLengthIsUnreadable) {
  const std::string inputs[] = {
      "\xFF\xFE"
      "a\0b"s,
      "\xFE\xFF\0a\r\n\xFE\xFF\0a\r\n!"s,
      "\xFF\xFE!",
      Le(u"b\na\nb") + "x",
  };
  struct Way {
    const char* name;
    bool standardInput;
    uint64_t budget;  // 0: from the machine, in memory
  } ways[] = {
      {"a file, in memory", false, 0},
      {"a file larger than the budget", false, 4},
      {"standard input, whose size is not known", true, 0},
  };
  for (const auto& way : ways) {
    for (const auto& input : inputs) {
      SCOPED_TRACE(std::string(way.name) + ", " + std::to_string(input.size()) + " bytes");
      testing::MemoryFileSystem files;
      files.files["in"] = input;
      files.standardInput = input;
      files.files["out"] = "earlier";
      std::vector<std::string> log;
      const std::string path = way.standardInput ? "-" : "in";
      const DedupOutcome outcome =
          RunDedup(path, Answer(true), Answer(false),
                   {.progress = [&log](std::string_view m, int32_t) { log.emplace_back(m); },
                    .files = &files,
                    .outputPath = "out",
                    .standardStreams = true,
                    .memoryBudget = way.budget});
      EXPECT_EQ(outcome.status, DedupOutcome::Status::ReadFailed);
      EXPECT_NE(outcome.error.find("odd number of bytes (" + std::to_string(input.size()) + ")"),
                std::string::npos)
          << outcome.error;
      EXPECT_EQ(log, (std::vector<std::string>{messages::kDirectory + path,
                                               messages::kReadFailed + path}));
      EXPECT_EQ(files.files["out"], "earlier");
    }
  }
}

TEST(TextEncoding, ProgressLinesCountLinesNotBytes) {
  testing::MemoryFileSystem files;
  files.files["u"] = Le(u"一\r\n二\r\n一\r\n一");
  std::vector<std::string> log;
  const DedupOutcome outcome = RunDedup(
      "u", Answer(1), Answer(0),
      {.progress = [&](std::string_view m, int32_t) { log.emplace_back(m); }, .files = &files});
  EXPECT_EQ(outcome.lines, 4u);
  ASSERT_EQ(log.size(), 6u);
  EXPECT_EQ(log[2], messages::kToDeletePrefix + "2"s + messages::kToDeleteSuffix);
  EXPECT_EQ(log.back(), messages::kFinished);
}

// The distinct lines in code-unit order, encoded back.
std::string Model(std::u16string_view units, std::u16string_view end, bool bigEndian) {
  return (bigEndian ? "\xFE\xFF"s : "\xFF\xFE"s) +
         Units(testing::ModelDedup(units, end), bigEndian);
}

TEST(TextEncoding, RandomUtf16ListsGiveTheirDistinctLinesInCodeUnitOrder) {
  // Units at every edge of the sortable form, and those whose bytes are CR, LF or 0.
  const char16_t pool[] = {0x0000, 0x000A, 0x000D, 'a',    'b',    0x007F, 0x0080,
                           0x00FF, 0x0100, 0x07FF, 0x0800, 0x0A0D, 0x0D0A, 0x0D00,
                           0x4E2D, 0xD83D, 0xDE00, 0xE000, 0xFFFE, 0xFFFF};
  std::mt19937 rng(14);
  testing::MemoryFileSystem files;
  for (int round = 0; round < 150; ++round) {
    std::vector<std::u16string> lines(1 + rng() % 8);
    for (auto& l : lines) {
      for (int k = rng() % 5; k > 0; --k) l += pool[rng() % std::size(pool)];
    }
    const bool lf = rng() % 2 == 1;
    const std::u16string end = lf ? u"\n" : u"\r\n";
    std::u16string units;
    for (int k = rng() % 80; k > 0; --k) {
      units += lines[rng() % lines.size()];
      if (rng() % 5 != 0) units += end;
    }
    const bool bigEndian = rng() % 2 == 1;
    files.files["r"] = (bigEndian ? "\xFE\xFF"s : "\xFF\xFE"s) + Units(units, bigEndian);
    const std::string expected = Model(units, end, bigEndian);
    for (int mode : {1, 2}) {
      const DedupOutcome outcome =
          RunDedup("r", Answer(mode == 1), Answer(mode == 2),
                   {.progress = [](auto, auto) {},
                    .files = &files,
                    .engine = {.threads = 3, .parallelBytes = 8, .smallGroup = 2, .radixAbove = 4},
                    .lineEnds = lf ? LineEndRule::Lf : LineEndRule::CrLf});
      ASSERT_EQ(outcome.status, DedupOutcome::Status::Done);
      ASSERT_EQ(files.files["r" + std::string(messages::kOutputSuffix)], expected)
          << "round " << round << " mode " << mode;
    }
  }
}

// Inputs that come a few bytes at a time, and some that are shorter or longer
// than the size they told.
class Dribbling final : public ForwardingFileSystem {
 public:
  explicit Dribbling(FileSystem* inner) : ForwardingFileSystem(inner) {}
  int64_t sizeError = 0;  // added to the size the inputs tell
  std::unique_ptr<InputFile> OpenInput(const std::string& path, std::string& error) override {
    class Slow final : public InputFile {
     public:
      Slow(std::unique_ptr<InputFile> real, int64_t sizeError)
          : real_(std::move(real)), sizeError_(sizeError) {}
      uint64_t Size() const override { return real_->Size() + sizeError_; }
      int64_t Read(char* into, size_t n) override {
        return real_->Read(into, std::min<size_t>(n, 3 - step_++ % 3));
      }
      std::string Error() const override { return real_->Error(); }

     private:
      std::unique_ptr<InputFile> real_;
      int64_t sizeError_;
      size_t step_ = 0;
    };
    auto real = inner_.OpenInput(path, error);
    return real ? std::make_unique<Slow>(std::move(real), sizeError) : nullptr;
  }
};

TEST(TextEncoding, UnitsCutBetweenReadsAndFilesThatLieAboutTheirSize) {
  testing::MemoryFileSystem memory;
  Dribbling files(&memory);
  const std::string inputs[] = {Le(u"b\r\n中\r\nb\r\n\U0001F600"),
                                Be(u"b\r\n中\r\nb\r\n\U0001F600")};
  const std::string outputs[] = {Le(u"\U0001F600\r\n中\r\nb\r\n"),
                                 Be(u"\U0001F600\r\n中\r\nb\r\n")};
  for (int k = 0; k < 2; ++k) {
    memory.files["in"] = inputs[k];
    files.sizeError = 0;
    DedupOutcome outcome =
        RunDedup("in", Answer(1), Answer(0), {.progress = [](auto, auto) {}, .files = &files});
    EXPECT_EQ(outcome.status, DedupOutcome::Status::Done);
    EXPECT_EQ(memory.files["in" + std::string(messages::kOutputSuffix)], outputs[k]);
    for (const int64_t wrong : {-2, -1, 1, 2}) {
      SCOPED_TRACE(wrong);
      memory.files.erase("in" + std::string(messages::kOutputSuffix));
      files.sizeError = wrong;
      outcome =
          RunDedup("in", Answer(1), Answer(0), {.progress = [](auto, auto) {}, .files = &files});
      EXPECT_EQ(outcome.status, DedupOutcome::Status::ReadFailed);
      EXPECT_EQ(memory.files.count("in" + std::string(messages::kOutputSuffix)), 0u);
    }
  }
}

// The packed form of units, unit by unit.
std::string PackedOf(const std::u16string& units) {
  std::string form;
  for (const char16_t u : units) {
    char bytes[3];
    form.append(bytes, packed::PutUnit(u, bytes));
  }
  return form;
}

// A list is read once, into the reader's memory, as the form the engine sorts
// (or, asked before the first read, the packed form that runs in pieces sort):
// the mark taken off, UTF-16 decoded on the way, whatever room each read has
// and however few bytes the file gives at a time (a code unit's bytes, and
// its form, cut between two reads too), on one thread or two (where the next
// bytes are read while those before them are decoded).
TEST(TextEncoding, UTF16IsDecodedAsItIsReadIntoTheReadersMemory) {
  const std::u16string text = u"中\r\nab\u0D0A\u00E9z\r\n\U0001F600yy\n";
  const std::string form =
      "\xE4\xB8\xAD\r\nab\xE0\xB4\x8A\xC3\xA9z\r\n\xED\xA0\xBD\xED\xB8\x80yy\n";
  // Long enough for blocks of eight units on each of two threads.
  const std::u16string keywords = u"关键词 keyword 中文测试 list\r\n手机壳 phone case 龥\r\n";
  struct Case {
    std::string bytes;
    std::string form;
    TextEncoding encoding;
    std::string packed;
  } cases[] = {{Le(text), form, TextEncoding::Utf16Le, PackedOf(text)},
               {Be(text), form, TextEncoding::Utf16Be, PackedOf(text)},
               {Le(keywords + keywords), "", TextEncoding::Utf16Le, PackedOf(keywords + keywords)},
               {Be(keywords), "", TextEncoding::Utf16Be, PackedOf(keywords)},
               {"\xEF\xBB\xBF"
                "ab",
                "ab", TextEncoding::Utf8Marked, "ab"},
               {"ab\r\n", "ab\r\n", TextEncoding::Bytes, "ab\r\n"},
               {"", "", TextEncoding::Bytes, ""}};
  testing::MemoryFileSystem memory;
  const ProgressSink log = [](std::string_view, int32_t) {};
  const ModeQuery none = Answer(0);
  const std::vector<std::string> paths = {"f"};
  for (const auto& c : cases) {
    memory.files["f"] = c.bytes;
    for (const bool pack : {false, true}) {
      for (const unsigned threads : {1u, 2u}) {
        for (const size_t readsOf : {0, 1, 3, 8}) {
          for (const size_t room : {1, 2, 5, 16, 23, 4096}) {
            SCOPED_TRACE(::testing::PrintToString(c.bytes) + " in reads of " +
                         std::to_string(readsOf) + " into " + std::to_string(room) + ", " +
                         std::to_string(threads) + " threads" + (pack ? ", packed" : ""));
            if (!pack && c.form.empty() && !c.bytes.empty()) continue;
            testing::ChoppyFileSystem files(memory, readsOf);
            DedupOptions options;
            options.engine.threads = threads;
            options.engine.parallelBytes = 4;  // two threads on any read they can share
            const Job job{none, none, log, files, options, "f"};
            FormStream input(paths, job, "out", LineEnd::CrLf);
            if (pack) {
              ASSERT_TRUE(input.PackUtf16());
            }
            std::string got;
            std::string into(room, 'P');
            for (int64_t n; (n = input.Read(into.data(), room)) != 0;) {
              ASSERT_GT(n, 0) << input.Error();
              ASSERT_LE(static_cast<size_t>(n), room);
              got.append(into.data(), static_cast<size_t>(n));
            }
            EXPECT_EQ(got, pack ? c.packed : c.form);
            EXPECT_EQ(input.Units(), pack ? UnitForm::Packed : UnitForm::Utf8Shaped);
            if (pack) {
              EXPECT_TRUE(input.PackUtf16()) << "asked again, the packed form stays";
            } else if (!got.empty()) {
              EXPECT_FALSE(input.PackUtf16()) << "once form is given, it stays as it was";
              EXPECT_EQ(input.Units(), UnitForm::Utf8Shaped);
            }
            EXPECT_EQ(input.Encoding(), c.encoding);
            EXPECT_EQ(input.BytesRead(), c.bytes.size());
          }
        }
      }
    }
  }
}

// Decoded and encoded in pieces of fewer than most bytes each, drawn by rng.
std::string DecodedInPieces(const std::string& bytes, bool bigEndian, std::mt19937& rng,
                            size_t most) {
  std::string pieced;
  Utf16Decoder decoder(bigEndian);
  for (size_t at = 0; at < bytes.size();) {
    const size_t n = std::min<size_t>(rng() % most, bytes.size() - at);
    std::string out(Utf16Decoder::MaxFormSize(n), '\0');
    out.resize(decoder.Decode(bytes.data() + at, n, out.data()));
    pieced += out;
    at += n;
  }
  return pieced;
}

std::string EncodedInPieces(std::string_view form, bool bigEndian, std::mt19937& rng, size_t most) {
  std::string encoded;
  Utf16Encoder encoder(bigEndian);
  for (size_t at = 0; at < form.size();) {
    const size_t n = std::min<size_t>(rng() % most, form.size() - at);
    encoder.Encode(form.substr(at, n), encoded);
    at += n;
  }
  return encoded;
}

TEST(TextEncoding, DecodingAndEncodingInPiecesEqualsWhole) {
  std::mt19937 rng(41);
  for (int round = 0; round < 200; ++round) {
    std::u16string units;
    for (int k = rng() % 50; k > 0; --k)
      units += static_cast<char16_t>(rng() % 3 ? rng() % 0x900 : rng());
    for (const bool bigEndian : {false, true}) {
      const std::string bytes = Units(units, bigEndian);
      std::string whole(Utf16Decoder::MaxFormSize(bytes.size()), '\0');
      whole.resize(Utf16Decoder(bigEndian).Decode(bytes.data(), bytes.size(), whole.data()));
      ASSERT_EQ(whole.size(), Utf16Decoder::FormSize(bytes.data(), bytes.size(), bigEndian));

      ASSERT_EQ(DecodedInPieces(bytes, bigEndian, rng, 5), whole);
      ASSERT_EQ(EncodedInPieces(whole, bigEndian, rng, 4), bytes);
    }
  }
}

// What the output file of an encoding writes when form is handed to it in
// writes of a few bytes and of more than 64 KiB, ending at every offset of a
// character.
std::string WrittenInWrites(std::string_view form, bool bigEndian, UnitForm units) {
  testing::MemoryFileSystem memory;
  std::string error;
  auto file = Utf16Output(memory.OpenStandardOutput(error), bigEndian, units);
  const size_t sizes[] = {1, 70'001, 2, 131'072, 3, 65'536, 100'003, 5};
  for (size_t at = 0, k = 0; at < form.size(); ++k) {
    const size_t n = std::min(sizes[k % std::size(sizes)], form.size() - at);
    if (!file->Write(form.substr(at, n))) ADD_FAILURE() << "a write failed";
    at += n;
  }
  return memory.standardOutput;
}

// The output file encodes long writes on two threads: the form cut between
// writes anywhere, inside a character too, gives the units of the whole.
TEST(TextEncoding, TheOutputEncodesLongWritesAsOneEncodingOfTheWhole) {
  std::mt19937 rng(7);
  std::u16string units;
  for (int k = 0; k < 300'000; ++k) {
    const unsigned kind = rng() % 3;  // forms of one, two and three bytes
    units += static_cast<char16_t>(
        kind == 0 ? rng() % 0x80 : (kind == 1 ? 0x80 + rng() % 0x780 : 0x800 + rng() % 0xF7FF));
  }
  for (const bool bigEndian : {false, true}) {
    const std::string bytes = Units(units, bigEndian);
    std::string form(Utf16Decoder::MaxFormSize(bytes.size()), '\0');
    form.resize(Utf16Decoder(bigEndian).Decode(bytes.data(), bytes.size(), form.data()));
    EXPECT_TRUE(WrittenInWrites(form, bigEndian, UnitForm::Utf8Shaped) == bytes)
        << (bigEndian ? "BE" : "LE");
  }
}

// Where the processor converts many units at a time, the bytes must be those
// of one unit at a time: every kind of unit (ASCII, two and three bytes of
// form, CR, LF and 0x0000, surrogates alone and in pairs) at every place of
// the blocks and at their edges, in lists around the lengths at which blocks
// begin to be used, and in either byte order. The form is written into room
// of its exact size with guard bytes after it, which no store may touch.
namespace blocks {

constexpr char kGuard = '\x5A';
constexpr size_t kGuardBytes = 32;

std::string Decoded(const std::string& bytes, bool bigEndian, bool blocks) {
  const size_t size = Utf16Decoder::FormSize(bytes.data(), bytes.size(), bigEndian);
  std::string out(size + kGuardBytes, kGuard);
  const size_t n = Utf16Decoder(bigEndian, blocks).Decode(bytes.data(), bytes.size(), out.data());
  EXPECT_EQ(n, size);
  EXPECT_EQ(out.substr(size), std::string(kGuardBytes, kGuard)) << "written past the form";
  out.resize(std::min(n, size));
  return out;
}

std::string Encoded(std::string_view form, bool bigEndian, bool blocks) {
  std::string out;
  Utf16Encoder(bigEndian, blocks).Encode(form, out);
  return out;
}

// The form of one unit by its definition: the UTF-8 form of its value.
std::string FormOf(char16_t unit) {
  const unsigned u = unit;
  if (u < 0x80) return std::string(1, static_cast<char>(u));
  if (u < 0x800) return {static_cast<char>(0xC0 | u >> 6), static_cast<char>(0x80 | (u & 0x3F))};
  return {static_cast<char>(0xE0 | u >> 12), static_cast<char>(0x80 | (u >> 6 & 0x3F)),
          static_cast<char>(0x80 | (u & 0x3F))};
}

TEST(TextEncoding, BlocksOfUnitsGiveTheBytesOfOneUnitAtATime) {
  // Surrogates are units of their own here: written by value, as no literal holds them alone.
  const std::u16string specials[] = {
      {0x0000}, {0x000A},         {0x000D},         {0x000D, 0x000A}, {0x007F}, {0x0080},
      {0x07FF}, {0x0800},         {0x0A0D},         {0xD800},         {0xDBFF}, {0xDC00},
      {0xDFFF}, {0xDFFF, 0xD800}, {0xD83D, 0xDE00}, {0xDBFF, 0xDFFF}, {0xFEFF}, {0xFFFF},
  };
  const char16_t backgrounds[] = {u'a', 0x00E9, 0x4E2D, 0xD83D};
  for (const bool bigEndian : {false, true}) {
    for (const char16_t background : backgrounds) {
      for (size_t length = 0; length <= 72; ++length) {
        for (const auto& special : specials) {
          for (size_t at = 0; at + special.size() <= length; ++at) {
            std::u16string units(length, background);
            units.replace(at, special.size(), special);
            std::string form;
            for (const char16_t u : units) form += FormOf(u);
            const std::string bytes = Units(units, bigEndian);
            const std::string got = Decoded(bytes, bigEndian, true);
            ASSERT_EQ(got, form) << (bigEndian ? "BE" : "LE") << ", " << length << " units of "
                                 << static_cast<unsigned>(background) << ", "
                                 << ::testing::PrintToString(special) << " at " << at;
            ASSERT_EQ(Encoded(form, bigEndian, true), bytes)
                << (bigEndian ? "BE" : "LE") << ", " << length << " units of "
                << static_cast<unsigned>(background) << ", " << ::testing::PrintToString(special)
                << " at " << at;
          }
        }
      }
    }
  }
}

// Long lists of units of every kind mixed, whole and cut at random places
// (a unit's bytes and a character's form cut too), with and without blocks.
TEST(TextEncoding, BlocksAndOneUnitAtATimeAgreeOnMixedListsInPieces) {
  std::mt19937 rng(23);
  for (int round = 0; round < 60; ++round) {
    std::u16string units;
    const unsigned runs = rng() % 4;  // long runs of one kind, or every unit drawn anew
    for (int k = 300 + rng() % 3000; k > 0;) {
      const unsigned kind = rng() % 5;
      for (int r = runs == 0 ? 1 : 1 + rng() % 40; r > 0 && k > 0; --r, --k) {
        units += static_cast<char16_t>(kind == 0   ? rng() % 0x80
                                       : kind == 1 ? 0x80 + rng() % 0x780
                                       : kind == 2 ? 0x800 + rng() % 0xF800
                                       : kind == 3 ? 0xD800 + rng() % 0x800
                                                   : "\r\n\0"[rng() % 3]);
      }
    }
    for (const bool bigEndian : {false, true}) {
      const std::string bytes = Units(units, bigEndian);
      const std::string whole = Decoded(bytes, bigEndian, false);
      ASSERT_EQ(Decoded(bytes, bigEndian, true), whole) << "round " << round;

      ASSERT_EQ(DecodedInPieces(bytes, bigEndian, rng, 200), whole) << "round " << round;
      ASSERT_EQ(EncodedInPieces(whole, bigEndian, rng, 300), bytes) << "round " << round;
    }
  }
}

// Bytes that no decoding made (a continuation where a character begins, a
// lead without its continuations or with too many, leads of 0xF0 and up) are
// encoded as one character at a time encodes them, blocks or not.
TEST(TextEncoding, FormsThatAreNotWellFormedAreEncodedAsOneCharacterAtATime) {
  std::mt19937 rng(5);
  const unsigned char odd[] = {0x80, 0xBF, 0xC0, 0xDF, 0xE0, 0xEF, 0xF0, 0xFF};
  for (int round = 0; round < 400; ++round) {
    std::string form;
    for (int k = 64 + rng() % 200; k > 0; --k) form += FormOf(static_cast<char16_t>(rng() % 0x900));
    for (int k = 1 + rng() % 3; k > 0; --k)
      form[rng() % form.size()] = static_cast<char>(odd[rng() % std::size(odd)]);
    for (const bool bigEndian : {false, true}) {
      ASSERT_EQ(Encoded(form, bigEndian, true), Encoded(form, bigEndian, false))
          << ::testing::PrintToString(form);
    }
  }
}

// The packed form, which runs in pieces sort UTF-16 lines in: for every unit,
// its bytes come after those of the unit before (so that lines sort as their
// units do), its first byte tells its length, its other bytes are never NUL,
// LF or CR (which cut lines and runs), and it decodes back to the unit.
TEST(PackedUnits, EveryUnitSortsAfterTheOneBeforeAndDecodesBack) {
  std::string before;
  for (unsigned u = 0; u <= 0xFFFF; ++u) {
    char bytes[3];
    const size_t n = packed::PutUnit(u, bytes);
    const std::string form(bytes, n);
    const auto* q = reinterpret_cast<const unsigned char*>(bytes);
    ASSERT_EQ(packed::UnitLength(q[0]), n) << std::hex << u;
    ASSERT_EQ(packed::UnitOf(q, n), u) << std::hex << u;
    ASSERT_EQ(n == 1, u < 0x80) << std::hex << u;
    ASSERT_EQ(n == 2, (u >= 0x80 && u < 0x800) || (u >= 0x4E00 && u < 0xA000)) << std::hex << u;
    for (size_t k = 1; k < n; ++k) {
      ASSERT_TRUE(q[k] != 0 && q[k] != '\n' && q[k] != '\r') << std::hex << u << " byte " << k;
    }
    if (u > 0) {
      ASSERT_LT(before, form) << std::hex << u;
    }
    before = form;
  }
}

std::string PackedDecoded(const std::string& bytes, bool bigEndian, bool blocks) {
  const size_t room = static_cast<size_t>(Utf16Decoder::MaxFormSize(bytes.size()));
  std::string out(room + kGuardBytes, kGuard);
  const size_t n = Utf16Decoder(bigEndian, blocks, UnitForm::Packed)
                       .Decode(bytes.data(), bytes.size(), out.data());
  EXPECT_EQ(out.substr(room), std::string(kGuardBytes, kGuard)) << "written past the room";
  out.resize(std::min(n, room));
  return out;
}

// Lines of units of every kind compare as bytes of the packed form as they
// do as units, and the packed form goes back to the same UTF-16: decoded in
// blocks and one unit at a time, in pieces cut anywhere (inside a unit's
// bytes too), encoded in pieces cut anywhere, and through the output file,
// which encodes long writes on two threads, split after a line feed.
TEST(PackedUnits, ListsSortAsTheirUnitsAndComeBackWhateverTheCuts) {
  std::mt19937 rng(61);
  auto draw = [&rng](int count, bool runsOfOneKind) {
    std::u16string units;
    for (int k = count; k > 0;) {
      const unsigned kind = rng() % 6;
      for (int r = runsOfOneKind ? 1 + rng() % 30 : 1; r > 0 && k > 0; --r, --k) {
        units += static_cast<char16_t>(kind == 0   ? 1 + rng() % 0x7F
                                       : kind == 1 ? 0x4E00 + rng() % 0x5200
                                       : kind == 2 ? 0x80 + rng() % 0x780
                                       : kind == 3 ? 0x800 + rng() % 0x4600
                                       : kind == 4 ? 0xA000 + rng() % 0x6000
                                                   : u"\r\n\0\x4E00\x9FFF"[rng() % 5]);
      }
    }
    return units;
  };
  for (int round = 0; round < 300; ++round) {
    const std::u16string a = draw(rng() % 12, false), b = draw(rng() % 12, false);
    const std::u16string c = a + draw(rng() % 3, false);  // a, or longer than a
    for (const auto& [x, y] : {std::pair{a, b}, std::pair{a, c}, std::pair{c, a}}) {
      const int units = x.compare(y), bytes = PackedOf(x).compare(PackedOf(y));
      ASSERT_EQ(units < 0, bytes < 0)
          << ::testing::PrintToString(x) << " / " << ::testing::PrintToString(y);
      ASSERT_EQ(units == 0, bytes == 0);
    }
  }
  for (int round = 0; round < 40; ++round) {
    const std::u16string units = draw(200 + rng() % 4000, round % 2 == 0);
    const std::string form = PackedOf(units);
    for (const bool bigEndian : {false, true}) {
      const std::string bytes = Units(units, bigEndian);
      ASSERT_EQ(PackedDecoded(bytes, bigEndian, true), form) << "round " << round;
      ASSERT_EQ(PackedDecoded(bytes, bigEndian, false), form) << "round " << round;
      std::string pieced;
      Utf16Decoder decoder(bigEndian, true, UnitForm::Packed);
      for (size_t at = 0; at < bytes.size();) {
        const size_t n = std::min<size_t>(rng() % 70, bytes.size() - at);
        std::string out(Utf16Decoder::MaxFormSize(n), '\0');
        out.resize(decoder.Decode(bytes.data() + at, n, out.data()));
        pieced += out;
        at += n;
      }
      ASSERT_EQ(pieced, form) << "round " << round;
      std::string encoded;
      Utf16Encoder encoder(bigEndian, true, UnitForm::Packed);
      for (size_t at = 0; at < form.size();) {
        const size_t n = std::min<size_t>(rng() % 9, form.size() - at);
        encoder.Encode(std::string_view(form).substr(at, n), encoded);
        at += n;
      }
      ASSERT_EQ(encoded, bytes) << "round " << round;
    }
  }
}

// Files that land together are each made ready before any moves: whatever
// form it is written in, a UTF-16 output is ready only when the file under
// it is.
TEST(PackedUnits, TheOutputIsReadyOnlyWhenTheFileUnderItIs) {
  class NotReady final : public ReplacementFile {
   public:
    bool Write(std::string_view) override { return true; }
    bool Ready() override { return false; }
    bool Commit() override { return false; }
    std::string Error() const override { return "not flushed"; }
  };
  for (const UnitForm form : {UnitForm::Utf8Shaped, UnitForm::Packed}) {
    auto file = Utf16Output(std::make_unique<NotReady>(), false, form);
    ASSERT_TRUE(file->Write("ab\r\n"));
    EXPECT_FALSE(file->Ready()) << (form == UnitForm::Packed ? "packed" : "UTF-8 shape");
    EXPECT_EQ(file->Error(), "not flushed");
  }
}

TEST(PackedUnits, TheOutputEncodesLongWritesAsOneEncodingOfTheWhole) {
  std::mt19937 rng(17);
  std::u16string units;
  for (int k = 0; k < 300'000; ++k) {
    const unsigned kind = rng() % 4;  // packed in one, two and three bytes, and line ends
    units += static_cast<char16_t>(kind == 0   ? 0x20 + rng() % 0x60
                                   : kind == 1 ? 0x4E00 + rng() % 0x5200
                                   : kind == 2 ? 0xA000 + rng() % 0x6000
                                               : (rng() % 8 ? 0x800 + rng() % 0x4600 : u'\n'));
  }
  const std::string form = PackedOf(units);
  for (const bool bigEndian : {false, true}) {
    const std::string bytes = Units(units, bigEndian);
    EXPECT_TRUE(WrittenInWrites(form, bigEndian, UnitForm::Packed) == bytes)
        << (bigEndian ? "BE" : "LE");
  }
}

// Calls call(context) with the stack pointer at offset (0, 4, 8 or 12) past a
// 16-byte boundary, as 32-bit Windows may leave it where it calls the program
// (a thread it starts, a window procedure); elsewhere a plain call.
__attribute__((noinline)) void CallWithStackAt(unsigned offset, void (*call)(void*),
                                               void* context) {
#if defined(__i386__) && defined(__GNUC__)
  unsigned below = (12 - offset) & 15;  // what the pushed context leaves at offset
  asm volatile(
      "mov %%esp, %%esi\n\t"
      "and $-16, %%esp\n\t"
      "sub %%edx, %%esp\n\t"
      "push %%ecx\n\t"
      "call *%%eax\n\t"
      "mov %%esi, %%esp"
      : "+a"(call), "+c"(context), "+d"(below)
      :
      : "esi", "memory", "cc");
#else
  (void)offset;
  call(context);
#endif
}

// In the 32-bit build the vector code once faulted on a thread that Windows
// started, whose stack was not aligned to 16 bytes: converted from a stack at
// every offset, blocks give the bytes of one unit at a time.
TEST(TextEncoding, BlocksAreConvertedFromAStackAtAnyOffset) {
  struct Work {
    bool bigEndian = false;
    std::string bytes, form, decoded, encoded, packed, packableBytes, packedDecoded;
  };
  std::mt19937 rng(41);
  std::u16string units;
  for (int k = 0; k < 500; ++k) {
    const unsigned kind = rng() % 3;
    units += static_cast<char16_t>(kind == 0   ? rng() % 0x80
                                   : kind == 1 ? 0x80 + rng() % 0x780
                                               : 0x800 + rng() % 0xF800);
  }
  for (const bool bigEndian : {false, true}) {
    Work work;
    work.bigEndian = bigEndian;
    work.bytes = Units(units, bigEndian);
    for (const char16_t u : units) work.form += FormOf(u);
    std::u16string packable;  // ASCII and ideographs, which the packed form takes in blocks
    for (const char16_t u : units)
      packable += u < 0x80 ? u : static_cast<char16_t>(0x4E00 + u % 0x5200);
    work.packed = PackedOf(packable);
    work.packableBytes = Units(packable, bigEndian);
    for (const unsigned offset : {0u, 4u, 8u, 12u}) {
      work.decoded.clear();
      work.encoded.clear();
      CallWithStackAt(
          offset,
          [](void* context) {
            Work& w = *static_cast<Work*>(context);
            w.decoded = Decoded(w.bytes, w.bigEndian, true);
            w.encoded = Encoded(w.form, w.bigEndian, true);
            w.packedDecoded = PackedDecoded(w.packableBytes, w.bigEndian, true);
          },
          &work);
      EXPECT_EQ(work.packedDecoded, work.packed)
          << (bigEndian ? "BE" : "LE") << ", offset " << offset;
      EXPECT_EQ(work.decoded, work.form) << (bigEndian ? "BE" : "LE") << ", offset " << offset;
      EXPECT_EQ(work.encoded, work.bytes) << (bigEndian ? "BE" : "LE") << ", offset " << offset;
    }
  }
}

}  // namespace blocks

}  // namespace
}  // namespace chenglan
