// The command line of chenglan-dedup-cli, read into what it asks for.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "cli_texts.h"
#include "dedup_choices.h"
#include "engine/line_scan.h"

namespace chenglan::cli {

// The least budget --memory gives a run: below it the merge's buffers and a
// piece's lines would be a few bytes each, and a run would crawl.
inline constexpr uint64_t kLeastMemory = uint64_t{1} << 20;

struct CliArguments {
  enum class Action { Run, Help, Version, UsageError };
  Action action = Action::Run;
  int mode = 1;            // the output walk: 1 over the lines, 2 over the gaps
  std::string outputPath;  // empty: beside each input, under the name rule; "-": standard output
  bool quiet = false;      // no progress lines
  bool unionAll = false;   // all files into one output
  LineEndRule lineEnds = LineEndRule::Auto;
  uint64_t memory = 0;   // the runs' memory budget in bytes; 0: from the machine
  std::string tempDir;   // the folder of sorted runs; empty: the output's folder
  DedupChoices choices;  // order, matching, reports, --removed and --stats
  std::vector<std::string> files;
  std::string problem;           // what is wrong, for a usage error, in English
  const char* problemText = "";  // the same in the catalogue's words, "%s" for problemValue
  std::string problemValue;
};

// args without the program's name. Options and files may come in any order;
// after "--" everything is a file; "-" as a file is standard input.
CliArguments ParseArguments(const std::vector<std::string>& args);

// "512M", "4G", "1536k", "100000": bytes, with K, M, G or T for their powers
// of 1024; nothing when the text is no such size, is 0 or does not fit.
std::optional<uint64_t> ParseSize(const std::string& text);

// The text of --help, through translate.
std::string HelpText(const Translate& translate = {});

}  // namespace chenglan::cli
