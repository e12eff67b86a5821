// The files of one command line held against each other before any work, by
// the file each name leads to (the same file through its name, a hard link or
// a symbolic link): which FILEs run, and what would replace a file that is
// only read.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "cli_arguments.h"
#include "system/file_system.h"

namespace chenglan::cli {

// A FILE left out, or why the command line is refused: text is the English of
// the catalogue, its "%s" for first and then second.
struct FileWord {
  const char* text = "";
  std::string first, second;
};

struct FilePlan {
  std::vector<std::string> run;     // the FILEs that run, in the order named
  std::vector<FileWord> leftOut;    // each FILE that does not, and why
  std::optional<FileWord> refusal;  // what would lose a file: nothing runs
};

// Where the run of the FILE path writes, in a command line without --union.
std::string OutputOf(const CliArguments& arguments, const std::string& path);

// A FILE that another FILE's run would replace (its output), or a FILE named
// again, is left out. An output, a --removed file or a LIST that would land on
// a FILE, a LIST or the output is a refusal.
FilePlan PlanFiles(const CliArguments& arguments, FileSystem& files);

}  // namespace chenglan::cli
