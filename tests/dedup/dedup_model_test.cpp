// The model itself, against results worked out by hand: before the engine is
// held to it, it must say what a person reading the options would expect.
#include "dedup_model.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "utf16_bytes.h"

namespace chenglan::testing {
namespace {

using namespace std::string_literals;

// Choices by words: order (sorted first last count), then any of i t w e
// (ignore case, trim, fold width, skip empty), d or u (repeated, unique), c
// (counts).
DedupChoices Choices(OutputOrder order, std::string_view flags) {
  // Each flag letter is looked for anywhere in the string, so order and repeats make no
  // difference. An empty string leaves every matching option off and the filter as DedupChoices
  // sets it.
  DedupChoices c;
  c.order = order;
  c.matching.ignoreCase = flags.find('i') != std::string_view::npos;
  c.matching.trim = flags.find('t') != std::string_view::npos;
  c.matching.foldWidth = flags.find('w') != std::string_view::npos;
  c.matching.skipEmpty = flags.find('e') != std::string_view::npos;
  if (flags.find('d') != std::string_view::npos) c.filter = GroupFilter::Repeated;
  // This is checked after d, so a string holding both d and u ends with the unique filter.
  if (flags.find('u') != std::string_view::npos) c.filter = GroupFilter::Unique;
  c.counts = flags.find('c') != std::string_view::npos;
  return c;
}

// Named takes the choices by value and returns the changed copy, so it can wrap a Choices call
// inside a table row, as the bytes-named case does.
DedupChoices Named(DedupChoices c, ListEncoding encoding) {
  c.matching.encoding = encoding;
  return c;
}

// Each Case is one row worked out by hand: the lists of one run and how to read them, then the
// expected bytes of the output and removed files, and the expected stats.
struct Case {
  const char* what;
  std::vector<std::string> lists;
  LineEndRule rule;
  DedupChoices choices;
  bool ansiIsGbk;
  std::string output, removed;
  // The loop checks lines against both ModelResult::lines and stats.read, so those two counts must
  // agree.
  uint64_t lines, emptyDropped, distinct, largestGroup;
  // In every row this is the first copy of the earliest group of the largest size. In the first
  // rows, {b,B} and {A,a} both hold two lines, and b comes first.
  std::string largestLine;
};

TEST(DedupModel, GivesWhatThePersonAskingExpects) {
  using enum OutputOrder;
  constexpr LineEndRule kCrLf = LineEndRule::CrLf, kLf = LineEndRule::Lf, kAuto = LineEndRule::Auto;
  // These are five lines, the last without an end. With i the groups are {b,B}, {A,a} and {c}, so
  // first copies give b A c and last copies give a B c. The last line gains the CR LF that the
  // rule writes.
  const std::string cases = "b\r\nA\r\na\r\nB\r\nc";
  const Case table[] = {
      {"first copies in the list's order",
       {cases},
       kCrLf,
       Choices(First, "i"),
       true,
       "b\r\nA\r\nc\r\n",
       "a\r\nB\r\n",
       5,
       0,
       3,
       2,
       "b"},
      {"last copies in the order of those",
       {cases},
       kCrLf,
       Choices(Last, "i"),
       true,
       "a\r\nB\r\nc\r\n",
       "b\r\nA\r\n",
       5,
       0,
       3,
       2,
       "b"},
      {"sorted by the first copies' bytes",
       {cases},
       kCrLf,
       Choices(Sorted, "i"),
       true,
       "c\r\nb\r\nA\r\n",
       "a\r\nB\r\n",
       5,
       0,
       3,
       2,
       "b"},
      {"exact: every line its own group",
       {cases},
       kCrLf,
       Choices(First, ""),
       true,
       "b\r\nA\r\na\r\nB\r\nc\r\n",
       "",
       5,
       0,
       5,
       1,
       "b"},
      {"counts, most first, ties by bytes",
       {"a\nb\nb\na\nc\nb"},
       kLf,
       Choices(Count, "c"),
       true,
       "3\tb\n2\ta\n1\tc\n",
       "b\na\nb\n",
       6,
       0,
       3,
       3,
       "b"},
      {"only repeated, counted",
       {"a\nb\nb\na\nc\nb"},
       kLf,
       Choices(First, "dc"),
       true,
       "2\ta\n3\tb\n",
       "b\na\nc\nb\n",
       6,
       0,
       3,
       3,
       "b"},
      {"only unique",
       {"a\nb\nb\na\nc\nb"},
       kLf,
       Choices(Last, "u"),
       true,
       "c\n",
       "a\nb\nb\na\nb\n",
       6,
       0,
       3,
       3,
       "b"},
      // U+3000, a space and an empty line in UTF-16; the output behind the mark.
      {"UTF-16 trimmed, empty lines dropped",
       {Le(u"\u3000a\r\n a\r\n\r\nb")},
       kCrLf,
       Choices(First, "te"),
       true,
       Le(u"\u3000a\r\nb\r\n"),
       Le(u" a\r\n\r\n"),
       4,
       1,
       2,
       2,
       "\xE3\x80\x80"
       "a"},
      // 81 41 and 81 61 are characters whose second bytes are A and a; A3 C1 is Ａ.
      {"GBK: trail bytes never fold",
       {"\x81\x41\r\n\x81\x61\r\n\xA3\xC1\r\nA\r\na"},
       kCrLf,
       Choices(First, "iw"),
       true,
       "\x81\x41\r\n\x81\x61\r\n\xA3\xC1\r\n",
       "A\r\na\r\n",
       5,
       0,
       3,
       3,
       "\xA3\xC1"},
      {"bytes that may be GBK: no letter that may be a second byte folds",
       {"\x81\x41\r\n\x81\x61\r\n\xA3\xC1\r\nA\r\na"},
       kCrLf,
       Choices(First, "iw"),
       false,
       "\x81\x41\r\n\x81\x61\r\n\xA3\xC1\r\nA\r\n",
       "a\r\n",
       5,
       0,
       4,
       2,
       "A"},
      {"bytes named: ASCII bytes fold wherever they stand",
       {"\x81\x41\r\n\x81\x61\r\n\xA3\xC1\r\nA\r\na"},
       kCrLf,
       Named(Choices(First, "iw"), ListEncoding::Bytes),
       false,
       "\x81\x41\r\n\xA3\xC1\r\nA\r\n",
       "\x81\x61\r\na\r\n",
       5,
       0,
       3,
       2,
       "\x81\x41"},
      {"an empty list is one empty line",
       {""},
       kCrLf,
       Choices(First, ""),
       true,
       "\r\n",
       "",
       1,
       0,
       1,
       1,
       ""},
      {"which skipping empty lines drops",
       {""},
       kCrLf,
       Choices(First, "e"),
       true,
       "",
       "\r\n",
       1,
       1,
       0,
       0,
       ""},
      // The mark-only list first: the first list with lines sets the encoding;
      // the first line end (CR LF) ends every line.
      {"a union of a mark alone and mixed ends",
       {"\xEF\xBB\xBF", "B\r\na", "b\n"},
       kAuto,
       Choices(First, "i"),
       true,
       "B\r\na\r\n",
       "b\r\n",
       3,
       0,
       2,
       2,
       "B"},
      {"a UTF-8 mark is kept",
       {"\xEF\xBB\xBFx\r\nX"},
       kCrLf,
       Choices(Last, "i"),
       true,
       "\xEF\xBB\xBFX\r\n",
       "\xEF\xBB\xBFx\r\n",
       2,
       0,
       1,
       2,
       "x"},
      {"a NUL cuts its line",
       {"ab\0cd\r\nab"s},
       kCrLf,
       Choices(First, "c"),
       true,
       "2\tab\r\n",
       "ab\r\n",
       2,
       0,
       1,
       2,
       "ab"},
  };
  for (const Case& c : table) {
    SCOPED_TRACE(c.what);
    // ASSERT_FALSE returns from the whole test, so a read failure in one row leaves the later rows
    // unrun.
    const ModelResult r = ModelRun(c.lists, c.rule, c.choices, c.ansiIsGbk);
    ASSERT_FALSE(r.readFailed);
    // Removed lines get the same line ends and mark as the output. The UTF-8 mark row expects the
    // mark at the head of both files.
    EXPECT_EQ(r.output, c.output);
    EXPECT_EQ(r.removed, c.removed);
    EXPECT_EQ(r.lines, c.lines);
    EXPECT_EQ(r.stats.read, c.lines);
    EXPECT_EQ(r.stats.emptyDropped, c.emptyDropped);
    EXPECT_EQ(r.stats.distinct, c.distinct);
    EXPECT_EQ(r.stats.largestGroup, c.largestGroup);
    EXPECT_EQ(r.stats.largestLine, c.largestLine);
  }
}

TEST(DedupModel, RefusesWhatCannotBeRead) {
  const DedupChoices plain;
  // The literal is split because a hex escape takes every hex digit after it, and a is one. Two
  // mark bytes followed by one byte leave half a code unit.
  EXPECT_TRUE(ModelRun({"\xFF\xFE"
                        "a"},
                       LineEndRule::CrLf, plain, true)
                  .readFailed)
      << "odd UTF-16";
  // A bytes list followed by a UTF-16 list cannot be joined into one run.
  EXPECT_TRUE(ModelRun({"a", Le(u"b")}, LineEndRule::CrLf, plain, true).readFailed)
      << "UTF-16 joined to bytes";
  // A big-endian mark with no lines after it sets no encoding, so the bytes list that follows
  // still reads.
  EXPECT_FALSE(ModelRun({"\xFE\xFF", "a"}, LineEndRule::CrLf, plain, true).readFailed)
      << "a mark alone joins anything";
  DedupChoices named16;
  named16.matching.encoding = ListEncoding::Utf16Be;
  // Three bytes named as UTF-16 BE leave half a unit, so reading fails even though there is no
  // mark to go by.
  EXPECT_TRUE(ModelRun({"abc"}, LineEndRule::CrLf, named16, true).readFailed)
      << "named UTF-16 of an odd length";
  // The s suffix keeps the embedded NULs. The bytes are two BE lines of a, and under the default
  // choices the second is a copy. So the output is that line alone, with no mark added before it.
  const ModelResult be = ModelRun({"\0a\0\r\0\n\0a"s}, LineEndRule::CrLf, named16, true);
  EXPECT_EQ(be.output, "\0a\0\r\0\n"s) << "named UTF-16 without a mark gets none";
}

}  // namespace
}  // namespace chenglan::testing
