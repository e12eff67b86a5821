/*
 * Turns the program's argument words into a CliArguments. ParseArguments walks the words left to
 * right and hands each to ParseOneArgument, which records a file, sets a flag through SetFlag, or
 * passes the word to a Parse function for an option that takes a value. Those functions may move
 * the shared index onto the value they consume. All of them write into one Reading, which holds
 * the result so far and which options were seen. A non-empty Verdict ends the walk at once (help,
 * version or a usage error); only after every word is read does CheckOptionsTogether judge the
 * options as a whole.
 */
#include "cli_arguments.h"

#include <algorithm>
#include <cstdint>

#include "cli_texts.h"
#include "messages.h"
#include "run_dedup.h"

namespace chenglan::cli {
namespace {

// text is the English of the catalogue, with "%s" for value.
CliArguments UsageError(const char* text, const std::string& value = "") {
  // The English and its value are kept apart in problemText and problemValue, beside the filled-in
  // text in problem.
  CliArguments a;
  a.action = CliArguments::Action::UsageError;
  a.problemText = text;
  a.problemValue = value;
  a.problem = Filled(text, {value});
  return a;
}

// "--name=value" or "--name value": the value, taking the next argument if needed.
bool TakeValue(const std::vector<std::string>& args, size_t& i, const std::string& name,
               std::string& value) {
  const std::string& arg = args[i];
  // The attached form needs the exact name followed by '='. "--mode=" is accepted with an empty
  // value, so callers that need a non-empty value must refuse "" themselves, as ParseRemoved does.
  if (arg.size() > name.size() && arg.compare(0, name.size(), name) == 0 &&
      arg[name.size()] == '=') {
    value = arg.substr(name.size() + 1);
    return true;
  }
  // With no following word there is no value. Otherwise the next word is taken whatever it looks
  // like: "--temp-dir -q" makes "-q" the folder. Moving i onto that word makes the caller's loop
  // step past it.
  if (i + 1 >= args.size()) return false;
  value = args[++i];
  return true;
}

// Either the exact name or the name directly followed by '='. "--modes" does not match "--mode".
// The size check keeps a two-character name such as "-o" from matching "-o=x".
bool IsOption(const std::string& arg, const std::string& name) {
  return arg == name || (arg.size() > name.size() && arg.compare(0, name.size(), name) == 0 &&
                         arg[name.size()] == '=' && name.size() > 2);
}

// A value of an option that picks one of a few, and how it is written.
template <typename T>
struct Spelling {
  const char* text;
  T value;
};

// Matched case-sensitively (ParseOrder passes anyCase false), so "Sorted" is refused.
constexpr Spelling<OutputOrder> kOrders[] = {{"sorted", OutputOrder::Sorted},
                                             {"first", OutputOrder::First},
                                             {"last", OutputOrder::Last},
                                             {"count", OutputOrder::Count}};

// Names of encodings are written in either case, as people write them.
constexpr Spelling<ListEncoding> kEncodings[] = {
    {"auto", ListEncoding::Auto},        {"utf-8", ListEncoding::Utf8},
    {"gbk", ListEncoding::Gbk},          {"utf-16le", ListEncoding::Utf16Le},
    {"utf-16be", ListEncoding::Utf16Be}, {"bytes", ListEncoding::Bytes}};

// The value text spells, letters in either case when anyCase; nothing when
// it spells none.
template <typename T, size_t N>
std::optional<T> ParseSpelling(std::string text, const Spelling<T> (&spellings)[N], bool anyCase) {
  // Only ASCII letters are lowered, and text is the function's own copy, so "UTF-8" becomes
  // "utf-8" without changing the caller's string.
  if (anyCase) {
    for (char& c : text) c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  }
  // A linear scan; the first exact match wins.
  for (const auto& s : spellings) {
    if (text == s.text) return s.value;
  }
  return std::nullopt;
}

// The options that take no value, by their long and short names.
enum class Flag {
  Quiet,
  Union,
  IgnoreCase,
  Trim,
  FoldWidth,
  SkipEmpty,
  Count,
  Repeated,
  Unique,
  Stats
};
struct FlagName {
  const char* longName;
  char shortName;  // 0: none
  Flag flag;
};
// Long names are matched only whole. Trim, fold width, skip-empty, union and stats have no letter,
// so for example "-t" is an unknown option.
constexpr FlagName kFlags[] = {{"--quiet", 'q', Flag::Quiet},
                               {"--union", 0, Flag::Union},
                               {"--ignore-case", 'i', Flag::IgnoreCase},
                               {"--trim", 0, Flag::Trim},
                               {"--fold-width", 0, Flag::FoldWidth},
                               {"--skip-empty", 0, Flag::SkipEmpty},
                               {"--count", 'c', Flag::Count},
                               {"--repeated", 'd', Flag::Repeated},
                               {"--unique", 'u', Flag::Unique},
                               {"--stats", 0, Flag::Stats}};

const FlagName* FlagNamed(const std::string& arg) {
  for (const FlagName& f : kFlags) {
    // Either the long name exactly, or a two-character word "-x" naming the flag's letter.
    // "--quiet=yes" matches nothing here, and a flag with shortName 0 can never match the second
    // form.
    if (arg == f.longName ||
        (f.shortName != 0 && arg.size() == 2 && arg[0] == '-' && arg[1] == f.shortName)) {
      return &f;
    }
  }
  return nullptr;
}

// Builds "-x" so that the short-name test in FlagNamed decides. A letter that no flag owns gives
// nullptr.
const FlagName* FlagLettered(char letter) { return FlagNamed(std::string("-") + letter); }

// Names of the process's own standard output: written as "-", since the
// replace would otherwise move a file over the link that they are.
bool NamesStandardOutput(const std::string& path) {
  // Only these exact spellings are recognised; NameOutput stores any of them as "-".
  return path == "-" || path == "/dev/stdout" || path == "/dev/fd/1" || path == "/proc/self/fd/1";
}

// What the arguments read so far ask for, and which options were given.
struct Reading {
  // outputGiven and removedGiven catch a second -o or --removed. repeated and unique record -d and
  // -u on their own, because choices.filter keeps only the last one set and could not show that
  // both were given.
  CliArguments result;
  bool outputGiven = false, removedGiven = false, repeated = false, unique = false;
  // Once "--" has been read, every later word, even "-q", is a file name.
  bool onlyFiles = false;  // after "--"
};

// Nothing while the reading goes on; else what ParseArguments gives back.
using Verdict = std::optional<CliArguments>;

// The arguments read so far, to end the reading with action.
Verdict EndWith(Reading& r, CliArguments::Action action) {
  // Moves the result out, so the Reading is spent. ParseArguments returns this at once: with "-h
  // --bogus" the second word is never read.
  r.result.action = action;
  return std::move(r.result);
}

// False when an output was named already.
bool NameOutput(Reading& r, const std::string& path) {
  // A second output is refused rather than replacing the first.
  if (r.outputGiven) return false;
  r.result.outputPath = NamesStandardOutput(path) ? std::string("-") : path;
  r.outputGiven = true;
  return true;
}

void SetFlag(Reading& r, Flag flag) {
  DedupChoices& choices = r.result.choices;
  // Every flag only turns something on, so giving a flag twice changes nothing.
  switch (flag) {
    case Flag::Quiet:
      r.result.quiet = true;
      break;
    case Flag::Union:
      r.result.unionAll = true;
      break;
    case Flag::IgnoreCase:
      choices.matching.ignoreCase = true;
      break;
    case Flag::Trim:
      choices.matching.trim = true;
      break;
    case Flag::FoldWidth:
      choices.matching.foldWidth = true;
      break;
    case Flag::SkipEmpty:
      choices.matching.skipEmpty = true;
      break;
    case Flag::Count:
      choices.counts = true;
      break;
    case Flag::Repeated:
      // With both -d and -u, filter ends up as whichever came last; CheckOptionsTogether refuses
      // the pair through the separate booleans.
      r.repeated = true;
      choices.filter = GroupFilter::Repeated;
      break;
    case Flag::Unique:
      r.unique = true;
      choices.filter = GroupFilter::Unique;
      break;
    case Flag::Stats:
      choices.stats = true;
      break;
  }
}

using Args = std::vector<std::string>;

// The options that take a value, each read from args[i] or the argument
// after it (i then moved on to it): a usage error when it is missing or wrong.

Verdict ParseMode(const Args& args, size_t& i, Reading& r) {
  std::string value;
  if (!TakeValue(args, i, "--mode", value)) return UsageError("--mode needs 1 or 2");
  // Only the exact words "1" and "2" pass, so value[0] - '0' is 1 or 2; "01" or "2 " is refused.
  if (value != "1" && value != "2") return UsageError("--mode is 1 or 2, not \"%s\"", value);
  r.result.mode = value[0] - '0';
  return std::nullopt;
}

Verdict ParseOrder(const Args& args, size_t& i, Reading& r) {
  std::string value;
  if (!TakeValue(args, i, "--order", value))
    return UsageError("--order needs sorted, first, last or count");
  const auto order = ParseSpelling(value, kOrders, false);
  if (!order) return UsageError("--order is sorted, first, last or count, not \"%s\"", value);
  r.result.choices.order = *order;
  return std::nullopt;
}

Verdict ParseEncoding(const Args& args, size_t& i, Reading& r) {
  std::string value;
  if (!TakeValue(args, i, "--encoding", value))
    return UsageError("--encoding needs auto, utf-8, gbk, utf-16le, utf-16be or bytes");
  // Here case does not matter, so "GBK" and "UTF-16LE" are accepted.
  const auto encoding = ParseSpelling(value, kEncodings, true);
  if (!encoding) {
    return UsageError("--encoding is auto, utf-8, gbk, utf-16le, utf-16be or bytes, not \"%s\"",
                      value);
  }
  r.result.choices.matching.encoding = *encoding;
  return std::nullopt;
}

Verdict ParseRemoved(const Args& args, size_t& i, Reading& r) {
  std::string value;
  // An empty name ("--removed=") gets the same message as a missing one.
  if (!TakeValue(args, i, "--removed", value) || value.empty())
    return UsageError("%s needs a file name", "--removed");
  // The checks run in order: missing value first, then a second --removed, then standard output.
  if (r.removedGiven) return UsageError("only one --removed file can be named");
  if (NamesStandardOutput(value))
    return UsageError("--removed needs a file: standard output is the output's");
  r.result.choices.removedPath = value;
  r.removedGiven = true;
  return std::nullopt;
}

// --except or --intersect.
Verdict ParseOtherList(const Args& args, size_t& i, Reading& r) {
  // Reads args[i] before TakeValue can move i onto the value. "--intersect=x" also starts with
  // "--intersect".
  const bool intersect = args[i].starts_with("--intersect");
  const char* name = intersect ? "--intersect" : "--except";
  std::string value;
  if (!TakeValue(args, i, name, value) || value.empty())
    return UsageError("%s needs a file name", name);
  // Lists keep their order and may repeat; a path of "-" is accepted here and counted in
  // CheckOptionsTogether.
  r.result.choices.lists.push_back({value, intersect});
  return std::nullopt;
}

Verdict ParseLineEnds(const Args& args, size_t& i, Reading& r) {
  std::string value;
  if (!TakeValue(args, i, "--line-ends", value))
    return UsageError("--line-ends needs auto, crlf or lf");
  // Case-sensitive, unlike --encoding: "CRLF" is refused.
  if (value == "auto") {
    r.result.lineEnds = LineEndRule::Auto;
  } else if (value == "crlf") {
    r.result.lineEnds = LineEndRule::CrLf;
  } else if (value == "lf") {
    r.result.lineEnds = LineEndRule::Lf;
  } else {
    return UsageError("--line-ends is auto, crlf or lf, not \"%s\"", value);
  }
  return std::nullopt;
}

Verdict ParseMemory(const Args& args, size_t& i, Reading& r) {
  std::string value;
  if (!TakeValue(args, i, "--memory", value)) return UsageError("--memory needs a size");
  const auto size = ParseSize(value);
  // ParseSize refuses zero, overflow and unknown suffixes, so "--memory 0" is a usage error here.
  if (!size) return UsageError("--memory is a size such as 512M or 4G, not \"%s\"", value);
  r.result.memory = *size;
  return std::nullopt;
}

Verdict ParseTempDir(const Args& args, size_t& i, Reading& r) {
  std::string value;
  // Only an empty value is refused here; the folder itself is not looked at.
  if (!TakeValue(args, i, "--temp-dir", value) || value.empty()) {
    return UsageError("--temp-dir needs a folder");
  }
  r.result.tempDir = value;
  return std::nullopt;
}

// -o or --output.
Verdict ParseOutput(const Args& args, size_t& i, Reading& r) {
  // arg keeps referring to the option word after TakeValue moves i, since args is never changed.
  // The message cuts at '=', so "--output=" says "--output needs a file name".
  const std::string& arg = args[i];
  std::string value;
  if (!TakeValue(args, i, arg == "-o" ? "-o" : "--output", value) || value.empty()) {
    return UsageError("%s needs a file name", arg.substr(0, arg.find('=')));
  }
  if (!NameOutput(r, value)) return UsageError("only one output can be named");
  return std::nullopt;
}

// Short options together, as sort and uniq take them: -qo OUT, -qoOUT, -ic, -qV.
Verdict ParseShortOptions(const Args& args, size_t& i, Reading& r) {
  // Letters are read left to right: flags are set, h or V ends the reading, and o takes a file
  // name. For example "-qoOUT" sets quiet and names OUT, while "-oq" names a file "q".
  const std::string& arg = args[i];
  for (size_t j = 1; j < arg.size(); ++j) {
    const char letter = arg[j];
    if (const FlagName* flag = FlagLettered(letter)) {
      SetFlag(r, flag->flag);
    } else if (letter == 'h' || letter == 'V') {
      // Flags set by earlier letters stay in the result that goes back with Help or Version.
      return EndWith(r, letter == 'h' ? CliArguments::Action::Help : CliArguments::Action::Version);
    } else if (letter == 'o') {
      // The rest of the word is the file name, else the next word.
      std::string value = arg.substr(j + 1);
      // The next word is taken even if it starts with '-'; i moves onto it.
      if (value.empty() && i + 1 < args.size()) value = args[++i];
      if (value.empty()) return UsageError("%s needs a file name", "-o");
      if (!NameOutput(r, value)) return UsageError("only one output can be named");
      // The letters after o were its file name, not more options.
      break;
    } else {
      // Names only the bad letter: "-qx" reports "-x".
      return UsageError("unknown option %s", std::string("-") + letter);
    }
  }
  return std::nullopt;
}

// args[i], a file or an option, with its value when it takes one.
Verdict ParseOneArgument(const Args& args, size_t& i, Reading& r) {
  const std::string& arg = args[i];
  // A word is a file after "--", when it is empty, when it does not start with '-', or when it is
  // exactly "-", which stands for standard input.
  if (r.onlyFiles || arg.empty() || arg[0] != '-' || arg == "-") {
    r.result.files.push_back(arg);
    return std::nullopt;
  }
  if (arg == "--") {
    r.onlyFiles = true;
    return std::nullopt;
  }
  // Help and version are answered before any file or combination check, so "-h" alone ends with
  // Help rather than "no input file named".
  if (arg == "-h" || arg == "--help") return EndWith(r, CliArguments::Action::Help);
  if (arg == "-V" || arg == "--version") return EndWith(r, CliArguments::Action::Version);
  if (const FlagName* flag = FlagNamed(arg)) {
    SetFlag(r, flag->flag);
    return std::nullopt;
  }
  // The prefix form of IsOption lets "--mode=2" reach ParseMode as well as "--mode 2".
  if (IsOption(arg, "--mode")) return ParseMode(args, i, r);
  if (IsOption(arg, "--order")) return ParseOrder(args, i, r);
  if (IsOption(arg, "--encoding")) return ParseEncoding(args, i, r);
  if (IsOption(arg, "--removed")) return ParseRemoved(args, i, r);
  if (IsOption(arg, "--except") || IsOption(arg, "--intersect")) {
    return ParseOtherList(args, i, r);
  }
  if (IsOption(arg, "--line-ends")) return ParseLineEnds(args, i, r);
  if (IsOption(arg, "--memory")) return ParseMemory(args, i, r);
  if (IsOption(arg, "--temp-dir")) return ParseTempDir(args, i, r);
  // Only the bare "-o" comes here; "-oFILE" and "-qo" go to ParseShortOptions.
  if (arg == "-o" || IsOption(arg, "--output")) return ParseOutput(args, i, r);
  // Words that are empty or exactly "-" left earlier, so arg has at least two characters and
  // arg[1] exists. Any unmatched word starting with "--" is unknown.
  if (arg[1] != '-') return ParseShortOptions(args, i, r);
  return UsageError("unknown option %s", arg);
}

// The usage error of options that do not go together, or of inputs the
// options do not fit; nothing when they all fit.
Verdict CheckOptionsTogether(const Reading& r) {
  // The checks run in this order, and only the first failing one is reported.
  const CliArguments& result = r.result;
  const DedupChoices& choices = result.choices;
  if (result.files.empty()) return UsageError("no input file named");
  if (result.unionAll && !r.outputGiven) return UsageError("--union needs -o OUTPUT");
  const auto standardLists = std::count_if(choices.lists.begin(), choices.lists.end(),
                                           [](const OtherList& l) { return l.path == "-"; });
  // Files and lists named "-" are counted together: "- --except -" counts 2 and is refused.
  if (std::count(result.files.begin(), result.files.end(), "-") + standardLists > 1) {
    return UsageError("standard input (-) can be named once");
  }
  // Each input's run reads the lists again; standard input can be read once.
  if (standardLists > 0 && result.files.size() > 1 && !result.unionAll) {
    return UsageError(
        "standard input (-) as a list of --except or --intersect with several "
        "inputs needs --union");
  }
  // With one input, -o simply replaces that input's own output name; several inputs need --union
  // to share one output.
  if (r.outputGiven && result.files.size() > 1 && !result.unionAll) {
    return UsageError("-o names the output of a single input, and %s were named",
                      std::to_string(result.files.size()));
  }
  if (r.repeated && r.unique) {
    return UsageError("-d (--repeated) and -u (--unique) exclude each other");
  }
  // Checked after the -d/-u test, so a command with both problems reports the -d/-u one.
  if (r.removedGiven) {
    // One file cannot hold the removed copies of separate runs without mixing them.
    if (result.files.size() > 1 && !result.unionAll) {
      return UsageError("--removed with several inputs needs --union");
    }
  }
  return std::nullopt;
}

// The text of --help in English, the catalogue's key, with "%s" for the
// output's suffix. One line per form: the manual page's synopsis is made
// from these lines.
constexpr char kHelpEnglish[] =
    "Usage: chenglan-dedup-cli [options] FILE...\n"
    "   or: chenglan-dedup-cli --union -o OUTPUT [options] FILE...\n"
    "Removes duplicate lines from each FILE: the file is cut into lines at every\n"
    "line end, the lines are sorted in descending byte order, every line equal to\n"
    "the next is dropped, and the rest, each followed by the line end, are written\n"
    "beside it under FILE's full name with \"%s\" appended. The input is\n"
    "only read; an earlier output is replaced whole, or kept when the run fails.\n"
    "A NUL byte ends its line. A file that begins with a byte-order mark keeps it:\n"
    "UTF-16 (either byte order) is cut and sorted in 16-bit code units, UTF-8 with\n"
    "a mark as bytes after the mark.\n"
    "The options below choose another order, what makes lines equal, and reports.\n"
    "Of equal lines one is written, its bytes unchanged: the first copy, or the\n"
    "last with --order last.\n"
    "\n"
    "Order and matching:\n"
    "  --order O        what is written, and in which order: sorted (the default),\n"
    "                   each line once in descending byte order; first, the first\n"
    "                   copy of each line in the input's order; last, the last copy\n"
    "                   of each line in the order of those last copies; count, the\n"
    "                   lines with most copies first, ties as sorted\n"
    "  -i, --ignore-case  lines that differ only in ASCII letter case are equal\n"
    "      --trim       blanks at both ends (space, tab, U+3000, U+00A0) do not count\n"
    "      --fold-width  full-width forms (U+FF01-U+FF5E, U+3000) as ASCII ones\n"
    "      --skip-empty  empty lines (after --trim) are dropped\n"
    "  --encoding E     the FILEs' characters, for -i, --trim and --fold-width:\n"
    "                   auto (the default: by the mark, else UTF-8 when the bytes\n"
    "                   are UTF-8, else the system's code page), utf-8, gbk,\n"
    "                   utf-16le, utf-16be, or bytes (no byte above 0x7F is folded).\n"
    "                   Under auto, bytes that are no UTF-8 where the code page is\n"
    "                   not GBK may be GBK: -i never folds a letter that may be the\n"
    "                   second of a GBK character's two bytes (0x81-0xFE, then\n"
    "                   0x40-0xFE but 0x7F, paired from the left); named bytes,\n"
    "                   every ASCII letter folds\n"
    "Reports:\n"
    "  -c, --count      each line written after its number of copies and a tab\n"
    "  -d, --repeated   only the lines with more than one copy\n"
    "  -u, --unique     only the lines with exactly one copy\n"
    "  --removed FILE   every removed copy, in the input's order, written to FILE\n"
    "                   (only with a single FILE, or --union), as safely as the\n"
    "                   output; FILE is neither an input nor the output\n"
    "      --stats      a summary of each run on standard error, after the progress\n"
    "                   lines: lines read, distinct, written, removed, empty lines\n"
    "                   dropped, and the largest group; with other lists, how many\n"
    "                   distinct lines each removed or kept\n"
    "Other lists:\n"
    "  --except LIST    only the lines that LIST does not hold (repeatable: the\n"
    "                   lines that none of them holds)\n"
    "  --intersect LIST only the lines that LIST holds too (repeatable: the lines\n"
    "                   that every one of them holds)\n"
    "                   Each LIST is only read, decoded by its own mark and line\n"
    "                   ends (else as UTF-16 when that is named and it holds a NUL,\n"
    "                   else UTF-8 when it is, else as GBK when that is named, else\n"
    "                   as auto reads it; all as bytes when bytes are named), and\n"
    "                   matched by its characters under the same rule as the\n"
    "                   inputs (-i, --trim, ...); its lines never count as copies.\n"
    "                   Order, copy written and counts are the inputs'. - reads\n"
    "                   standard input (once in all). No output or --removed file\n"
    "                   may be a LIST\n"
    "Other options:\n"
    "  --mode 1|2       how the output is walked: 1 over the lines (the default),\n"
    "                   2 over the gaps between duplicates; both give the same bytes\n"
    "  --line-ends R    crlf: lines end at CR LF; lf: at LF (a CR before it stays in\n"
    "                   the line); auto (the default): every LF ends a line, with\n"
    "                   a CR right before it, and lines are written with the\n"
    "                   file's first line end (LF when it has none); a lone CR\n"
    "                   stays in its line\n"
    "  -o, --output F   write the output to F (only with a single FILE, or --union);\n"
    "                   - writes it to standard output\n"
    "      --union      one output (-o) with the distinct lines of all FILEs, as one\n"
    "                   run over them one after the other would give; a file's last\n"
    "                   line ends where the file ends. The output has the encoding of\n"
    "                   the first FILE that is not empty; UTF-16 FILEs cannot be\n"
    "                   joined with FILEs of bytes\n"
    "  --memory SIZE    memory a run may use, such as 512M or 4G (bytes without a\n"
    "                   suffix); by default what the machine has free. A file\n"
    "                   whose sort needs more is sorted in pieces on disk, then merged.\n"
    "                   Less than 1M is raised to 1M (said on standard error)\n"
    "  --temp-dir DIR   where those pieces go (by default the output's folder);\n"
    "                   they have no name there and vanish however the run ends.\n"
    "                   A folder where none can be made is refused before any run\n"
    "  -q, --quiet      print no progress lines\n"
    "  -h, --help       show this help and end\n"
    "  -V, --version    show the version and end\n"
    "\n"
    "Short options go together: -qo OUTPUT is -q -o OUTPUT, -ic is -i -c.\n"
    "FILE - reads standard input to its end; its output goes to standard output\n"
    "unless -o names a file. Progress lines go to standard output, coloured on a\n"
    "console, or to standard error when the output goes to standard output.\n"
    "A FILE that is another FILE's output, or the same file as a FILE before it,\n"
    "is left out, and said on standard error. An output, --removed file or LIST\n"
    "that is a FILE, a LIST or the output (by name, hard link or symbolic link)\n"
    "is refused before any file is read. Exit status: 0 when every file was done,\n"
    "1 when any could not be read or written (the reason goes to standard error),\n"
    "2 when the command line is wrong or refused.\n";

}  // namespace

// Decimal digits, then at most one suffix in either case (k, m, g or t, each a power of 1024).
// "512M" is 512 << 20 = 536870912 and "4G" is 4294967296. An empty string, a sign, "1.5G", "12MB"
// and "0" are all refused.
std::optional<uint64_t> ParseSize(const std::string& text) {
  uint64_t value = 0;
  size_t i = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    const uint64_t digit = static_cast<uint64_t>(text[i] - '0');
    // Refuses before value * 10 + digit could pass UINT64_MAX.
    if (value > (UINT64_MAX - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  if (i == 0) return std::nullopt;
  int shift = 0;
  // Exactly one character after the digits is a suffix; two or more make the text refused.
  if (i + 1 == text.size()) {
    switch (text[i]) {
      case 'k':
      case 'K':
        shift = 10;
        break;
      case 'm':
      case 'M':
        shift = 20;
        break;
      case 'g':
      case 'G':
        shift = 30;
        break;
      case 't':
      case 'T':
        shift = 40;
        break;
      default:
        return std::nullopt;
    }
  } else if (i != text.size()) {
    return std::nullopt;
  }
  // The largest value that survives the shift is UINT64_MAX >> shift. With "T" that is 16777215,
  // so "16777216T" is refused.
  if (value == 0 || value > (UINT64_MAX >> shift)) return std::nullopt;
  return value << shift;
}

// i is passed by reference so an option can consume its value; the loop's ++i then steps past it.
CliArguments ParseArguments(const std::vector<std::string>& args) {
  Reading r;
  for (size_t i = 0; i < args.size(); ++i) {
    // The first non-empty Verdict is returned unchanged, skipping the combination checks.
    if (Verdict ended = ParseOneArgument(args, i, r)) return std::move(*ended);
  }
  if (Verdict refused = CheckOptionsTogether(r)) return std::move(*refused);
  return std::move(r.result);
}

// The English text is the key given to TextOf with translate, and the "%s" in the text that comes
// back is filled with the output suffix.
std::string HelpText(const Translate& translate) {
  return Filled(TextOf(translate, kHelpEnglish), {messages::kOutputSuffix});
}

}  // namespace chenglan::cli
