// One dedup run on one file: read, split at its line ends, sort largest first,
// drop every line equal to the next, write the rest beside the input. A file
// that begins with a byte-order mark keeps it, and UTF-16 is split and sorted
// in code units (text_encoding.h).
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "dedup_choices.h"
#include "engine/line_scan.h"
#include "engine/sorted_lines.h"
#include "progress_log.h"
#include "system/file_system.h"
#include "system/large_block.h"

namespace chenglan {

// Returns 1 when the radio button of its mode is checked; asked only when the
// output is built, after the duplicates are known.
using ModeQuery = std::function<int32_t()>;

// The name of standard input as an input, and of standard output as the output.
inline constexpr char kStandardStream[] = "-";

// How far a long run has come, for a meter. In memory: the input's bytes read,
// the sort (0 of 1, then 1 of 1) and the distinct lines written. In pieces: the
// input's bytes read while it is cut into sorted runs, then the runs' bytes
// merged. Done once every run ends.
struct DedupProgress {
  enum class Phase { Reading, Sorting, Writing, Merging, Done };
  Phase phase = Phase::Reading;
  uint64_t done = 0;
  uint64_t total = 0;
};
// Whole percent of the phase done; an empty total counts as done.
inline unsigned PercentDone(const DedupProgress& p) {
  return p.total == 0 ? 100
                      : static_cast<unsigned>(static_cast<double>(p.done) * 100.0 /
                                              static_cast<double>(p.total));
}
// Called now and then during a run in pieces, from one thread at a time.
using ProgressMeter = std::function<void(const DedupProgress&)>;

struct DedupOptions {
  // Progress lines; the process's console when empty.
  ProgressSink progress;
  // The file system; the machine's own when null.
  FileSystem* files = nullptr;
  // Where the output goes; beside the input (OutputPathFor) when empty.
  std::string outputPath;
  // Threads and thresholds of the engine; the defaults suit real files.
  EngineTuning engine;
  // Where lines end; CR LF, the Windows window's rule, unless told.
  LineEndRule lineEnds = LineEndRule::CrLf;
  // Whether kStandardStream names standard input as a path and standard output
  // as outputPath; otherwise it is a file's name like any other.
  bool standardStreams = false;
  // Bytes of memory the run may use (beyond a small constant); 0: from what the
  // machine has at the start of the run. A file whose sort would not fit is
  // done in pieces, sorted runs on disk and a merge.
  uint64_t memoryBudget = 0;
  // The folder of the sorted runs; the output's folder when empty.
  std::string tempFolder;
  // Runs that one merge pass reads at once; 0: as many as the budget allows.
  size_t mergeFanIn = 0;
  // Told how a run in pieces goes, and that a run has ended; nothing when empty.
  ProgressMeter meter;
  // Where the blocks of a run in pieces come from (throwing std::bad_alloc when
  // there is no room); the system's memory when empty.
  std::function<LargeBlock(size_t)> pieceBlocks;
  // Order, matching and reports; today's run when Plain().
  DedupChoices choices;
  // Whether lists of bytes that are no UTF-8 are matched as GBK (the system's
  // ANSI code page); the system is asked when empty.
  std::function<bool()> ansiIsGbk;
  // Past memory, where a piece holding more keys than its share of the budget
  // is dealt again under another seed: the seed of each depth's dealing (0:
  // the first), and, told for each piece grouped, its depth, its groups and
  // the most memory its grouping held. The run's own seeds, and nothing told,
  // when empty.
  std::function<uint64_t(unsigned depth)> pieceSeed;
  std::function<void(unsigned depth, uint64_t groups, uint64_t held)> pieceGrouped;
};

struct DedupOutcome {
  enum class Status { Done, ReadFailed, WriteFailed, OutOfMemory };
  Status status = Status::Done;
  uint64_t lines = 0;       // n, the lines of the input
  uint64_t duplicates = 0;  // d, the lines dropped
  std::string outputPath;
  std::string error;  // why it failed, for people
  DedupStats stats;   // filled when options.choices.stats asked for it
};

// The input's full name with "_已去除重复完毕.txt" appended.
std::string OutputPathFor(const std::string& inputPath);

DedupOutcome RunDedup(const std::string& path, const ModeQuery& mode1Query,
                      const ModeQuery& mode2Query, const DedupOptions& options = {});

// One run over the inputs one after the other, each one's last line ended where
// it ends, into options.outputPath: the distinct lines of them all. "目录" is
// logged for each input, "文件路径" names the output. Each input is decoded by
// its own mark; the output takes the encoding of the first input that is not
// empty. UTF-16 lists of either byte order join each other, lists of bytes join
// UTF-8 lists with a mark; a UTF-16 list among lists of bytes fails the run as
// unreadable, before anything is written.
DedupOutcome RunDedupUnion(const std::vector<std::string>& paths, const ModeQuery& mode1Query,
                           const ModeQuery& mode2Query, const DedupOptions& options);

}  // namespace chenglan
