// What a run writes beyond the default (every distinct line once, in descending
// byte order): the order and copy written, what makes lines equal, and reports.
// The windows never change these; the companion sets them from its options.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace chenglan {

// Which copy of each group of equal lines is written, and in which order.
// Sorted: the first copy, groups in descending byte order of it (the default).
// First: the first copy, in the input's order. Last: the last copy, in the
// order of those last copies. Count: the first copy, most copies first, ties
// as Sorted.
enum class OutputOrder : uint8_t { Sorted, First, Last, Count };

// How the bytes of a list are read as characters for matching. Auto: by the
// mark; else UTF-8 when the list's bytes are valid UTF-8; else the system's
// ANSI code page (GBK where that is 936, else Bytes). Bytes: no folding inside
// any byte of 0x80 or above. Utf16Le/Utf16Be also read a list without a mark
// as UTF-16.
enum class ListEncoding : uint8_t { Auto, Utf8, Gbk, Utf16Le, Utf16Be, Bytes };

// What makes two lines equal beyond their bytes. The rules combine.
struct LineMatching {
  bool ignoreCase = false;  // ASCII letters A-Z as a-z
  bool trim = false;        // space, tab, U+3000 and U+00A0 at both ends
  bool foldWidth = false;   // U+FF01-U+FF5E as U+0021-U+007E, U+3000 as a space
  bool skipEmpty = false;   // empty lines (after trimming) are dropped
  ListEncoding encoding = ListEncoding::Auto;
  bool Exact() const { return !ignoreCase && !trim && !foldWidth && !skipEmpty; }
};

// Which groups are written: all, only those of more than one copy, or only
// those of exactly one.
enum class GroupFilter : uint8_t { All, Repeated, Unique };

// Another list held against the inputs: only read, never a copy of their
// lines. Except: the inputs' lines it holds are not written. Intersect: only
// the inputs' lines it holds are.
struct OtherList {
  std::string path;
  bool intersect = false;
};

struct DedupChoices {
  OutputOrder order = OutputOrder::Sorted;
  LineMatching matching;
  bool counts = false;  // each written line preceded by its copies and a tab
  GroupFilter filter = GroupFilter::All;
  std::string removedPath;       // every line not written, in the input's order; none when empty
  bool stats = false;            // the outcome's stats are wanted, the largest group included
  std::vector<OtherList> lists;  // in the order they were named
  // Whether the run is today's: then the sort engine runs as it always has.
  bool Plain() const {
    return order == OutputOrder::Sorted && matching.Exact() &&
           matching.encoding == ListEncoding::Auto && !counts && filter == GroupFilter::All &&
           removedPath.empty() && !stats && lists.empty();
  }
};

// A summary of a run's groups, for --stats.
struct DedupStats {
  uint64_t read = 0;          // lines read
  uint64_t distinct = 0;      // groups of equal lines
  uint64_t written = 0;       // lines written to the output
  uint64_t removed = 0;       // lines read and not written
  uint64_t emptyDropped = 0;  // empty lines dropped by skipEmpty
  uint64_t largestGroup = 0;  // copies in the largest group (the first to come of those)
  std::string largestLine;    // its first copy
  // For each other list in turn, the inputs' distinct lines it holds: those it
  // removed (except), or those that survived it (intersect).
  std::vector<uint64_t> lists;
};

}  // namespace chenglan
