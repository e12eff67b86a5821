// The inputs of a run with choices, read whole into one content: each input's
// lines after the mark (UTF-16 in its sortable form), one input after the
// other, each one's last line ended where it ends, as the default run joins
// them. Each input keeps the encoding its lines are folded in.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

#include "dedup_steps.h"
#include "match/line_fold.h"
#include "system/large_block.h"

namespace chenglan {

// The lines that begin before end (and after the span before) came from one
// input, folded in fold.
struct InputSpan {
  size_t end = 0;
  FoldEncoding fold = FoldEncoding::Bytes;
};

struct GroupContent {
  LargeBlock block;
  char* data = nullptr;  // size bytes in block, then the engine's padding
  size_t size = 0;
  TextEncoding encoding = TextEncoding::Bytes;  // the output's
  LineEnds ends;
  std::vector<InputSpan> spans;
  FileIdentity like;  // the first input, whose permission bits new files take
};

// The bytes of a list's start that tell whether it is UTF-8.
inline constexpr size_t kFoldSample = size_t{64} << 10;

// Refuses, before any work, a report that would land on an input, the output
// or standard output where the output goes; the failure said.
bool CheckReportPath(const Job& job, const std::string& report, const FileIdentity& input,
                     DedupOutcome& outcome);

// Logs "目录" for each input, checks the output and the report against it,
// and reads it; false when the run failed (said and marked in outcome).
bool ReadGroupContent(const std::vector<std::string>& paths, const Job& job, bool ansiIsGbk,
                      GroupContent& content, DedupOutcome& outcome);

}  // namespace chenglan
