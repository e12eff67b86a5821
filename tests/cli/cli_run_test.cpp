/*
 * Exercises the command-line front end by calling CliMain inside the test process. RunLine gathers
 * everything a command produces into a Ran record: its exit status, its progress messages on each
 * stream, and its text on standard output and standard error. Tests write inputs to temporary
 * folders or to an in-memory file system, then compare the outputs with fixed bytes or with
 * testing::ReferenceDedup. Some tests swap in a file system that refuses scratch files, or memory
 * readings of a fragmented address space, to reach the failure and clamping paths. FakeConsole
 * records attribute changes so the colouring of progress lines can be checked.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "cli_progress.h"
#include "cli_run.h"
#include "memory_file_system.h"
#include "messages.h"
#include "reference_pipeline.h"
#include "temp_dir.h"

namespace chenglan::cli {
namespace {

namespace msg = messages;
using namespace std::string_literals;

// One command line run in this process, with everything it printed.
struct Ran {
  // Stays -1 until CliMain's return value is stored, so a Ran that was never run does not look
  // like any exit code.
  int status = -1;
  std::vector<std::string> progress;     // messages, without stamps
  std::vector<std::string> errProgress;  // those sent to standard error
  std::string out, err;
};

// The lambdas capture r by reference and CliMain returns before r is copied out, so no callback
// outlives r. The second argument of each progress callback is dropped; only the message text is
// compared.
Ran RunLine(const std::vector<std::string>& args, FileSystem* files = nullptr) {
  Ran r;
  CliEnvironment env;
  env.files = files;
  // Stamps are not part of the message, which is why exact message lists can be compared.
  env.progress = [&r](std::string_view m, int32_t) { r.progress.emplace_back(m); };
  env.errProgress = [&r](std::string_view m, int32_t) { r.errProgress.emplace_back(m); };
  env.out = [&r](std::string_view s) { r.out += s; };
  env.err = [&r](std::string_view s) { r.err += s; };
  r.status = CliMain(args, env);
  return r;
}

// The naming rule: the output sits beside its input under the input's full path plus
// kOutputSuffix.
std::string Out(const std::string& path) { return path + msg::kOutputSuffix; }

// A 32-bit process on Windows: 1.8 GB of addresses free, the largest region 700 MB.
MemoryReadings CutUpAddressSpace() {
  // The four regions add up to 1800 MiB, which equals availableVirtual; the largest one is 700
  // MiB.
  constexpr uint64_t MiB = uint64_t{1} << 20;
  return {.availablePhysical = uint64_t{16} << 30,
          .availableVirtual = 1800 * MiB,
          .freeRegions = {200 * MiB, 700 * MiB, 300 * MiB, 600 * MiB}};
}

// Four lines with one repeat of "b" and no final line end; the expected output has three lines,
// each ended by CR LF, including "c".
constexpr char kInput[] = "b\r\na\r\nb\r\nc";
constexpr char kOutput[] = "c\r\nb\r\na\r\n";

// The second name holds CJK characters and a space to check that paths pass through unchanged.
// Each file has one repeat, so each run reports "1" to delete, and each input produces six
// progress messages in the same order.
TEST(CliRun, OutputBesideEachInputUnderTheNameRule) {
  testing::TempDir dir;
  const std::string a = dir.Path("a.txt"), b = dir.Path("列表 b.csv");
  testing::WriteFile(a, kInput);
  testing::WriteFile(b, "x\r\nx");
  const Ran r = RunLine({a, b});
  EXPECT_EQ(r.status, kExitDone);
  EXPECT_EQ(testing::ReadFile(Out(a)), kOutput);
  EXPECT_EQ(testing::ReadFile(Out(b)), "x\r\n");
  EXPECT_EQ(testing::ReadFile(a), kInput) << "the input is only read";
  EXPECT_EQ(r.progress, (std::vector<std::string>{
                            msg::kDirectory + a, msg::kSorted,
                            msg::kToDeletePrefix + "1"s + msg::kToDeleteSuffix, msg::kDeleted,
                            msg::kFilePath + a, msg::kFinished, msg::kDirectory + b, msg::kSorted,
                            msg::kToDeletePrefix + "1"s + msg::kToDeleteSuffix, msg::kDeleted,
                            msg::kFilePath + b, msg::kFinished}));
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "");
}

// On every platform (under Wine too) the pieces-and-merge path on the real
// file system: a file larger than its --memory (the least one), with repeats,
// NULs and lone CRs, gives the bytes of the record pipeline, and its runs leave
// no file.
TEST(CliRun, AFileSeveralTimesItsMemoryGivesTheSameBytes) {
  // A fixed seed keeps the input the same on every run. The input has 150000 lines of about 8 to 9
  // bytes each, so it is larger than the 1M budget, and with values below 15000 many lines repeat.
  std::mt19937 rng(11);
  std::string input;
  for (int i = 0; i < 150000; ++i) {
    input += "kw" + std::to_string(rng() % 15000);
    // The s literal keeps the NUL; every 97th line gains a lone CR and a NUL before its CR LF.
    if (i % 97 == 0) input += "\r\0x"s;
    input += "\r\n";
  }
  // The expected bytes and the duplicate count come from the reference pipeline, called with 1 as
  // its second argument.
  const auto expected = testing::ReferenceDedup(input, 1);
  testing::TempDir dir, temp;
  const std::string in = dir.Path("big.txt");
  testing::WriteFile(in, input);
  // The first pass gives no --temp-dir (an empty string means the option is left out); the second
  // names a folder that must be empty afterwards.
  for (const std::string& tempDir : {std::string(), temp.Dir().string()}) {
    SCOPED_TRACE("temp folder \"" + tempDir + "\"");
    std::vector<std::string> args{"--memory", "1M"};
    if (!tempDir.empty()) args.insert(args.end(), {"--temp-dir", tempDir});
    args.push_back(in);
    const Ran r = RunLine(args);
    EXPECT_EQ(r.status, kExitDone) << r.err;
    EXPECT_EQ(r.err, "");
    // EXPECT_TRUE with == keeps gtest from printing two megabyte-sized strings when they differ.
    EXPECT_TRUE(testing::ReadFile(Out(in)) == expected.output);
    // ASSERT rather than EXPECT, because index 2 is read next.
    ASSERT_EQ(r.progress.size(), 6u);
    EXPECT_EQ(r.progress[2],
              msg::kToDeletePrefix + std::to_string(expected.duplicates) + msg::kToDeleteSuffix);
    // Only regular files are counted, so a scratch file left behind would raise the count above 2.
    size_t entries = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir.Dir()))
      entries += e.is_regular_file() ? 1 : 0;
    EXPECT_EQ(entries, 2u) << "the input and its output, nothing else";
    EXPECT_TRUE(std::filesystem::is_empty(temp.Dir()));
  }
}

// A budget below the least one is raised to it and said once, however many
// files follow; no run fails for it, lines longer than the budget given included.
TEST(CliRun, MemoryBelowTheLeastIsRaisedAndSaidOnce) {
  std::mt19937 rng(4);
  std::string input;
  for (int i = 0; i < 20000; ++i) input += "w" + std::to_string(rng() % 9000) + "\r\n";
  // Two identical 3000-byte lines, longer than the "100" and "1k" budgets, must still be
  // deduplicated as one line.
  input += std::string(3000, 'L') + "\r\n" + std::string(3000, 'L') + "\r\n";
  const auto expected = testing::ReferenceDedup(input, 1);
  testing::TempDir dir;
  const std::string a = dir.Path("a.txt"), b = dir.Path("b.txt");
  testing::WriteFile(a, input);
  testing::WriteFile(b, input);
  struct Case {
    const char* memory;
    bool raised;
  } cases[] = {{"100", true}, {"1k", true}, {"1048575", true}, {"1M", false}, {"3M", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.memory);
    const Ran r = RunLine({"-q", "--memory", c.memory, a, b});
    EXPECT_EQ(r.status, kExitDone) << r.err;
    // The message repeats the value given, except that "1k" is reported as its byte count, 1024.
    const std::string said = "chenglan-dedup-cli: --memory "s +
                             (c.memory == "1k"s ? "1024" : c.memory) +
                             " is raised to 1M, the least a run works with\n";
    EXPECT_EQ(r.err, c.raised ? said : "");
    EXPECT_TRUE(testing::ReadFile(Out(a)) == expected.output);
    EXPECT_TRUE(testing::ReadFile(Out(b)) == expected.output);
  }
}

// A file system whose folders take no new file.
class NoScratchFileSystem final : public ForwardingFileSystem {
 public:
  using ForwardingFileSystem::ForwardingFileSystem;
  // Every scratch request fails with a permission error; all other calls go to the wrapped file
  // system.
  std::unique_ptr<ScratchFile> CreateScratch(const std::string& folder,
                                             std::string& error) override {
    error = "cannot create a scratch file in " + folder + ": Permission denied";
    return nullptr;
  }
};

// A --temp-dir where no scratch file can be made ends the command before any
// run, even when no run would need pieces: nothing read, logged or written.
TEST(CliRun, TempDirRefusedBeforeAnyRun) {
  testing::TempDir dir;
  const std::string in = dir.Path("in.txt"), file = dir.Path("plain.txt");
  testing::WriteFile(in, kInput);
  testing::WriteFile(file, "x");
  // Wraps the real file system, so the folder exists and is writable, yet scratch creation alone
  // is refused.
  NoScratchFileSystem refusing(&SystemFileSystem());
  struct Case {
    const char* name;
    std::string folder;
    FileSystem* files;
  } cases[] = {
      {"missing", dir.Path("gone"), nullptr},
      {"a file", file, nullptr},
      {"not writable", dir.Dir().string(), &refusing},
  };
  for (const Case& c : cases) {
    // The folder is checked on both the per-file path and the --union path.
    for (const bool unionAll : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (unionAll ? ", union" : ""));
      std::vector<std::string> args{"--temp-dir", c.folder, in};
      if (unionAll) args.insert(args.begin(), {"--union", "-o", dir.Path("all.txt")});
      const Ran r = RunLine(args, c.files);
      EXPECT_EQ(r.status, kExitFailed);
      // rfind(..., 0) == 0 tests for a prefix: the error must begin with the program name and the
      // option.
      EXPECT_EQ(r.err.rfind("chenglan-dedup-cli: --temp-dir: ", 0), 0u) << r.err;
      EXPECT_NE(r.err.find(c.folder), std::string::npos) << r.err;
      EXPECT_EQ(r.progress, std::vector<std::string>{});
      EXPECT_FALSE(testing::Exists(Out(in)));
      EXPECT_FALSE(testing::Exists(dir.Path("all.txt")));
    }
  }
  // The same input succeeds with a usable folder, which shows that the failures above came from
  // the folder alone.
  EXPECT_EQ(RunLine({"-q", "--temp-dir", dir.Dir().string(), in}).status, kExitDone)
      << "a folder that takes files";
  EXPECT_EQ(testing::ReadFile(Out(in)), kOutput);
}

TEST(CliRun, NamedOutputQuietAndModeTwo) {
  // Lines with the bytes that matter: NUL, lone CR and LF, high bytes, repeats.
  std::mt19937 rng(99);
  // Built with the s literal so the NUL counts; a plain literal would stop at four bytes.
  const std::string alphabet = "ab\r\n\0\x80\xff"s;
  std::string input;
  for (int i = 0; i < 5000; ++i) {
    // Zero to three random bytes, then a CR LF two times in three; this gives empty lines, lines
    // joined by a lone CR or LF, and high bytes.
    for (int k = rng() % 4; k > 0; --k) input += alphabet[rng() % alphabet.size()];
    if (rng() % 3) input += "\r\n";
  }
  testing::TempDir dir;
  const std::string in = dir.Path("in.txt");
  testing::WriteFile(in, input);

  const Ran one = RunLine({in, "-o", dir.Path("one.txt")});
  // The options come before the input here and after it in the call above; position does not
  // matter.
  const Ran two = RunLine({"--mode", "2", "-q", "-o", dir.Path("two.txt"), in});
  EXPECT_EQ(one.status, kExitDone);
  EXPECT_EQ(two.status, kExitDone);
  EXPECT_EQ(one.progress.size(), 6u);
  // Quiet suppresses the progress lines, yet the output bytes must match mode 1.
  EXPECT_TRUE(two.progress.empty()) << "-q prints no progress lines";
  const std::string bytes = testing::ReadFile(dir.Path("one.txt"));
  EXPECT_FALSE(bytes.empty());
  EXPECT_EQ(testing::ReadFile(dir.Path("two.txt")), bytes) << "both walks give the same bytes";
  EXPECT_FALSE(testing::Exists(Out(in))) << "-o replaces the name rule";
}

TEST(CliRun, FailuresAndUsageErrors) {
  struct Case {
    const char* name;
    std::vector<std::string> args;  // "@x" stands for the path of x in the folder
    int status;
    std::vector<std::string> errFragments;
    std::vector<std::string> outputs;    // files that must exist afterwards
    std::vector<std::string> noOutputs;  // files that must not
  } cases[] = {
      {"missing input",
       {"@gone.txt"},
       kExitFailed,
       {"gone.txt"},
       {},
       {"gone.txt" + std::string(msg::kOutputSuffix)}},
      {"one of three missing",
       {"@a.txt", "@gone.txt", "@c.txt"},
       kExitFailed,
       {"gone.txt"},
       {Out("a.txt"), Out("c.txt")},
       {Out("gone.txt")}},
      {"output name taken by a folder",
       {"@taken.txt"},
       kExitFailed,
       {Out("taken.txt"), "directory"},
       {},
       {}},
      {"bad option", {"--fast", "@a.txt"}, kExitUsage, {"--fast", "--help"}, {}, {Out("a.txt")}},
      {"-o with two files",
       {"-o", "@o.txt", "@a.txt", "@c.txt"},
       kExitUsage,
       {"single input"},
       {},
       {"o.txt", Out("a.txt"), Out("c.txt")}},
      {"no file", {"-q"}, kExitUsage, {"no input file"}, {}, {}},
      {"bad mode", {"--mode", "0", "@a.txt"}, kExitUsage, {"--mode"}, {}, {Out("a.txt")}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::TempDir dir;
    testing::WriteFile(dir.Path("a.txt"), kInput);
    testing::WriteFile(dir.Path("c.txt"), kInput);
    testing::WriteFile(dir.Path("taken.txt"), kInput);
    // A folder placed at taken.txt's output name makes the write of that output fail.
    ASSERT_TRUE(testing::MakeDirectory(dir.Path(Out("taken.txt"))));
    std::vector<std::string> args;
    // Expands "@x" into the path of x inside this case's own temporary folder.
    for (const auto& a : c.args) args.push_back(a[0] == '@' ? dir.Path(a.substr(1)) : a);
    const Ran r = RunLine(args);
    EXPECT_EQ(r.status, c.status);
    for (const auto& f : c.errFragments) EXPECT_NE(r.err.find(f), std::string::npos) << r.err;
    for (const auto& f : c.outputs) EXPECT_EQ(testing::ReadFile(dir.Path(f)), kOutput) << f;
    for (const auto& f : c.noOutputs) EXPECT_FALSE(testing::Exists(dir.Path(f))) << f;
    // A usage error ends the command before any run, so no progress is reported.
    if (c.status == kExitUsage) {
      EXPECT_TRUE(r.progress.empty()) << "nothing is run";
    }
  }
}

// With lf, "b\r\na\nb\r\n\r\n" splits on LF into "b\r", "a", "b\r" and "\r", leaving three
// distinct lines. With crlf, the LF file is a single line "b\na\nb\n", written back with CR LF
// appended.
TEST(CliRun, LineEndsAreAutomaticUnlessTold) {
  testing::TempDir dir;
  const std::string lf = dir.Path("lf.txt"), crlf = dir.Path("crlf.txt");
  testing::WriteFile(lf, "b\na\nb\n");
  testing::WriteFile(crlf, "b\r\na\nb\r\n\r\n");
  struct Case {
    std::vector<std::string> options;
    std::string lfOutput, crlfOutput;
  } cases[] = {
      {{}, "b\na\n", "b\r\na\r\n\r\n"},
      {{"--line-ends", "auto"}, "b\na\n", "b\r\na\r\n\r\n"},
      {{"--line-ends", "lf"}, "b\na\n", "b\r\na\n\r\n"},
      {{"--line-ends=crlf"}, "b\na\nb\n\r\n", "b\r\na\nb\r\n\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.options));
    std::vector<std::string> args = c.options;
    args.insert(args.end(), {"-q", lf, crlf});
    EXPECT_EQ(RunLine(args).status, kExitDone);
    EXPECT_EQ(testing::ReadFile(Out(lf)), c.lfOutput);
    EXPECT_EQ(testing::ReadFile(Out(crlf)), c.crlfOutput);
  }
}

TEST(CliRun, UnionOfThreeFilesIsOneRunOverTheirConcatenation) {
  testing::TempDir dir;
  // The inputs cover a missing final line end, an empty file, and lines that repeat across files;
  // "all" is their plain concatenation.
  testing::WriteFile(dir.Path("a"), "pear\napple");         // no final line end
  testing::WriteFile(dir.Path("b"), "");                    // empty
  testing::WriteFile(dir.Path("c"), "apple\nfig\npear\n");  // repeats of the others
  testing::WriteFile(dir.Path("all"), "pear\napple\napple\nfig\npear\n");
  testing::WriteFile(dir.Path("out"), "an earlier output");
  // The union must match a single run over "all" in both modes.
  for (const char* mode : {"1", "2"}) {
    const Ran joined = RunLine({"--mode", mode, "--union", "-o", dir.Path("out"), dir.Path("a"),
                                dir.Path("b"), dir.Path("c")});
    const Ran single = RunLine({"--mode", mode, dir.Path("all")});
    EXPECT_EQ(joined.status, kExitDone) << joined.err;
    EXPECT_EQ(testing::ReadFile(dir.Path("out")), "pear\nfig\napple\n");
    EXPECT_EQ(testing::ReadFile(dir.Path("out")), testing::ReadFile(Out(dir.Path("all"))));
    // single's six messages shifted by two: the directory line for "all" at index 2 becomes c's,
    // and the file-path line at index 6 names "out" instead.
    std::vector<std::string> expected = {msg::kDirectory + dir.Path("a"),
                                         msg::kDirectory + dir.Path("b")};
    expected.insert(expected.end(), single.progress.begin(), single.progress.end());
    expected[2] = msg::kDirectory + dir.Path("c");
    expected[6] = msg::kFilePath + dir.Path("out");
    EXPECT_EQ(joined.progress, expected);
    EXPECT_FALSE(testing::Exists(Out(dir.Path("a"))));
    size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir.Dir()))
      files += entry.is_regular_file();
    // a, b, c, all, out and the output of "all"; no scratch or partial file is left.
    EXPECT_EQ(files, 6u) << "the inputs, the outputs, and nothing left over";
  }
  // One unreadable input: nothing written, the earlier output kept.
  testing::WriteFile(dir.Path("out"), "an earlier output");
  // "gone" was never written, so reading fails and out keeps its earlier contents.
  const Ran failed = RunLine({"--union", "-o", dir.Path("out"), dir.Path("a"), dir.Path("gone")});
  EXPECT_EQ(failed.status, kExitFailed);
  EXPECT_NE(failed.err.find("gone"), std::string::npos) << failed.err;
  EXPECT_EQ(testing::ReadFile(dir.Path("out")), "an earlier output");
}

TEST(CliRun, StandardInputAndOutput) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string output;  // what standard output receives
    bool progressOnErr;  // the progress lines go to standard error
  } cases[] = {
      {"- alone: output on standard output", {"-"}, "z\ny\n", true},
      {"- with -o -", {"-o", "-", "-"}, "z\ny\n", true},
      {"- with -o FILE", {"-o", "f.out", "-"}, "", false},
      {"a file with -o -", {"--line-ends", "crlf", "-o", "-", "f"}, "q\r\np\r\n", true},
      {"union of - and a file onto standard output: LF and CR LF lines, written as the first",
       {"--union", "-o", "-", "-", "f"},
       "z\ny\nq\np\n",
       true},
      {"quiet", {"-q", "-"}, "z\ny\n", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::MemoryFileSystem files;
    // "y\nz\ny" has a repeat and no final line end, which gives "z\ny\n".
    files.standardInput = "y\nz\ny";
    files.files["f"] = "p\r\nq\r\np";
    const Ran r = RunLine(c.args, &files);
    EXPECT_EQ(r.status, kExitDone) << r.err;
    EXPECT_EQ(files.standardOutput, c.output);
    EXPECT_EQ(r.out, "") << "nothing else on standard output";
    const bool quiet = c.args.front() == "-q";
    // When the output goes to standard output, progress moves to standard error; the union of two
    // inputs adds one directory message, giving 7 instead of 6.
    EXPECT_EQ(r.errProgress.size(), c.progressOnErr ? (c.args.front() == "--union" ? 7u : 6u) : 0u);
    EXPECT_EQ(r.progress.size(), c.progressOnErr || quiet ? 0u : 6u);
    // Standard input has no name, so no suffixed output file named "-" is created.
    EXPECT_EQ(files.files.count("-" + std::string(msg::kOutputSuffix)), 0u) << "no file named -";
  }
  testing::MemoryFileSystem files;
  files.files["f"] = "x";
  // "-" counts as an input, so one -o for "-" and "f" is a usage error.
  EXPECT_EQ(RunLine({"-o", "f.out", "-", "f"}, &files).status, kExitUsage)
      << "one output for two inputs";
}

TEST(CliRun, HelpAndVersion) {
  const Ran help = RunLine({"--help"});
  EXPECT_EQ(help.status, kExitDone);
  // rfind at 0 checks that the help text begins with the usage line.
  EXPECT_EQ(help.out.rfind("Usage: chenglan-dedup-cli [options] FILE...\n", 0), 0u);
  for (const char* option :
       {"--line-ends", "--union", "standard input", "--memory", "--temp-dir", "--order O",
        "-i, --ignore-case", "--trim", "--fold-width", "--skip-empty", "--encoding E",
        "-c, --count", "-d, --repeated", "-u, --unique", "--removed FILE", "--stats"}) {
    EXPECT_NE(help.out.find(option), std::string::npos) << option;
  }
  EXPECT_NE(help.out.find(msg::kOutputSuffix), std::string::npos);
  const Ran version = RunLine({"--version"});
  EXPECT_EQ(version.status, kExitDone);
  EXPECT_EQ(version.out, "chenglan-dedup-cli 1.0\n");
  EXPECT_EQ(help.err + version.err, "");
}

// A console that records what is done to it; or no console at all.
class FakeConsole final : public Console {
 public:
  FakeConsole(bool isConsole, std::string& log) : isConsole_(isConsole), log_(log) {}
  // Reports attribute 0x07; the return value alone decides whether a console is present, so false
  // sends the sink to the plain writer.
  bool ReadAttribute(uint16_t& a) override {
    a = 0x07;
    return isConsole_;
  }
  // Logs each attribute as "[n]" within the same log as the written bytes, so the order of colour
  // changes and text is recorded.
  bool SetAttribute(uint16_t a) override {
    log_ += "[" + std::to_string(a) + "]";
    return true;
  }
  void WriteFlush(std::string_view bytes) override { log_ += bytes; }

 private:
  bool isConsole_;
  std::string& log_;
};

TEST(CliProgress, ColouredOnAConsolePlainElsewhere) {
  // A fixed stamp makes the formatted lines predictable.
  const Clock clock = [] { return Stamp{9, 14, 5, 9}; };
  for (bool isConsole : {true, false}) {
    SCOPED_TRACE(isConsole ? "console" : "redirected");
    std::string consoleLog, plain;
    ProgressSink sink =
        ConsoleOrPlainProgress([&] { return std::make_unique<FakeConsole>(isConsole, consoleLog); },
                               clock, [&](std::string_view s) { plain += s; });
    sink(msg::kSorted, 11);
    sink(msg::kReadFailed + "x"s, 10);
    const std::string lines = FormatProgressLine({9, 14, 5, 9}, msg::kSorted) +
                              FormatProgressLine({9, 14, 5, 9}, msg::kReadFailed + "x"s);
    if (isConsole) {
      // After each coloured line the attribute goes back to 7, the value ReadAttribute reported.
      EXPECT_EQ(consoleLog, "[10]" + FormatProgressLine({9, 14, 5, 9}, msg::kSorted) + "[7][12]" +
                                FormatProgressLine({9, 14, 5, 9}, msg::kReadFailed + "x"s) + "[7]");
      EXPECT_EQ(plain, "");
    } else {
      EXPECT_EQ(consoleLog, "") << "no colour codes when redirected";
      EXPECT_EQ(plain, lines);
    }
  }
}

// --memory above what the address space can give is lowered to it, said once
// on standard error, and the runs go on; within it, nothing is said.
TEST(CliRun, MemoryAboveTheAddressSpaceIsLoweredAndSaid) {
  struct Case {
    const char* memory;
    const char* said;
  } const cases[] = {
      {"4G",
       "chenglan-dedup-cli: --memory lowered to 636M, what this process's address space "
       "can give\n"},
      {"600M", ""},
      {"1M", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.memory);
    testing::TempDir dir;
    const std::string a = dir.Path("a.txt"), b = dir.Path("b.txt");
    testing::WriteFile(a, kInput);
    testing::WriteFile(b, kInput);
    Ran r;
    CliEnvironment env;
    int readings = 0;
    // Counts readings, so the test can show the address space is read once for both files.
    env.readMemory = [&readings] {
      ++readings;
      return CutUpAddressSpace();
    };
    env.progress = [](std::string_view, int32_t) {};
    env.out = [&r](std::string_view s) { r.out += s; };
    env.err = [&r](std::string_view s) { r.err += s; };
    // Calls CliMain directly, because RunLine cannot set readMemory.
    EXPECT_EQ(CliMain({"--memory", c.memory, a, b}, env), kExitDone) << r.err;
    EXPECT_EQ(r.err, c.said);
    // Two input files, yet a single reading: the budget is settled once for the whole command.
    EXPECT_EQ(readings, 1);
    EXPECT_EQ(testing::ReadFile(Out(a)), kOutput);
    EXPECT_EQ(testing::ReadFile(Out(b)), kOutput);
  }
}

// Without --union each input is a run of its own, with its own output and
// summary; with it, one run, one output and one file of removed copies.
TEST(CliRun, ChoicesApplyToEachRun) {
  testing::TempDir dir;
  const std::string a = dir.Path("a.txt"), b = dir.Path("b.txt");
  testing::WriteFile(a, "b\r\na\r\nb\r\n");
  testing::WriteFile(b, "y\r\nz\r\ny\r\nY\r\n");
  const Ran each = RunLine({"-q", "--order", "first", "-c", "--stats", a, b});
  EXPECT_EQ(each.status, kExitDone) << each.err;
  // With --order first and -c, each line is prefixed by its count and a tab, in the order of first
  // appearance; without -i, "Y" and "y" stay apart.
  EXPECT_EQ(testing::ReadFile(Out(a)), "2\tb\r\n1\ta\r\n");
  EXPECT_EQ(testing::ReadFile(Out(b)), "2\ty\r\n1\tz\r\n1\tY\r\n");
  // Summaries go to standard error, one per run, each headed by its input path.
  const size_t first = each.err.find("Summary of " + a + ":\n  lines read           3\n");
  const size_t second = each.err.find("Summary of " + b + ":\n  lines read           4\n");
  EXPECT_NE(first, std::string::npos) << each.err;
  EXPECT_NE(second, std::string::npos) << each.err;
  EXPECT_LT(first, second) << "in the order of the runs";

  const std::string all = dir.Path("all.txt"), removed = dir.Path("removed.txt");
  const Ran joined = RunLine({"-q", "-i", "--union", "-o", all, "--removed", removed, a, b});
  EXPECT_EQ(joined.status, kExitDone) << joined.err;
  // With -i, "Y" joins the "y" group, leaving four lines.
  EXPECT_EQ(testing::ReadFile(all), "z\r\ny\r\nb\r\na\r\n");
  // Removed copies are listed in the order they appear across the concatenated inputs.
  EXPECT_EQ(testing::ReadFile(removed), "b\r\ny\r\nY\r\n") << "in the inputs' order";
  EXPECT_EQ(joined.err, "") << "no summary unless asked";
}

}  // namespace
}  // namespace chenglan::cli
