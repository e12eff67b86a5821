// The files of a command line held against each other before any work: which
// FILEs run, which are left out, and which commands would lose a file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli_arguments.h"
#include "cli_files.h"
#include "cli_texts.h"
#include "memory_file_system.h"
#include "temp_dir.h"

namespace chenglan::cli {
namespace {

using testing::HardLink;
using testing::SymbolicLink;

// The machine's files, with standard input and output redirected from and to
// the named files (none when empty).
class RedirectedStreams final : public ForwardingFileSystem {
 public:
  // Paths whose identities stand for where standard input and output were redirected; each row of
  // the test sets both before it is checked.
  std::string in, out;
  // The identity is looked up again on each call, so it follows the file as it is when the plan is
  // made, hard links included; an empty path gives a default-constructed FileIdentity.
  FileIdentity StandardInputIdentity() override {
    return in.empty() ? FileIdentity{} : IdentityAt(in);
  }
  FileIdentity StandardOutputIdentity() override {
    return out.empty() ? FileIdentity{} : IdentityAt(out);
  }
};

// The three strings of a FileWord in a type that vectors can compare with == and that gtest prints
// through PrintTo when an expectation fails.
struct Word {
  std::string text, first, second;
  bool operator==(const Word&) const = default;
};
// gtest finds this overload by argument-dependent lookup; a row prints as "%s: left out, it is the
// output of %s" (b.txt_…, b.txt).
void PrintTo(const Word& w, std::ostream* os) {
  *os << '"' << w.text << "\" (" << w.first << ", " << w.second << ")";
}

// Only text, first and second are compared, so a row matches on the message form and the two names
// it fills in.
Word Of(const FileWord& w) { return {w.text, w.first, w.second}; }

// Each word the program prints has its Chinese, which keeps both names.
void ExpectChinese(const FileWord& w) { EXPECT_STRNE(ChineseOf(w.text), w.text) << w.text; }

// One command line with its expected plan; rows with a refusal leave run empty, since a refused
// command runs nothing.
struct Case {
  const char* name;
  // The words as they would come after the program name, parsed by ParseArguments.
  std::vector<std::string> args;
  // The FILEs expected to run, in the order they were given, after the left-out ones are dropped.
  std::vector<std::string> run;
  // Left-out words in the order PlanFiles reports them; Check compares the whole vector, so order
  // matters.
  std::vector<Word> leftOut;
  Word refusal;  // none when its text is empty
  // Paths given to RedirectedStreams as the redirected input and output; an empty string leaves
  // that stream unredirected.
  std::string stdinFrom = "", stdoutTo = "";
  bool symbolic = false;  // needs the symbolic links, which a system may not make
};

// Parses the row, requires a Run action, plans against the given file system, and checks the
// left-out words; then it checks either the run list (no refusal) or the refusal's word.
void Check(const Case& c, FileSystem& files) {
  SCOPED_TRACE(c.name);
  const CliArguments arguments = ParseArguments(c.args);
  // ASSERT ends only this helper, so one bad row fails and the loop goes on to the next.
  ASSERT_EQ(arguments.action, CliArguments::Action::Run) << arguments.problem;
  const FilePlan plan = PlanFiles(arguments, files);
  std::vector<Word> leftOut;
  for (const FileWord& w : plan.leftOut) {
    leftOut.push_back(Of(w));
    // Each left-out word must also have a Chinese text that differs from its English one.
    ExpectChinese(w);
  }
  EXPECT_EQ(leftOut, c.leftOut);
  if (c.refusal.text.empty()) {
    // The message after << is evaluated only when the expectation fails, that is when refusal
    // holds a value.
    EXPECT_FALSE(plan.refusal) << plan.refusal->text;
    // The run list is checked only when there is no refusal.
    EXPECT_EQ(plan.run, c.run);
    return;
  }
  ASSERT_TRUE(plan.refusal);
  EXPECT_EQ(Of(*plan.refusal), c.refusal);
  ExpectChinese(*plan.refusal);
}

// The refusal for an output landing on an input: the first %s is the output's name, the second the
// input's.
constexpr char kFromB[] = "the output %s is the input %s, which is only read";

// Files on disk: by name, hard link and symbolic link, and standard streams
// redirected from and to them.
TEST(CliFiles, EachFileHeldAgainstEveryOtherByWhatItIs) {
  testing::TempDir dir;
  // A FILE's own output is its name followed by this suffix, which is how PlanFiles tells that one
  // FILE is another's output.
  const std::string b = dir.Path("b.txt"), bOut = dir.Path("b.txt_已去除重复完毕.txt");
  const std::string c = dir.Path("c.txt"), cOut = dir.Path("c.txt_已去除重复完毕.txt");
  const std::string list = dir.Path("list.txt"), own = dir.Path("own.txt");
  const std::string ownOut = dir.Path("own.txt_已去除重复完毕.txt");
  const std::string hardB = dir.Path("hard-b"), hardOut = dir.Path("hard-out");
  const std::string hardList = dir.Path("hard-list"), softList = dir.Path("soft-list");
  const std::string softB = dir.Path("soft-b"), all = dir.Path("all.txt");
  const std::string removed = dir.Path("removed.txt");
  // Every named file exists so that it has an identity to compare. ownOut is not written here: it
  // becomes a hard link to own, so own's output beside it is own itself.
  for (const std::string& f : {b, bOut, c, list, own, removed}) testing::WriteFile(f, "x\n");
  // Each link must succeed, or the rows that name it would test nothing.
  ASSERT_TRUE(HardLink(b, hardB));
  ASSERT_TRUE(HardLink(bOut, hardOut));
  ASSERT_TRUE(HardLink(list, hardList));
  ASSERT_TRUE(HardLink(own, ownOut));
  // Windows makes symbolic links only with a privilege, and those Wine makes
  // do not lead an open of the link's name to its target: the rows of links
  // are checked where the system follows them, on POSIX.
#ifdef _WIN32
  const bool symbolic = false;
#else
  // Both links must be made. && skips the second if the first fails, and then every row marked
  // symbolic is skipped.
  const bool symbolic = SymbolicLink(list, softList) && SymbolicLink(b, softB);
#endif

  // The %s places are filled by a Word's first and second, in that order.
  const char* sameAs = "%s: left out, it is the same file as %s";
  const char* outputOf = "%s: left out, it is the output of %s";
  // Row fields follow Case: name, args, run, leftOut, refusal, then the optional stdinFrom,
  // stdoutTo and symbolic. Rows that end "", "", true set only symbolic.
  const Case cases[] = {
      // The output of another FILE: left out, in either order, by any name.
      {"a FILE and its output", {b, bOut}, {b}, {{outputOf, bOut, b}}, {}},
      {"an output before its FILE", {bOut, b, c}, {b, c}, {{outputOf, bOut, b}}, {}},
      {"an output by a hard link", {hardOut, c, b}, {c, b}, {{outputOf, hardOut, b}}, {}},
      {"an output of an output",
       {b, bOut, bOut + "_已去除重复完毕.txt"},
       {b},
       {{outputOf, bOut, b}, {outputOf, bOut + "_已去除重复完毕.txt", bOut}},
       {}},
      // Named twice: runs once.
      {"the same name twice", {b, c, b}, {b, c}, {{sameAs, b, b}}, {}},
      {"a hard link to a FILE before it", {b, hardB}, {b}, {{sameAs, hardB, b}}, {}},
      {"a symbolic link to a FILE before it",
       {softB, b},
       {softB},
       {{sameAs, b, softB}},
       {},
       "",
       "",
       true},
      {"twice in a union", {"--union", "-o", all, b, hardB, c}, {b, c}, {{sameAs, hardB, b}}, {}},
      {"a union reads an output of another FILE as it is",
       {"--union", "-o", all, b, bOut},
       {b, bOut},
       {},
       {}},
      {"a FILE that is also a list", {"--except", b, bOut, b}, {b}, {{outputOf, bOut, b}}, {}},
      // Outputs on what is only read.
      {"-o the input", {"-o", b, b}, {}, {}, {kFromB, b, b}},
      {"-o a hard link to the input", {"-o", hardB, b}, {}, {}, {kFromB, hardB, b}},
      {"an output beside its FILE that is the FILE", {c, own}, {}, {}, {kFromB, ownOut, own}},
      {"--union -o a FILE", {"--union", "-o", hardB, c, b}, {}, {}, {kFromB, hardB, b}},
      {"-o the list",
       {"--except", list, "-o", list, b},
       {},
       {},
       {"the output %s is the list %s, which is only read", list, list}},
      {"-o a hard link to a list",
       {"--intersect", list, "-o", hardList, b},
       {},
       {},
       {"the output %s is the list %s, which is only read", hardList, list}},
      {"-o a symbolic link to a list",
       {"--intersect", list, "-o", softList, b},
       {},
       {},
       {"the output %s is the list %s, which is only read", softList, list},
       "",
       "",
       true},
      {"a list that is another FILE's output",
       {"--except", bOut, c, b},
       {},
       {},
       {"the output %s is the list %s, which is only read", bOut, bOut}},
      {"a list that is a left-out FILE's output is read as it is",
       {"--except", bOut + "_已去除重复完毕.txt", b, bOut},
       {b},
       {{outputOf, bOut, b}},
       {}},
      {"--union -o a list",
       {"--union", "--except", hardList, "-o", list, b, c},
       {},
       {},
       {"the output %s is the list %s, which is only read", list, hardList}},
      // The removed copies on what is only read, or on the output.
      {"--removed the input",
       {"--removed", b, b},
       {},
       {},
       {"--removed %s is the input %s, which is only read", b, b}},
      {"--removed a hard link to the input",
       {"--removed", hardB, b},
       {},
       {},
       {"--removed %s is the input %s, which is only read", hardB, b}},
      {"--removed a symbolic link to the input",
       {"--removed", softB, b},
       {},
       {},
       {"--removed %s is the input %s, which is only read", softB, b},
       "",
       "",
       true},
      {"--removed a later FILE of a union",
       {"--union", "-o", all, "--removed", c, b, c},
       {},
       {},
       {"--removed %s is the input %s, which is only read", c, c}},
      {"--removed a list",
       {"--except", list, "--removed", hardList, b},
       {},
       {},
       {"--removed %s is the list %s, which is only read", hardList, list}},
      {"--removed the output beside",
       {"--removed", bOut, b},
       {},
       {},
       {"--removed %s is the output %s", bOut, bOut}},
      {"--removed a hard link to the output",
       {"--removed", hardOut, b},
       {},
       {},
       {"--removed %s is the output %s", hardOut, bOut}},
      {"--removed the output of a union",
       {"--union", "-o", all, "--removed", all, b, c},
       {},
       {},
       {"--removed %s is the output %s", all, all}},
      {"--removed and -o one name not yet made",
       {"--removed", dir.Path("new"), "-o", dir.Path("new"), b},
       {},
       {},
       {"--removed %s is the output %s", dir.Path("new"), dir.Path("new")}},
      {"nothing shared", {"--except", list, "--removed", removed, "-o", all, b}, {b}, {}, {}},
      // Standard input and output, by the files they were redirected from and to.
      {"standard input that is a FILE's output", {b, "-"}, {b}, {{outputOf, "-", b}}, {}, bOut},
      {"a FILE that standard input is too", {"-", c, b}, {"-", c}, {{sameAs, b, "-"}}, {}, b},
      {"a FILE that standard output is, the output of -",
       {"-", c},
       {"-"},
       {{outputOf, c, "-"}},
       {},
       "",
       c},
      {"standard output on the input",
       {"-o", "-", b},
       {},
       {},
       {"standard output is the input %s, which is only read", b, ""},
       "",
       hardB},
      {"standard input's output on it",
       {"-"},
       {},
       {},
       {"standard output is the input %s, which is only read", "-", ""},
       b,
       b},
      {"standard output on a list",
       {"--except", list, "-o", "-", b},
       {},
       {},
       {"standard output is the list %s, which is only read", list, ""},
       "",
       list},
      {"a list from standard input that a FILE's run replaces",
       {"--except", "-", b},
       {},
       {},
       {"the output %s is the list %s, which is only read", bOut, "-"},
       bOut},
      {"--removed on standard output",
       {"--removed", removed, "-o", "-", b},
       {},
       {},
       {"--removed %s is standard output, where the output goes", removed, ""},
       "",
       removed},
      {"streams on other files", {"--except", "-", "-o", "-", b}, {b}, {}, {}, list, c},
  };
  // One file system serves every row, and in and out are reset per row, so a redirection set in
  // one row cannot carry into the next.
  RedirectedStreams files;
  for (const Case& c : cases) {
    // Rows that need symbolic links are skipped where they could not be made, instead of failing.
    if (c.symbolic && !symbolic) continue;  // the system makes no symbolic links
    files.in = c.stdinFrom;
    files.out = c.stdoutTo;
    Check(c, files);
  }
}

// Where the file system knows no identities, names alone tell.
TEST(CliFiles, NamesAloneWhereTheFileSystemKnowsNoFiles) {
  // No file is made in it: as the test's name says, identities are not known here, so only the
  // names given decide what is the same file or an output.
  testing::MemoryFileSystem files;
  // The same rules as on disk, except that "-" as input and "-" as output count as two different
  // streams, not as one name twice.
  const Case cases[] = {
      {"a FILE and its output",
       {"b", "b_已去除重复完毕.txt"},
       {"b"},
       {{"%s: left out, it is the output of %s", "b_已去除重复完毕.txt", "b"}},
       {}},
      {"the same name twice",
       {"a", "a"},
       {"a"},
       {{"%s: left out, it is the same file as %s", "a", "a"}},
       {}},
      {"--removed same -o same",
       {"--removed", "same", "-o", "same", "a"},
       {},
       {},
       {"--removed %s is the output %s", "same", "same"}},
      {"--removed the output beside",
       {"--removed", "a_已去除重复完毕.txt", "a"},
       {},
       {},
       {"--removed %s is the output %s", "a_已去除重复完毕.txt", "a_已去除重复完毕.txt"}},
      {"--removed the output of a union",
       {"--union", "-o", "all", "--removed", "all", "a", "b"},
       {},
       {},
       {"--removed %s is the output %s", "all", "all"}},
      {"--removed the input",
       {"--removed", "a", "a"},
       {},
       {},
       {"--removed %s is the input %s, which is only read", "a", "a"}},
      {"--removed the second input of a union",
       {"--union", "-o", "all", "--removed", "b", "a", "b"},
       {},
       {},
       {"--removed %s is the input %s, which is only read", "b", "b"}},
      {"-o a list",
       {"--except", "l", "-o", "l", "a"},
       {},
       {},
       {"the output %s is the list %s, which is only read", "l", "l"}},
      // Streams are not names: "-" as input and as output are two.
      {"- onto -", {"-o", "-", "-"}, {"-"}, {}, {}},
      {"standard input has no output beside it",
       {"-", "--", "-_已去除重复完毕.txt"},
       {"-", "-_已去除重复完毕.txt"},
       {},
       {}},
      {"a file named as a FILE and a LIST is read twice", {"--except", "a", "a"}, {"a"}, {}, {}},
  };
  // Every row runs against the same empty file system, and no streams are redirected here.
  for (const Case& c : cases) Check(c, files);
}

}  // namespace
}  // namespace chenglan::cli
