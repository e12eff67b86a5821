// The command line of chenglan-dedup-cli, read into what it asks for.
#pragma once
#include <string>
#include <vector>

#include "line_scan.h"

namespace chenglan::cli {

struct CliArguments {
  enum class Action { Run, Help, Version, UsageError };
  Action action = Action::Run;
  int mode = 1;             // the output walk: 1 over the lines, 2 over the gaps
  std::string outputPath;   // empty: beside each input, under the name rule; "-": standard output
  bool quiet = false;       // no progress lines
  bool unionAll = false;    // all files into one output
  LineEndRule lineEnds = LineEndRule::Auto;
  std::vector<std::string> files;
  std::string problem;      // what is wrong, for a usage error
};

// args without the program's name. Options and files may come in any order;
// after "--" everything is a file; "-" as a file is standard input.
CliArguments ParseArguments(const std::vector<std::string>& args);

// The text of --help.
std::string HelpText();

}  // namespace chenglan::cli
