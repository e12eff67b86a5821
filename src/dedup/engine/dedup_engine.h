// The output walks of a run. The lines come sorted with their runs marked
// (SortedLines); the duplicate list is read from the marks as the walks go,
// instead of being stored.
#pragma once
#include <cstdint>
#include <string_view>

namespace chenglan {

// The positions i (1 <= i < n) whose line equals line i + 1, ascending, followed
// by the end marker n + 1.
template <class Lines>
class DuplicateList {
 public:
  explicit DuplicateList(const Lines& lines) : lines_(lines), n_(lines.Count()) {}
  // The next entry; the end marker once the positions are used up.
  uint64_t Next() {
    while (++at_ <= n_) {
      if (lines_.EqualsNext(at_)) return at_;
    }
    at_ = n_;
    return n_ + 1;
  }

 private:
  const Lines& lines_;
  uint64_t n_;
  uint64_t at_ = 0;
};

// Mode 1: a walk over the lines, leaving out each position the list names.
// out.AppendLine(text) appends the text and CR LF.
template <class Lines, class Sink>
void AppendByMode1(const Lines& lines, Sink& out) {
  DuplicateList<Lines> duplicates(lines);
  uint64_t entry = duplicates.Next();
  const uint64_t n = lines.Count();
  for (uint64_t i = 1; i <= n; ++i) {
    if (entry == i) {
      entry = duplicates.Next();
      continue;
    }
    out.AppendLine(lines.Line(i));
  }
}

// Mode 2: a walk over the list, appending the lines in the gaps between its
// entries; the end marker's gap holds the last lines.
template <class Lines, class Sink>
void AppendByMode2(const Lines& lines, Sink& out) {
  DuplicateList<Lines> duplicates(lines);
  const uint64_t end = lines.Count() + 1;
  uint64_t o = 1;
  for (;;) {
    const uint64_t entry = duplicates.Next();
    for (uint64_t k = entry - o; k > 0; --k) {
      out.AppendLine(lines.Line(o));
      ++o;
    }
    ++o;  // over the line at the entry
    if (entry == end) return;
  }
}

}  // namespace chenglan
