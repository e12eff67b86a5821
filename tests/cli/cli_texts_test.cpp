// The companion's texts in Chinese or English: the catalogue's table, the
// choice by a Windows interface language, and the texts a run prints with it.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "cli_arguments.h"
#include "cli_meter.h"
#include "cli_reasons.h"
#include "cli_run.h"
#include "cli_stats.h"
#include "cli_texts.h"
#include "messages.h"

namespace chenglan::cli {
namespace {

TEST(CliTexts, FilledPutsEachValueInItsPlaceOnce) {
  struct Case {
    std::string text;
    std::vector<std::string> values;
    std::string filled;
  } cases[] = {
      {"unknown option %s", {"-x"}, "unknown option -x"},
      {"%s: %s", {"a", "b"}, "a: b"},
      {"%s and %s", {"one"}, "one and %s"},  // no value left: the sign stays
      {"no sign", {"x"}, "no sign"},
      {"%s", {"100%s"}, "100%s"},  // a value is not filled in turn
      {"50% done %", {}, "50% done %"},
      {"“%s”", {"中"}, "“中”"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    std::string filled;
    if (c.values.empty()) filled = Filled(c.text, {});
    if (c.values.size() == 1) filled = Filled(c.text, {c.values[0]});
    if (c.values.size() == 2) filled = Filled(c.text, {c.values[0], c.values[1]});
    EXPECT_EQ(filled, c.filled);
  }
}

TEST(CliTexts, EveryChineseLanguageGetsChineseAndNoOtherDoes) {
  struct Case {
    uint16_t id;
    bool chinese;
  } cases[] = {
      {0x0804, true},   // zh-CN
      {0x1004, true},   // zh-SG
      {0x0404, true},   // zh-TW
      {0x0C04, true},   // zh-HK
      {0x1404, true},   // zh-MO
      {0x0004, true},   // zh-Hans
      {0x7C04, true},   // zh-Hant
      {0x0409, false},  // en-US
      {0x0411, false},  // ja-JP
      {0x0412, false},  // ko-KR
      {0x0804 & 0xFC00, false}, {0x0000, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(IsChineseLanguage(c.id), c.chinese);
    const Translate translate = TranslateForLanguage(c.id);
    EXPECT_EQ(TextOf(translate, "unknown option %s"),
              c.chinese ? "未知选项 %s" : "unknown option %s");
    EXPECT_EQ(HelpText(translate).rfind(c.chinese ? "用法：" : "Usage: ", 0), 0u);
  }
}

// A text the program prints without its Chinese would show English to a
// Chinese user; a translation that loses a "%s" would drop a name.
TEST(CliTexts, TheCatalogueKeepsEveryValueOfEveryText) {
  int pairs = 0;
  ForEachChinese([&pairs](const char* english, const char* chinese) {
    ++pairs;
    SCOPED_TRACE(english);
    auto count = [](std::string_view s) {
      size_t n = 0;
      for (size_t at = s.find("%s"); at != std::string_view::npos; at = s.find("%s", at + 2)) ++n;
      return n;
    };
    EXPECT_EQ(count(english), count(chinese)) << chinese;
    EXPECT_STRNE(english, chinese);
  });
  EXPECT_GT(pairs, 20);
  EXPECT_EQ(ChineseOf("a text the catalogue lacks"), std::string("a text the catalogue lacks"));
}

TEST(CliTexts, EveryUsageErrorHasItsChinese) {
  const std::vector<std::vector<std::string>> lines = {
      {},
      {"-x", "a"},
      {"--modes", "a"},
      {"a", "-o"},
      {"--output=", "a"},
      {"-o", "x", "-o", "y", "a"},
      {"a", "--mode"},
      {"--mode", "3", "a"},
      {"a", "--line-ends"},
      {"--line-ends", "cr", "a"},
      {"a", "--memory"},
      {"--memory", "lots", "a"},
      {"--temp-dir", "", "a"},
      {"--union", "a", "b"},
      {"-", "a", "-"},
      {"-o", "x", "a", "b"},
      {"a", "--order"},
      {"--order", "random", "a"},
      {"a", "--encoding"},
      {"--encoding", "latin1", "a"},
      {"-d", "-u", "a"},
      {"a", "--removed"},
      {"--removed", "r", "--removed", "s", "a"},
      {"--removed", "-", "a"},
      {"--removed", "r", "a", "b"},
  };
  for (const auto& args : lines) {
    SCOPED_TRACE(::testing::PrintToString(args));
    const CliArguments a = ParseArguments(args);
    ASSERT_EQ(a.action, CliArguments::Action::UsageError);
    EXPECT_EQ(Filled(a.problemText, {a.problemValue}), a.problem);
    EXPECT_STRNE(ChineseOf(a.problemText), a.problemText);
  }
}

TEST(CliTexts, ARunPrintsItsOwnTextsThroughTheTranslation) {
  const Translate chinese = TranslateForLanguage(0x0804);
  struct Case {
    std::vector<std::string> args;
    Translate translate;
    int status;
    std::string out, err;
  } cases[] = {
      {{"--mode", "3", "a.txt"},
       chinese,
       kExitUsage,
       "",
       "chenglan-dedup-cli: --mode 只能是 1 或 2，不能是“3”\n"
       "请运行“chenglan-dedup-cli --help”查看帮助。\n"},
      {{"--mode", "3", "a.txt"},
       {},
       kExitUsage,
       "",
       "chenglan-dedup-cli: --mode is 1 or 2, not \"3\"\n"
       "Try 'chenglan-dedup-cli --help'.\n"},
      {{"-o", "x", "a", "b"},
       chinese,
       kExitUsage,
       "",
       "chenglan-dedup-cli: -o 只能为单个输入指定输出，而这里指定了 2 个输入\n"
       "请运行“chenglan-dedup-cli --help”查看帮助。\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    std::string out, err;
    CliEnvironment env;
    env.out = [&out](std::string_view s) { out += s; };
    env.err = [&err](std::string_view s) { err += s; };
    env.translate = c.translate;
    EXPECT_EQ(CliMain(c.args, env), c.status);
    EXPECT_EQ(out, c.out);
    EXPECT_EQ(err, c.err);
  }
}

// A reason is read by its form: the form with the most words of its own wins
// ("cannot read standard input" over "cannot read NAME"), a name keeps a ": "
// it holds, the system's words stay as they are, and a reason of no known form
// is left whole. Our words and the user's are told apart for the console.
TEST(CliTexts, TheLibrarysReasonsAreSaidInChineseByTheirForms) {
  const Translate chinese = TranslateForLanguage(0x0804);
  struct Case {
    std::string reason;
    std::vector<std::pair<std::string, bool>> parts;  // the bytes, whether the user's
  } cases[] = {
      {"cannot open C:\\a: b.txt: Access is denied.",
       {{"无法打开 ", false}, {"C:\\a: b.txt", true}, {"：", false}, {"Access is denied.", true}}},
      {"cannot read standard input: Input/output error",
       {{"无法读取标准输入：", false}, {"Input/output error", true}}},
      {"cannot read a scratch file in /tmp: a scratch file is shorter than its runs",
       {{"无法读取 ", false},
        {"/tmp", true},
        {" 中的临时文件：临时文件比写入其中的排好序的数据短", false}}},
      {"cannot write out.txt: it is the input itself",
       {{"无法写入 ", false}, {"out.txt", true}, {"：它就是输入文件本身", false}}},
      {"cannot write standard output: it is the input in.txt",
       {{"无法写入标准输出：它就是输入文件 ", false}, {"in.txt", true}}},
      {"cannot read x: a UTF-16 list of an odd number of bytes (5)",
       {{"无法读取 ", false},
        {"x", true},
        {"：字节数为奇数（", false},
        {"5", true},
        {"）的 UTF-16 列表", false}}},
      {"a sorted run ends inside a line", {{"一段排好序的临时数据在一行的中间结束", false}}},
      {"there is no standard output", {{"没有标准输出", false}}},
      {"cannot open : nothing", {{"cannot open : nothing", true}}},  // no name: no form
      {"cannot fold x: y", {{"cannot fold x: y", true}}},
      {"", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reason);
    const Said said = ReasonSaid(c.reason, chinese);
    std::vector<std::pair<std::string, bool>> parts;
    for (const auto& part : said.parts) {
      if (!part.bytes.empty()) parts.emplace_back(part.bytes, part.theirs);
    }
    EXPECT_EQ(parts, c.parts);
    const Said english = ReasonSaid(c.reason, {});
    EXPECT_EQ(english.Bytes(), c.reason) << "without translation the reason as it is";
  }
}

TEST(CliTexts, TheChineseHelpNamesTheOutputSuffix) {
  const std::string help = HelpText(TranslateForLanguage(0x0804));
  EXPECT_NE(help.find(std::string("“") + messages::kOutputSuffix + "”"), std::string::npos) << help;
  EXPECT_EQ(help.find("%s"), std::string::npos);
  EXPECT_NE(help.find("  -V, --version    显示版本后结束\n"), std::string::npos);
}

// Every option and value the English help names is named in the Chinese one:
// a translation that drops one hides it from Chinese users.
TEST(CliTexts, TheChineseHelpNamesEveryOption) {
  const std::string english = HelpText({}), chinese = HelpText(TranslateForLanguage(0x0804));
  const std::regex word("(^|[ ,(])(--?[a-z][a-z0-9-]*)");
  int options = 0;
  for (auto it = std::sregex_iterator(english.begin(), english.end(), word);
       it != std::sregex_iterator(); ++it) {
    const std::string option = (*it)[2];
    ++options;
    EXPECT_NE(chinese.find(option), std::string::npos) << option;
  }
  EXPECT_GT(options, 20);
  for (const char* value : {"sorted", "first", "last", "count", "utf-8", "gbk", "utf-16le",
                            "utf-16be", "bytes", "auto", "crlf", "lf"}) {
    EXPECT_NE(chinese.find(value), std::string::npos) << value;
  }
}

TEST(CliTexts, TheMeterSaysItsPhaseInTheUsersLanguage) {
  using Phase = DedupProgress::Phase;
  const Translate chinese = TranslateForLanguage(0x0804);
  EXPECT_EQ(MeterLine({Phase::Reading, 420, 1000}, 2, chinese), "读取  42%  0 MB/s");
  EXPECT_EQ(MeterLine({Phase::Sorting, 1, 2}, 2, chinese), "排序  50%");
  EXPECT_EQ(MeterLine({Phase::Merging, 1, 1}, 0, chinese), "合并 100%  0 MB/s");
  EXPECT_EQ(MeterLine({Phase::Writing, 0, 4}, 2, chinese), "写出   0%");
  EXPECT_EQ(MeterLine({Phase::Writing, 0, 4}, 2, {}), "writing   0%");
}

// The summary after a run, in both languages: every count in its place, the
// largest group's line shown as it is, or escaped for a terminal, and cut
// between characters when long.
TEST(CliTexts, TheSummaryOfARunInEachLanguage) {
  DedupStats stats;
  stats.read = 10;
  stats.distinct = 4;
  stats.written = 3;
  stats.removed = 7;
  stats.emptyDropped = 2;
  stats.largestGroup = 5;
  stats.largestLine = "Apple\x1b]0;x";
  const std::string english =
      "Summary of list.txt:\n"
      "  lines read           10\n"
      "  distinct lines       4\n"
      "  lines written        3\n"
      "  lines removed        7\n"
      "  empty lines dropped  2\n"
      "  largest group        5 copies of \"Apple\x1b]0;x\"\n";
  EXPECT_EQ(StatsText(stats, "list.txt", {}, false).Bytes(), english);
  // The name and the line are the user's, to be read in their code page.
  std::vector<std::string> theirs;
  for (const Said::Part& part : StatsText(stats, "list.txt", {}, false).parts) {
    if (part.theirs) theirs.push_back(part.bytes);
  }
  EXPECT_EQ(theirs, (std::vector<std::string>{"list.txt", "Apple\x1b]0;x"}));
  EXPECT_EQ(StatsText(stats, "list.txt", TranslateForLanguage(0x0804), true).Bytes(),
            "list.txt 的统计：\n"
            "  读入的行      10\n"
            "  不同的行      4\n"
            "  写出的行      3\n"
            "  去掉的行      7\n"
            "  丢弃的空行    2\n"
            "  最大的一组    5 份：“Apple" +
                EscapeControlBytes("\x1b") + "]0;x”\n");
  const DedupStats none;
  const std::string chineseNone = StatsText(none, "-", TranslateForLanguage(0x0804), false).Bytes();
  EXPECT_EQ(chineseNone.substr(chineseNone.size() - std::string("  最大的一组    无\n").size()),
            "  最大的一组    无\n");
  EXPECT_NE(StatsText(none, "-", {}, false).Bytes().find("  largest group        none\n"),
            std::string::npos);
}

// text n times after prefix.
std::string Times(const std::string& prefix, const std::string& text, int n) {
  std::string s = prefix;
  for (int i = 0; i < n; ++i) s += text;
  return s;
}

TEST(CliTexts, ALongLineIsCutBetweenCharacters) {
  const std::string ideograph = "\xE4\xB8\xAD";  // 中 in UTF-8
  const std::string gbk = "\xD6\xD0";            // 中 in GBK
  const std::string gbkAsciiTrail = "\xD4\x53";  // 許: its second byte is 'S'
  const std::string most(kShownLineBytes, 'a');
  struct Case {
    const char* name;
    std::string line;
    std::string shownStart;  // the bytes shown before "..."
  } cases[] = {
      {"short: whole", "abc", "abc"},
      {"exactly the most: whole", most, most},
      {"ASCII: at the most", std::string(500, 'a'), most},
      // 120 = 3 * 40: the cut falls after a whole character; one byte later
      // it would fall inside one.
      {"UTF-8 at a boundary", Times("", ideograph, 100), Times("", ideograph, 40)},
      {"UTF-8 inside a character", Times("x", ideograph, 100), Times("x", ideograph, 39)},
      {"GBK: after the last byte below 0x80", Times("ab", gbk, 100), "ab"},
      {"GBK whose trail byte is a letter", Times("x", gbkAsciiTrail, 100),
       Times("x", gbkAsciiTrail, 59)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string shown = ShownLine(c.line, false);
    if (c.line.size() <= kShownLineBytes) {
      EXPECT_EQ(shown, c.line);
    } else {
      EXPECT_EQ(shown, c.shownStart + "... (" + std::to_string(c.line.size()) + " B)");
    }
  }
}

}  // namespace
}  // namespace chenglan::cli
