// A run with choices as the simplest program that does it, over whole inputs:
// decode each list, cut its lines, fold each line's key character by
// character, group the keys in a map, choose and order the groups, and write
// the output and the removed lines. The engine must give the same bytes,
// counts and stats, in memory and in pieces.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "dedup_choices.h"
#include "engine/line_scan.h"

namespace chenglan::testing {

struct ModelResult {
  bool readFailed = false;  // an odd UTF-16 list, or UTF-16 joined with bytes
  std::string output;       // the output file's bytes, mark included
  std::string removed;      // the removed lines' file, as the output is made
  uint64_t lines = 0;       // lines read
  uint64_t duplicates = 0;  // lines read and not written
  DedupStats stats;
  size_t longestLine = 0;  // bytes of the longest line before its NUL (UTF-16 as its form)
};

// inputs: the lists of one run, one after the other (standard input is a list
// like any other); ansiIsGbk: what the system's code page is. Lists are told
// UTF-8 from their whole bytes (the engine looks at their first 64 KiB: keep
// inputs below that).
// others: the bytes of choices.lists in turn, each decoded on its own (by its
// mark, else as UTF-16 when UTF-16 is named and it holds a NUL, else UTF-8
// when it is, else GBK when GBK is named or is the code page); a
// line of an other list matches an input's line of the same characters, GBK
// read by the system's converter (iconv's CP936, or Windows' 936), a group
// read in the encoding of its written copy's list.
ModelResult ModelRun(const std::vector<std::string>& inputs, LineEndRule rule,
                     const DedupChoices& choices, bool ansiIsGbk,
                     const std::vector<std::string>& others = {});

}  // namespace chenglan::testing
