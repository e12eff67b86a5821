/*
 * Checks ParseArguments and ParseSize from cli_arguments.h by table: each test holds rows of
 * command-line words and what they must yield, and a loop parses each row afresh and compares the
 * fields that matter to it. SCOPED_TRACE prints a row's words on any failure, and a.problem is
 * streamed after an action mismatch so the parser's own explanation shows. Usage-error tables
 * match a fragment of that explanation, not the whole text. ExpectParsedAs compares every field at
 * once, and the spelling test builds each expected result by letting a row's lambda change a
 * default CliArguments whose only file is "a".
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "cli_arguments.h"

namespace chenglan::cli {
namespace {

using Action = CliArguments::Action;

// Rows pin how short options combine: -o takes the rest of its word or else the next word, so
// "-oq" names the output "q" rather than setting quiet, and "-qoout.txt" yields "out.txt". A help
// or version option decides the action even beside an unknown option, as in "a.txt -h --bogus".
TEST(CliArguments, WhatEachCommandLineAsksFor) {
  struct Case {
    std::vector<std::string> args;
    Action action;
    // Rows that never pass --mode expect 1, so 1 is the parser's default mode.
    int mode;
    std::string output;
    bool quiet;
    std::vector<std::string> files;
  } cases[] = {
      {{"a.txt"}, Action::Run, 1, "", false, {"a.txt"}},
      {{"a.txt", "b.txt", "c"}, Action::Run, 1, "", false, {"a.txt", "b.txt", "c"}},
      {{"--mode", "2", "a.txt"}, Action::Run, 2, "", false, {"a.txt"}},
      {{"a.txt", "--mode=1"}, Action::Run, 1, "", false, {"a.txt"}},
      {{"-o", "out.txt", "a.txt"}, Action::Run, 1, "out.txt", false, {"a.txt"}},
      {{"a.txt", "--output=o"}, Action::Run, 1, "o", false, {"a.txt"}},
      {{"--output", "o", "-q", "a"}, Action::Run, 1, "o", true, {"a"}},
      {{"--quiet", "a", "b"}, Action::Run, 1, "", true, {"a", "b"}},
      {{"--", "-q", "--mode"}, Action::Run, 1, "", false, {"-q", "--mode"}},
      {{"-"}, Action::Run, 1, "", false, {"-"}},
      {{"--help"}, Action::Help, 1, "", false, {}},
      {{"a.txt", "-h", "--bogus"}, Action::Help, 1, "", false, {}},
      {{"--version"}, Action::Version, 1, "", false, {}},
      // Short options together, as sort and uniq users write them.
      {{"-qo", "out.txt", "a.txt"}, Action::Run, 1, "out.txt", true, {"a.txt"}},
      {{"-q", "-o", "out.txt", "a.txt"}, Action::Run, 1, "out.txt", true, {"a.txt"}},
      {{"-qoout.txt", "a.txt"}, Action::Run, 1, "out.txt", true, {"a.txt"}},
      {{"-oq", "a.txt"}, Action::Run, 1, "q", false, {"a.txt"}},
      {{"-qq", "a.txt"}, Action::Run, 1, "", true, {"a.txt"}},
      {{"-qo", "-", "a.txt"}, Action::Run, 1, "-", true, {"a.txt"}},
      {{"--output=out.txt", "-q", "a.txt"}, Action::Run, 1, "out.txt", true, {"a.txt"}},
      {{"--", "-qo", "x"}, Action::Run, 1, "", false, {"-qo", "x"}},
      {{"-V"}, Action::Version, 1, "", false, {}},
      {{"a.txt", "-qV"}, Action::Version, 1, "", false, {}},
      {{"-qh", "a.txt"}, Action::Help, 1, "", false, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    const CliArguments a = ParseArguments(c.args);
    // Streaming a.problem shows why a row meant to run came back as a usage error.
    EXPECT_EQ(a.action, c.action) << a.problem;
    // None of these rows passes --union or --line-ends, so every Run result must keep them at
    // their defaults.
    if (c.action == Action::Run) {
      EXPECT_FALSE(a.unionAll);
      EXPECT_EQ(a.lineEnds, LineEndRule::Auto) << "the companion's rule unless told";
    }
    // Help and Version rows stop after the action: their mode, output, quiet flag and files are
    // never compared.
    if (c.action != Action::Run) continue;
    EXPECT_EQ(a.mode, c.mode);
    EXPECT_EQ(a.outputPath, c.output);
    EXPECT_EQ(a.quiet, c.quiet);
    EXPECT_EQ(a.files, c.files);
  }
}

// Covers --line-ends in both spellings, --union with several inputs, and the output path: only
// names of the process's own standard output (/dev/stdout, /dev/fd/1, /proc/self/fd/1) become "-",
// while /dev/stderr, /dev/fd/10 and the relative "dev/stdout" stay as written. "-" among the
// inputs keeps its place in files.
TEST(CliArguments, LineEndsUnionAndStandardStreams) {
  struct Case {
    std::vector<std::string> args;
    LineEndRule lineEnds;
    bool unionAll;
    std::string output;
    std::vector<std::string> files;
  } cases[] = {
      {{"--line-ends", "crlf", "a"}, LineEndRule::CrLf, false, "", {"a"}},
      {{"a", "--line-ends=lf"}, LineEndRule::Lf, false, "", {"a"}},
      {{"--line-ends", "auto", "a"}, LineEndRule::Auto, false, "", {"a"}},
      {{"--union", "-o", "all", "a", "b", "c"}, LineEndRule::Auto, true, "all", {"a", "b", "c"}},
      {{"a", "-", "--union", "--output=-"}, LineEndRule::Auto, true, "-", {"a", "-"}},
      {{"--union", "-o", "all", "a"}, LineEndRule::Auto, true, "all", {"a"}},
      {{"-o", "-", "a"}, LineEndRule::Auto, false, "-", {"a"}},
      {{"-", "a"}, LineEndRule::Auto, false, "", {"-", "a"}},
      // The process's own standard output by its names: written as "-".
      {{"-o", "/dev/stdout", "a"}, LineEndRule::Auto, false, "-", {"a"}},
      {{"--output=/dev/fd/1", "a"}, LineEndRule::Auto, false, "-", {"a"}},
      {{"-o", "/proc/self/fd/1", "a"}, LineEndRule::Auto, false, "-", {"a"}},
      // Other streams and look-alikes stay names.
      {{"-o", "/dev/stderr", "a"}, LineEndRule::Auto, false, "/dev/stderr", {"a"}},
      {{"-o", "/dev/fd/10", "a"}, LineEndRule::Auto, false, "/dev/fd/10", {"a"}},
      {{"-o", "dev/stdout", "a"}, LineEndRule::Auto, false, "dev/stdout", {"a"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    const CliArguments a = ParseArguments(c.args);
    // ASSERT leaves the whole test at the first row that does not run, so later rows go unchecked
    // until it is mended.
    ASSERT_EQ(a.action, Action::Run) << a.problem;
    EXPECT_EQ(a.lineEnds, c.lineEnds);
    EXPECT_EQ(a.unionAll, c.unionAll);
    EXPECT_EQ(a.outputPath, c.output);
    EXPECT_EQ(a.files, c.files);
  }
}

// Covers missing inputs ("--" alone counts as none), unknown short options found inside a group
// such as "-qx", -o given twice across any spellings, several inputs with one -o but no --union,
// standard input named twice, and --mode values outside 1 and 2, including "12".
TEST(CliArguments, UsageErrorsSayWhatIsWrong) {
  struct Case {
    std::vector<std::string> args;
    std::string problem;  // a fragment of the explanation
  } cases[] = {
      {{}, "no input file"},
      {{"-q"}, "no input file"},
      {{
           "--",
       },
       "no input file"},
      {{"-x", "a.txt"}, "unknown option -x"},
      {{"-qx", "a.txt"}, "unknown option -x"},
      {{"-v", "a.txt"}, "unknown option -v"},
      {{"a.txt", "-qo"}, "-o needs a file name"},
      {{"-qo", "x", "-o", "y", "a.txt"}, "only one output"},
      {{"-o", "x", "-qoy", "a.txt"}, "only one output"},
      {{"a.txt", "--mode"}, "--mode needs"},
      {{"--mode", "3", "a.txt"}, "\"3\""},
      {{"--mode=", "a.txt"}, "--mode is 1 or 2"},
      {{"--mode", "12", "a.txt"}, "\"12\""},
      {{"a.txt", "-o"}, "-o needs a file name"},
      {{"--output=", "a.txt"}, "--output needs a file name"},
      {{"-o", "x", "-o", "y", "a.txt"}, "only one output"},
      {{"-o", "out.txt", "a.txt", "b.txt"}, "single input"},
      {{"--modes", "a.txt"}, "unknown option --modes"},
      {{"--line-ends", "cr", "a.txt"}, "auto, crlf or lf, not \"cr\""},
      {{"--line-ends=", "a.txt"}, "auto, crlf or lf"},
      {{"a.txt", "--line-ends"}, "--line-ends needs"},
      {{"--union", "a.txt", "b.txt"}, "--union needs -o"},
      {{"-", "a.txt", "-"}, "standard input (-) can be named once"},
      {{"a.txt", "--memory"}, "--memory needs a size"},
      {{"--memory", "lots", "a.txt"}, "\"lots\""},
      {{"--memory=0", "a.txt"}, "not \"0\""},
      {{"--temp-dir", "", "a.txt"}, "--temp-dir needs a folder"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    const CliArguments a = ParseArguments(c.args);
    EXPECT_EQ(a.action, Action::UsageError);
    // find succeeds wherever the fragment sits, so the parser may word the rest of its explanation
    // freely.
    EXPECT_NE(a.problem.find(c.problem), std::string::npos) << a.problem;
  }
}

// The choices of order, matching and reports, in every spelling a user may
// write them: long, short, together with others, with "=" or the next word.
TEST(CliArguments, OrderMatchingAndReportsIntoTheRunsChoices) {
  using O = OutputOrder;
  using E = ListEncoding;
  using F = GroupFilter;
  // The bool columns are written as 0 and 1 in most rows; their order is ignoreCase, trim,
  // foldWidth, skipEmpty, then encoding, counts, filter, removed, stats, quiet and output.
  struct Case {
    std::vector<std::string> args;
    O order;
    bool ignoreCase, trim, foldWidth, skipEmpty;
    E encoding;
    bool counts;
    F filter;
    std::string removed;
    bool stats;
    bool quiet;
    // Rows pin these rules: a later --order replaces an earlier one ("first" then "sorted" gives
    // Sorted); --encoding accepts upper case, as in "UTF-16LE"; -o ends a short group and takes
    // its tail ("-icdqoout" gives output "out"); --removed takes the next word even when it looks
    // like an option ("-c").
    std::string output;
  } cases[] = {
      {{"a"}, O::Sorted, false, false, false, false, E::Auto, false, F::All, "", false, false, ""},
      {{"--order", "first", "a"}, O::First, 0, 0, 0, 0, E::Auto, 0, F::All, "", 0, 0, ""},
      {{"--order=last", "a"}, O::Last, 0, 0, 0, 0, E::Auto, 0, F::All, "", 0, 0, ""},
      {{"a", "--order", "count"}, O::Count, 0, 0, 0, 0, E::Auto, 0, F::All, "", 0, 0, ""},
      {{"--order=first", "--order=sorted", "a"},
       O::Sorted,
       0,
       0,
       0,
       0,
       E::Auto,
       0,
       F::All,
       "",
       0,
       0,
       ""},
      {{"-i", "a"}, O::Sorted, 1, 0, 0, 0, E::Auto, 0, F::All, "", 0, 0, ""},
      {{"--ignore-case", "--trim", "--fold-width", "--skip-empty", "a"},
       O::Sorted,
       1,
       1,
       1,
       1,
       E::Auto,
       0,
       F::All,
       "",
       0,
       0,
       ""},
      {{"--encoding", "gbk", "a"}, O::Sorted, 0, 0, 0, 0, E::Gbk, 0, F::All, "", 0, 0, ""},
      {{"--encoding=utf-8", "a"}, O::Sorted, 0, 0, 0, 0, E::Utf8, 0, F::All, "", 0, 0, ""},
      {{"--encoding=UTF-16LE", "a"}, O::Sorted, 0, 0, 0, 0, E::Utf16Le, 0, F::All, "", 0, 0, ""},
      {{"--encoding", "utf-16be", "a"}, O::Sorted, 0, 0, 0, 0, E::Utf16Be, 0, F::All, "", 0, 0, ""},
      {{"--encoding=bytes", "a"}, O::Sorted, 0, 0, 0, 0, E::Bytes, 0, F::All, "", 0, 0, ""},
      {{"--encoding=auto", "a"}, O::Sorted, 0, 0, 0, 0, E::Auto, 0, F::All, "", 0, 0, ""},
      {{"-c", "a"}, O::Sorted, 0, 0, 0, 0, E::Auto, 1, F::All, "", 0, 0, ""},
      {{"--count", "--order", "count", "a"},
       O::Count,
       0,
       0,
       0,
       0,
       E::Auto,
       1,
       F::All,
       "",
       0,
       0,
       ""},
      {{"-d", "a"}, O::Sorted, 0, 0, 0, 0, E::Auto, 0, F::Repeated, "", 0, 0, ""},
      {{"--repeated", "-d", "a"}, O::Sorted, 0, 0, 0, 0, E::Auto, 0, F::Repeated, "", 0, 0, ""},
      {{"-u", "a"}, O::Sorted, 0, 0, 0, 0, E::Auto, 0, F::Unique, "", 0, 0, ""},
      {{"--unique", "a"}, O::Sorted, 0, 0, 0, 0, E::Auto, 0, F::Unique, "", 0, 0, ""},
      {{"--removed", "gone.txt", "a"},
       O::Sorted,
       0,
       0,
       0,
       0,
       E::Auto,
       0,
       F::All,
       "gone.txt",
       0,
       0,
       ""},
      {{"--removed=gone.txt", "-o", "-", "a"},
       O::Sorted,
       0,
       0,
       0,
       0,
       E::Auto,
       0,
       F::All,
       "gone.txt",
       0,
       0,
       "-"},
      {{"--stats", "a"}, O::Sorted, 0, 0, 0, 0, E::Auto, 0, F::All, "", 1, 0, ""},
      // Short options together, with the output's -o last.
      {{"-ic", "a"}, O::Sorted, 1, 0, 0, 0, E::Auto, 1, F::All, "", 0, 0, ""},
      {{"-cqo", "out", "a"}, O::Sorted, 0, 0, 0, 0, E::Auto, 1, F::All, "", 0, 1, "out"},
      {{"-icdqoout", "a"}, O::Sorted, 1, 0, 0, 0, E::Auto, 1, F::Repeated, "", 0, 1, "out"},
      {{"-ui", "a"}, O::Sorted, 1, 0, 0, 0, E::Auto, 0, F::Unique, "", 0, 0, ""},
      // After "--" the spellings are files.
      {{"--", "-i", "--stats"}, O::Sorted, 0, 0, 0, 0, E::Auto, 0, F::All, "", 0, 0, ""},
      // --removed takes the next word, whatever it looks like, as -o does.
      {{"--removed", "-c", "a"}, O::Sorted, 0, 0, 0, 0, E::Auto, 0, F::All, "-c", 0, 0, ""},
      {{"--union", "-o", "all", "--removed", "r", "a", "b"},
       O::Sorted,
       0,
       0,
       0,
       0,
       E::Auto,
       0,
       F::All,
       "r",
       0,
       0,
       "all"},
      {{"--removed", "r", "-"}, O::Sorted, 0, 0, 0, 0, E::Auto, 0, F::All, "r", 0, 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    const CliArguments a = ParseArguments(c.args);
    // One row that fails to run ends the loop, as in the earlier table.
    ASSERT_EQ(a.action, Action::Run) << a.problem;
    const DedupChoices& ch = a.choices;
    EXPECT_EQ(ch.order, c.order);
    EXPECT_EQ(ch.matching.ignoreCase, c.ignoreCase);
    EXPECT_EQ(ch.matching.trim, c.trim);
    EXPECT_EQ(ch.matching.foldWidth, c.foldWidth);
    EXPECT_EQ(ch.matching.skipEmpty, c.skipEmpty);
    EXPECT_EQ(ch.matching.encoding, c.encoding);
    EXPECT_EQ(ch.counts, c.counts);
    EXPECT_EQ(ch.filter, c.filter);
    EXPECT_EQ(ch.removedPath, c.removed);
    EXPECT_EQ(ch.stats, c.stats);
    EXPECT_EQ(a.quiet, c.quiet);
    EXPECT_EQ(a.outputPath, c.output);
    // None of these options touches the mode, so every row must keep the default 1.
    EXPECT_EQ(a.mode, 1);
  }
}

// What cannot be done as asked is refused before any file is touched, with
// the reason.
TEST(CliArguments, ChoicesThatCannotBeHonouredAreUsageErrors) {
  // Rows pin that --order values are matched with case ("First" fails, unlike --encoding), that -d
  // and -u conflict in any order or inside one group, that --removed may not name standard output
  // under any of its three names, and that flags such as --stats and --ignore-case take no
  // "=value".
  struct Case {
    std::vector<std::string> args;
    std::string problem;  // a fragment of the explanation
  } cases[] = {
      {{"--order", "random", "a"}, "--order is sorted, first, last or count, not \"random\""},
      {{"--order=First", "a"}, "not \"First\""},
      {{"--order=", "a"}, "not \"\""},
      {{"a", "--order"}, "--order needs sorted, first, last or count"},
      {{"--encoding", "latin1", "a"},
       "--encoding is auto, utf-8, gbk, utf-16le, utf-16be or bytes, not \"latin1\""},
      {{"--encoding=utf8", "a"}, "not \"utf8\""},
      {{"a", "--encoding"}, "--encoding needs"},
      {{"-d", "-u", "a"}, "-d (--repeated) and -u (--unique) exclude each other"},
      {{"--unique", "--repeated", "a"}, "exclude each other"},
      {{"-du", "a"}, "exclude each other"},
      {{"a", "--removed"}, "--removed needs a file name"},
      {{"--removed=", "a"}, "--removed needs a file name"},
      {{"--removed", "r", "--removed", "s", "a"}, "only one --removed"},
      {{"--removed", "-", "a"}, "standard output is the output's"},
      {{"--removed=/dev/stdout", "a"}, "standard output is the output's"},
      {{"--removed", "/proc/self/fd/1", "a"}, "standard output is the output's"},
      {{"--removed", "r", "a", "b"}, "--removed with several inputs needs --union"},
      {{"--stats=yes", "a"}, "unknown option --stats=yes"},
      {{"--ignore-case=1", "a"}, "unknown option --ignore-case=1"},
      {{"-iz", "a"}, "unknown option -z"},
      {{"--count-all", "a"}, "unknown option --count-all"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    const CliArguments a = ParseArguments(c.args);
    EXPECT_EQ(a.action, Action::UsageError);
    // As in the earlier error table, only a fragment of the explanation must appear.
    EXPECT_NE(a.problem.find(c.problem), std::string::npos) << a.problem;
  }
}

// Every field of a parsed command line against the one expected: an option
// read into the wrong field, or one that takes a word it should not, shows.
void ExpectParsedAs(const CliArguments& got, const CliArguments& want) {
  // The action comes first, with the problem text, so a usage error explains the many field
  // mismatches below it.
  EXPECT_EQ(got.action, want.action) << got.problem;
  EXPECT_EQ(got.mode, want.mode);
  EXPECT_EQ(got.outputPath, want.outputPath);
  EXPECT_EQ(got.quiet, want.quiet);
  EXPECT_EQ(got.unionAll, want.unionAll);
  EXPECT_EQ(got.lineEnds, want.lineEnds);
  EXPECT_EQ(got.memory, want.memory);
  EXPECT_EQ(got.tempDir, want.tempDir);
  EXPECT_EQ(got.files, want.files);
  const DedupChoices &g = got.choices, &w = want.choices;
  EXPECT_EQ(g.order, w.order);
  EXPECT_EQ(g.matching.ignoreCase, w.matching.ignoreCase);
  EXPECT_EQ(g.matching.trim, w.matching.trim);
  EXPECT_EQ(g.matching.foldWidth, w.matching.foldWidth);
  EXPECT_EQ(g.matching.skipEmpty, w.matching.skipEmpty);
  EXPECT_EQ(g.matching.encoding, w.matching.encoding);
  EXPECT_EQ(g.counts, w.counts);
  EXPECT_EQ(g.filter, w.filter);
  EXPECT_EQ(g.removedPath, w.removedPath);
  EXPECT_EQ(g.stats, w.stats);
  // ASSERT here returns from this helper only, so indexing below never passes the shorter list
  // while the calling test goes on to its next row.
  ASSERT_EQ(g.lists.size(), w.lists.size());
  // Lists are compared by position, so the order they were given in on the command line is part of
  // the result.
  for (size_t i = 0; i < g.lists.size(); ++i) {
    EXPECT_EQ(g.lists[i].path, w.lists[i].path) << "list " << i;
    EXPECT_EQ(g.lists[i].intersect, w.lists[i].intersect) << "list " << i;
  }
}

// Each option in each of its spellings: "--opt VALUE", "--opt=VALUE", the
// short form, short forms together; a row changes, from a run of the file "a"
// with nothing asked, only what its option asks for.
TEST(CliArguments, EveryOptionInEverySpellingGivesItsWholeResult) {
  using A = CliArguments;
  struct Case {
    std::vector<std::string> args;
    // Receives a default CliArguments whose files are {"a"} and changes only what the row's option
    // asks for; every other field must equal the parser's default.
    std::function<void(A&)> asked;
  } cases[] = {
      {{"a"}, [](A&) {}},
      {{"--mode", "2", "a"}, [](A& e) { e.mode = 2; }},
      {{"--mode=2", "a"}, [](A& e) { e.mode = 2; }},
      {{"--order", "first", "a"}, [](A& e) { e.choices.order = OutputOrder::First; }},
      {{"--order=last", "a"}, [](A& e) { e.choices.order = OutputOrder::Last; }},
      {{"--order=count", "a"}, [](A& e) { e.choices.order = OutputOrder::Count; }},
      {{"-i", "a"}, [](A& e) { e.choices.matching.ignoreCase = true; }},
      {{"--ignore-case", "a"}, [](A& e) { e.choices.matching.ignoreCase = true; }},
      {{"--trim", "a"}, [](A& e) { e.choices.matching.trim = true; }},
      {{"--fold-width", "a"}, [](A& e) { e.choices.matching.foldWidth = true; }},
      {{"--skip-empty", "a"}, [](A& e) { e.choices.matching.skipEmpty = true; }},
      {{"--encoding", "gbk", "a"}, [](A& e) { e.choices.matching.encoding = ListEncoding::Gbk; }},
      {{"--encoding=UTF-16BE", "a"},
       [](A& e) { e.choices.matching.encoding = ListEncoding::Utf16Be; }},
      {{"-c", "a"}, [](A& e) { e.choices.counts = true; }},
      {{"--count", "a"}, [](A& e) { e.choices.counts = true; }},
      {{"-d", "a"}, [](A& e) { e.choices.filter = GroupFilter::Repeated; }},
      {{"--repeated", "a"}, [](A& e) { e.choices.filter = GroupFilter::Repeated; }},
      {{"-u", "a"}, [](A& e) { e.choices.filter = GroupFilter::Unique; }},
      {{"--unique", "a"}, [](A& e) { e.choices.filter = GroupFilter::Unique; }},
      {{"--removed", "r", "a"}, [](A& e) { e.choices.removedPath = "r"; }},
      {{"--removed=r", "a"}, [](A& e) { e.choices.removedPath = "r"; }},
      {{"--stats", "a"}, [](A& e) { e.choices.stats = true; }},
      {{"--except", "L", "a"},
       [](A& e) {
         // --except gives a list entry whose second member is false; --intersect gives true.
         e.choices.lists = {{"L", false}};
       }},
      {{"--except=L", "a", "b"},
       [](A& e) {
         e.choices.lists = {{"L", false}};
         // With "=" the list is already named, so "b" is read as a second input.
         e.files = {"a", "b"};
       }},
      {{"--intersect", "L", "a"},
       [](A& e) {
         e.choices.lists = {{"L", true}};
       }},
      // "=" holds the list: the next word stays a file.
      {{"--intersect=L", "a", "b"},
       [](A& e) {
         e.choices.lists = {{"L", true}};
         e.files = {"a", "b"};
       }},
      {{"a", "--intersect=L", "--except", "M", "--intersect", "N"},
       [](A& e) {
         // Lists keep command-line order across both options and both spellings, even after the
         // input "a".
         e.choices.lists = {{"L", true}, {"M", false}, {"N", true}};
       }},
      {{"--except=--intersect", "a"},
       [](A& e) {
         // The whole text after "=" is the list's path, even when it spells an option.
         e.choices.lists = {{"--intersect", false}};
       }},
      {{"--intersect", "-", "a"},
       [](A& e) {
         // "-" after --intersect is taken as the list's path, not as an input.
         e.choices.lists = {{"-", true}};
       }},
      {{"--line-ends", "crlf", "a"}, [](A& e) { e.lineEnds = LineEndRule::CrLf; }},
      {{"--line-ends=lf", "a"}, [](A& e) { e.lineEnds = LineEndRule::Lf; }},
      {{"--memory", "512M", "a"}, [](A& e) { e.memory = uint64_t{512} << 20; }},
      {{"--memory=4G", "a"}, [](A& e) { e.memory = uint64_t{4} << 30; }},
      {{"--temp-dir", "/t", "a"}, [](A& e) { e.tempDir = "/t"; }},
      {{"--temp-dir=/t", "a"}, [](A& e) { e.tempDir = "/t"; }},
      {{"-o", "out", "a"}, [](A& e) { e.outputPath = "out"; }},
      {{"-oout", "a"}, [](A& e) { e.outputPath = "out"; }},
      {{"--output", "out", "a"}, [](A& e) { e.outputPath = "out"; }},
      {{"--output=out", "a"}, [](A& e) { e.outputPath = "out"; }},
      {{"--union", "-o", "all", "a", "b"},
       [](A& e) {
         e.unionAll = true;
         // --union with several inputs needs -o, so the row sets the output as well.
         e.outputPath = "all";
         e.files = {"a", "b"};
       }},
      {{"-q", "a"}, [](A& e) { e.quiet = true; }},
      {{"--quiet", "a"}, [](A& e) { e.quiet = true; }},
      {{"-icdq", "a"},
       [](A& e) {
         // One group of four flags sets four fields at once.
         e.choices.matching.ignoreCase = true;
         e.choices.counts = true;
         e.choices.filter = GroupFilter::Repeated;
         e.quiet = true;
       }},
      {{"-uqo", "out", "a"},
       [](A& e) {
         // -o at the end of the group takes the next word, "out", as the output.
         e.choices.filter = GroupFilter::Unique;
         e.quiet = true;
         e.outputPath = "out";
       }},
      {{"-"}, [](A& e) { e.files = {"-"}; }},
      // After "--" every word is a file, the spellings of options too.
      {{"-i", "--", "-c", "--except=L", "--intersect", "-o", "x", "-"},
       [](A& e) {
         e.choices.matching.ignoreCase = true;
         // After "--" every word is an input, "-" and spellings of options alike; -i before it
         // still counts.
         e.files = {"-c", "--except=L", "--intersect", "-o", "x", "-"};
       }},
      {{"-h", "a"}, [](A& e) { e.action = A::Action::Help; }},
      {{"--help"}, [](A& e) { e.action = A::Action::Help; }},
      {{"-V"}, [](A& e) { e.action = A::Action::Version; }},
      {{"--version", "a"}, [](A& e) { e.action = A::Action::Version; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    A want;
    // Each row runs the file "a" unless its lambda replaces files.
    want.files = {"a"};
    c.asked(want);
    const A got = ParseArguments(c.args);
    // Help and Version rows compare only the action; their other fields are left unchecked.
    if (want.action != A::Action::Run) {
      EXPECT_EQ(got.action, want.action);
      continue;
    }
    ExpectParsedAs(got, want);
  }
}

TEST(CliArguments, MemoryAndTempDir) {
  const CliArguments a = ParseArguments({"--memory", "512M", "--temp-dir=/big/disk", "a.txt"});
  EXPECT_EQ(a.action, Action::Run) << a.problem;
  // 512 << 20 is 512 × 1024 × 1024 = 536870912 bytes.
  EXPECT_EQ(a.memory, uint64_t{512} << 20);
  EXPECT_EQ(a.tempDir, "/big/disk");
  const CliArguments none = ParseArguments({"a.txt"});
  // Zero here means no --memory was given.
  EXPECT_EQ(none.memory, 0u) << "from the machine";
  EXPECT_EQ(none.tempDir, "") << "the output's folder";
}

// A size is a positive whole number of bytes, optionally followed by one letter k, M, G or T in
// either case, which multiplies it by 1024 to the power 1 to 4: "1536k" is 1572864. Zero, an empty
// text, a letter alone, "GB", a sign, a fraction and any product past 2^64 − 1 are refused.
TEST(CliArguments, SizesInBytesOrPowersOf1024) {
  struct Case {
    std::string text;
    // nullopt means the text is refused.
    std::optional<uint64_t> bytes;
  } cases[] = {
      {"100000", 100000},
      {"512M", uint64_t{512} << 20},
      {"4G", uint64_t{4} << 30},
      {"4g", uint64_t{4} << 30},
      {"1536k", 1536 * 1024},
      {"2T", uint64_t{2} << 40},
      {"0", std::nullopt},
      {"", std::nullopt},
      {"M", std::nullopt},
      {"4GB", std::nullopt},
      {"-4G", std::nullopt},
      {"1.5G", std::nullopt},
      {"18446744073709551616", std::nullopt},  // 2^64
      {"16777216T", std::nullopt},             // 2^64 bytes
      {"16777215T", uint64_t{16777215} << 40},
  };
  // Equality of optionals also holds when both are nullopt, so refused rows compare directly; the
  // text labels each failure.
  for (const auto& c : cases) EXPECT_EQ(ParseSize(c.text), c.bytes) << c.text;
}

}  // namespace
}  // namespace chenglan::cli
