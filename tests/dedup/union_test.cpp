// Several lists into one: the run over the inputs one after the other against
// one run over a file holding their concatenation; standard input and output.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "memory_file_system.h"
#include "messages.h"
#include "run_dedup.h"
#include "run_log.h"
#include "temp_dir.h"

namespace chenglan {
namespace {

using namespace std::string_literals;
namespace msg = messages;

using testing::Answer;
using testing::ProgressRecorder;

// For each case and both modes, a union of a, b and c written to out must give the bytes, line
// count and duplicate count that one run over a file holding the concatenation gives beside that
// file under msg::kOutputSuffix.
TEST(Union, ThreeListsGiveWhatOneRunOverTheirConcatenationGives) {
  struct Case {
    std::string name;
    LineEndRule rule;
    std::string a, b, c;  // a has no final line end, b is empty, c repeats the others
    // What a single run would read: where a list lacks a final end, the rule's end goes between it
    // and the next, so "x" and "y\r\nx" under CrLf give "x\r\ny\r\nx"; b adds nothing, and in the
    // UTF-16 case c's own mark does not reappear.
    std::string concatenation;
  } cases[] = {
      {"CR LF", LineEndRule::CrLf, "b\r\na", "", "a\r\nc\r\nb\r\nc", "b\r\na\r\na\r\nc\r\nb\r\nc"},
      {"LF under auto", LineEndRule::Auto, "b\na", "", "a\nc\nb\n", "b\na\na\nc\nb\n"},
      {"LF under lf", LineEndRule::Lf, "q\r\np", "", "p\nq\r\n", "q\r\np\np\nq\r\n"},
      {"no final ends: lines do not run together", LineEndRule::CrLf, "x", "", "y\r\nx",
       "x\r\ny\r\nx"},
      {"UTF-16 LE", LineEndRule::CrLf,
       "\xFF\xFE"
       "b\0\r\0\n\0a\0"s,
       "",
       "\xFF\xFE"
       "a\0\r\0\n\0c\0"s,
       "\xFF\xFE"
       "b\0\r\0\n\0a\0\r\0\n\0a\0\r\0\n\0c\0"s},
  };
  for (const auto& c : cases) {
    for (int mode : {1, 2}) {
      SCOPED_TRACE(c.name + " mode " + std::to_string(mode));
      testing::MemoryFileSystem files;
      files.files = {{"a", c.a}, {"b", c.b}, {"c", c.c}, {"all", c.concatenation}};
      // The single run's progress is dropped; only the union's messages are checked.
      const DedupOptions one{.progress = [](auto, auto) {}, .files = &files, .lineEnds = c.rule};
      const DedupOutcome single = RunDedup("all", Answer(mode == 1), Answer(mode == 2), one);
      ProgressRecorder log;
      // Copied from one, so both runs share the file system and the line-end rule; only the
      // progress sink and the output path differ.
      DedupOptions options = one;
      options.progress = log.Sink();
      options.outputPath = "out";
      const DedupOutcome joined =
          RunDedupUnion({"a", "b", "c"}, Answer(mode == 1), Answer(mode == 2), options);
      ASSERT_EQ(joined.status, DedupOutcome::Status::Done);
      EXPECT_EQ(files.files["out"], files.files["all"s + msg::kOutputSuffix]);
      EXPECT_EQ(joined.lines, single.lines);
      EXPECT_EQ(joined.duplicates, single.duplicates);
      // Every case repeats a line, so equal counts cannot both be zero and hide duplicates that
      // are missed across lists.
      EXPECT_GT(joined.duplicates, 0u);
      // One folder message per input in the order given, then the delete count taken from the
      // single run.
      const std::vector<std::string> expected = {
          msg::kDirectory + "a"s,
          msg::kDirectory + "b"s,
          msg::kDirectory + "c"s,
          msg::kSorted,
          msg::kToDeletePrefix + std::to_string(single.duplicates) + msg::kToDeleteSuffix,
          msg::kDeleted,
          msg::kFilePath + "out"s,
          msg::kFinished};
      EXPECT_EQ(log.Messages(), expected);
    }
  }
}

// The first list that has lines sets the output's encoding and mark; later UTF-16 lists of the
// other byte order are converted to it, while UTF-16 mixed with plain bytes is refused, and a list
// that is only a mark joins anything.
TEST(Union, EncodingsJoinWhereTheirLinesCanBeCompared) {
  struct Case {
    std::string name;
    std::vector<std::string> inputs;
    std::string output;  // empty: refused
  } cases[] = {
      {"LE then BE: LE out",
       {"\xFF\xFE"
        "a\0"s,
        "\xFE\xFF\0b\0\r\0\n\0a"s},
       "\xFF\xFE"
       "b\0\r\0\n\0a\0\r\0\n\0"s},
      {"BE then LE: BE out",
       {"\xFE\xFF\0a"s,
        "\xFF\xFE"
        "b\0"s},
       "\xFE\xFF\0b\0\r\0\n\0a\0\r\0\n"s},
      {"empty file first: the next sets the encoding",
       {"", "\xFE\xFF\0a"s},
       "\xFE\xFF\0a\0\r\0\n"s},
      {"UTF-8 mark then bytes: the mark is kept",
       {"\xEF\xBB\xBF"
        "a",
        "b\r\na"},
       "\xEF\xBB\xBF"
       "b\r\na\r\n"},
      {"bytes then UTF-8 mark: none",
       {"a",
        "\xEF\xBB\xBF"
        "b"},
       "b\r\na\r\n"},
      {"UTF-16 then bytes: refused",
       {"\xFF\xFE"
        "a\0"s,
        "a"},
       ""},
      {"bytes then UTF-16: refused", {"a", "\xFE\xFF\0a"s}, ""},
      // A list that is only a mark has no lines: it joins any list.
      {"a UTF-16 mark alone, then bytes", {"\xFF\xFE", "b\r\na"}, "b\r\na\r\n"},
      {"bytes, then a UTF-16 mark alone", {"a", "\xFE\xFF"}, "a\r\n"},
      {"a UTF-8 mark alone, then UTF-16", {"\xEF\xBB\xBF", "\xFE\xFF\0a"s}, "\xFE\xFF\0a\0\r\0\n"s},
      {"UTF-16 between marks alone",
       {"\xFE\xFF", "\xFF\xFEz\0"s, "\xEF\xBB\xBF"},
       "\xFF\xFEz\0\r\0\n\0"s},
      {"marks alone: the first one's", {"\xFE\xFF", "\xFF\xFE"}, "\xFE\xFF\0\r\0\n"s},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::MemoryFileSystem files;
    std::vector<std::string> paths;
    // Inputs are named in0, in1 and so on, in the order the case lists them.
    for (size_t i = 0; i < c.inputs.size(); ++i) {
      paths.push_back("in" + std::to_string(i));
      files.files[paths.back()] = c.inputs[i];
    }
    // A preset output shows that a refused run leaves it as it was.
    files.files["out"] = "earlier";
    ProgressRecorder log;
    const DedupOutcome outcome =
        RunDedupUnion(paths, Answer(1), Answer(0),
                      {.progress = log.Sink(), .files = &files, .outputPath = "out"});
    if (c.output.empty()) {
      EXPECT_EQ(outcome.status, DedupOutcome::Status::ReadFailed);
      EXPECT_NE(outcome.error.find("UTF-16"), std::string::npos) << outcome.error;
      // In both refused cases the list whose encoding conflicts is the last one, so the failure
      // names paths.back().
      EXPECT_EQ(log.Messages().back(), msg::kReadFailed + paths.back());
      EXPECT_EQ(files.files["out"], "earlier");
    } else {
      EXPECT_EQ(outcome.status, DedupOutcome::Status::Done);
      EXPECT_EQ(files.files["out"], c.output);
    }
  }
}

TEST(Union, AnUnreadableInputEndsTheRunBeforeAnythingIsWritten) {
  testing::MemoryFileSystem files;
  files.files = {{"a", "x\r\n"}, {"out", "earlier"}};
  ProgressRecorder log;
  const DedupOutcome outcome =
      RunDedupUnion({"a", "missing", "a"}, Answer(1), Answer(0),
                    {.progress = log.Sink(), .files = &files, .outputPath = "out"});
  EXPECT_EQ(outcome.status, DedupOutcome::Status::ReadFailed);
  // The messages stop at the missing list: the third input, a again, is never reached.
  const std::vector<std::string> expected = {msg::kDirectory + "a"s, msg::kDirectory + "missing"s,
                                             msg::kReadFailed + "missing"s};
  EXPECT_EQ(log.Messages(), expected);
  EXPECT_EQ(files.files["out"], "earlier");
}

// Real files in a temporary folder, with no memory file system given, so the output path is
// checked against the input paths themselves.
TEST(Union, AnOutputThatIsOneOfTheInputsIsRefusedBeforeAnyWork) {
  testing::TempDir dir;
  testing::WriteFile(dir.Path("a"), "x\r\n");
  testing::WriteFile(dir.Path("b"), "y\r\nx");
  ProgressRecorder log;
  const DedupOutcome outcome = RunDedupUnion({dir.Path("a"), dir.Path("b")}, Answer(1), Answer(0),
                                             {.progress = log.Sink(), .outputPath = dir.Path("b")});
  // It is reported as a write failure, and b keeps its bytes, final line end still missing.
  EXPECT_EQ(outcome.status, DedupOutcome::Status::WriteFailed);
  EXPECT_EQ(log.Messages().back(), msg::kWriteFailed + dir.Path("b"));
  EXPECT_EQ(testing::ReadFile(dir.Path("b")), "y\r\nx");
}

TEST(StandardStreams, DashIsStandardInputAndOutputOnlyWhenAsked) {
  testing::MemoryFileSystem files;
  // Under Auto the stream's LF ends are kept, and the last b, which has no end, gets one in the
  // output x, b.
  files.standardInput = "b\nx\nb";
  // A file really named "-" must not be read while standard streams are asked for.
  files.files["-"] = "a file named -\r\n";
  for (int mode : {1, 2}) {
    files.standardOutput.clear();
    files.standardInputRead = 0;  // the same input again
    ProgressRecorder log;
    const DedupOutcome outcome = RunDedup("-", Answer(mode == 1), Answer(mode == 2),
                                          {.progress = log.Sink(),
                                           .files = &files,
                                           .outputPath = "-",
                                           .lineEnds = LineEndRule::Auto,
                                           .standardStreams = true});
    EXPECT_EQ(outcome.status, DedupOutcome::Status::Done);
    EXPECT_EQ(files.standardOutput, "x\nb\n");
    // In stream mode nothing is written beside "-" under the output suffix.
    EXPECT_EQ(files.files.count("-" + std::string(msg::kOutputSuffix)), 0u);
    EXPECT_EQ(log.Messages().front(), msg::kDirectory + "-"s);
    EXPECT_EQ(log.Messages().back(), msg::kFinished);
  }
  // Without the option, "-" is a file's name.
  const DedupOutcome plain =
      RunDedup("-", Answer(1), Answer(0), {.progress = [](auto, auto) {}, .files = &files});
  EXPECT_EQ(plain.status, DedupOutcome::Status::Done);
  // Without the option the file named "-" is read, and its one line is written beside it
  // unchanged.
  EXPECT_EQ(files.files["-" + std::string(msg::kOutputSuffix)], "a file named -\r\n");
}

TEST(StandardStreams, StandardInputJoinsAUnionAndKeepsItsMark) {
  testing::MemoryFileSystem files;
  // Standard input is UTF-16 LE holding z, while file a is UTF-16 BE holding z and y.
  files.standardInput =
      "\xFF\xFE"
      "z\0\n\0"s;
  files.files["a"] = "\xFE\xFF\0z\0\n\0y"s;
  const DedupOutcome outcome = RunDedupUnion({"-", "a"}, Answer(1), Answer(0),
                                             {.progress = [](auto, auto) {},
                                              .files = &files,
                                              .outputPath = "-",
                                              .lineEnds = LineEndRule::Auto,
                                              .standardStreams = true});
  EXPECT_EQ(outcome.status, DedupOutcome::Status::Done);
  // The z from each stream counts once as a duplicate, whatever the byte order it came in.
  EXPECT_EQ(outcome.duplicates, 1u);
  // Standard input comes first, so its LE mark is kept and a's lines are converted to LE with LF
  // ends.
  EXPECT_EQ(files.standardOutput,
            "\xFF\xFE"
            "z\0\n\0y\0\n\0"s);
}

}  // namespace
}  // namespace chenglan
