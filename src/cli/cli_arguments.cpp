#include "cli_arguments.h"

#include <algorithm>
#include <cstdint>

#include "cli_texts.h"
#include "messages.h"

namespace chenglan::cli {
namespace {

// text is the English of the catalogue, with "%s" for value.
CliArguments UsageError(const char* text, const std::string& value = "") {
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
  if (arg.size() > name.size() && arg.compare(0, name.size(), name) == 0 &&
      arg[name.size()] == '=') {
    value = arg.substr(name.size() + 1);
    return true;
  }
  if (i + 1 >= args.size()) return false;
  value = args[++i];
  return true;
}

bool IsOption(const std::string& arg, const std::string& name) {
  return arg == name || (arg.size() > name.size() && arg.compare(0, name.size(), name) == 0 &&
                         arg[name.size()] == '=' && name.size() > 2);
}

}  // namespace

std::optional<uint64_t> ParseSize(const std::string& text) {
  uint64_t value = 0;
  size_t i = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    const uint64_t digit = static_cast<uint64_t>(text[i] - '0');
    if (value > (UINT64_MAX - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  if (i == 0) return std::nullopt;
  int shift = 0;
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
  if (value == 0 || value > (UINT64_MAX >> shift)) return std::nullopt;
  return value << shift;
}

CliArguments ParseArguments(const std::vector<std::string>& args) {
  CliArguments result;
  bool outputGiven = false;
  bool onlyFiles = false;
  // False when an output was named already.
  auto nameOutput = [&](const std::string& path) {
    if (outputGiven) return false;
    // Names of the process's own standard output are written as "-": the
    // replace would otherwise move a file over the link that they are.
    const bool standardOutput =
        path == "/dev/stdout" || path == "/dev/fd/1" || path == "/proc/self/fd/1";
    result.outputPath = standardOutput ? std::string("-") : path;
    outputGiven = true;
    return true;
  };
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (onlyFiles || arg.empty() || arg[0] != '-' || arg == "-") {
      result.files.push_back(arg);
    } else if (arg == "--") {
      onlyFiles = true;
    } else if (arg == "-h" || arg == "--help") {
      result.action = CliArguments::Action::Help;
      return result;
    } else if (arg == "-V" || arg == "--version") {
      result.action = CliArguments::Action::Version;
      return result;
    } else if (arg == "-q" || arg == "--quiet") {
      result.quiet = true;
    } else if (IsOption(arg, "--mode")) {
      std::string value;
      if (!TakeValue(args, i, "--mode", value)) return UsageError("--mode needs 1 or 2");
      if (value != "1" && value != "2") return UsageError("--mode is 1 or 2, not \"%s\"", value);
      result.mode = value[0] - '0';
    } else if (arg == "--union") {
      result.unionAll = true;
    } else if (IsOption(arg, "--line-ends")) {
      std::string value;
      if (!TakeValue(args, i, "--line-ends", value))
        return UsageError("--line-ends needs auto, crlf or lf");
      if (value == "auto") {
        result.lineEnds = LineEndRule::Auto;
      } else if (value == "crlf") {
        result.lineEnds = LineEndRule::CrLf;
      } else if (value == "lf") {
        result.lineEnds = LineEndRule::Lf;
      } else {
        return UsageError("--line-ends is auto, crlf or lf, not \"%s\"", value);
      }
    } else if (IsOption(arg, "--memory")) {
      std::string value;
      if (!TakeValue(args, i, "--memory", value)) return UsageError("--memory needs a size");
      const auto size = ParseSize(value);
      if (!size) return UsageError("--memory is a size such as 512M or 4G, not \"%s\"", value);
      result.memory = *size;
    } else if (IsOption(arg, "--temp-dir")) {
      std::string value;
      if (!TakeValue(args, i, "--temp-dir", value) || value.empty()) {
        return UsageError("--temp-dir needs a folder");
      }
      result.tempDir = value;
    } else if (arg == "-o" || IsOption(arg, "--output")) {
      std::string value;
      if (!TakeValue(args, i, arg == "-o" ? "-o" : "--output", value) || value.empty()) {
        return UsageError("%s needs a file name", arg.substr(0, arg.find('=')));
      }
      if (!nameOutput(value)) return UsageError("only one output can be named");
    } else if (arg[1] != '-') {
      // Short options together, as sort and uniq take them: -qo OUT, -qoOUT, -qV.
      for (size_t j = 1; j < arg.size(); ++j) {
        const char letter = arg[j];
        if (letter == 'q') {
          result.quiet = true;
        } else if (letter == 'h' || letter == 'V') {
          result.action =
              letter == 'h' ? CliArguments::Action::Help : CliArguments::Action::Version;
          return result;
        } else if (letter == 'o') {
          // The rest of the word is the file name, else the next word.
          std::string value = arg.substr(j + 1);
          if (value.empty() && i + 1 < args.size()) value = args[++i];
          if (value.empty()) return UsageError("%s needs a file name", "-o");
          if (!nameOutput(value)) return UsageError("only one output can be named");
          break;
        } else {
          return UsageError("unknown option %s", std::string("-") + letter);
        }
      }
    } else {
      return UsageError("unknown option %s", arg);
    }
  }
  if (result.files.empty()) return UsageError("no input file named");
  if (result.unionAll && !outputGiven) return UsageError("--union needs -o OUTPUT");
  if (std::count(result.files.begin(), result.files.end(), "-") > 1) {
    return UsageError("standard input (-) can be named once");
  }
  if (outputGiven && result.files.size() > 1 && !result.unionAll) {
    return UsageError("-o names the output of a single input, and %s were named",
                      std::to_string(result.files.size()));
  }
  return result;
}

std::string HelpText(const Translate& translate) {
  // One line per form: the manual page's synopsis is made from these lines.
  const char* english =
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
      "\n"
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
      "Short options go together: -qo OUTPUT is -q -o OUTPUT.\n"
      "FILE - reads standard input to its end; its output goes to standard output\n"
      "unless -o names a file. Progress lines go to standard output, coloured on a\n"
      "console, or to standard error when the output goes to standard output. Exit\n"
      "status: 0 when every file was done, 1 when any could not be read or written\n"
      "(the reason goes to standard error), 2 when the command line is wrong.\n";
  return Filled(TextOf(translate, english), {messages::kOutputSuffix});
}

}  // namespace chenglan::cli
