// The inputs of a run with choices, read whole into one content: each input's
// lines after the mark (UTF-16 in its sortable form), one input after the
// other, each one's last line ended where it ends, as the default run joins
// them. Each input keeps the encoding its lines are folded in.
#pragma once
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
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
  std::string_view View() const { return {data, size}; }
};

// The bytes of a streamed list's start looked at first for whether it is UTF-8;
// the rest is read once more only when they say it is and that matters.
inline constexpr size_t kFoldSample = size_t{64} << 10;

// How an other list is read, the inputs' encoding named (or Auto): the name
// is the inputs', and each list is still read by its own mark; else, when
// UTF-16 is named, as UTF-16 of that order when its first bytes (head, the
// first kFoldSample + 3) hold a NUL, as UTF-16's ASCII and line ends always
// do; else UTF-8 when it is valid UTF-8; else GBK when GBK is named, else as
// the system's code page makes it. Named bytes: every list is bytes. So
// naming what the program would guess changes nothing.
struct ListReading {
  ListEncoding encoding = ListEncoding::Auto;  // read and folded as if named so
  bool ansiIsGbk = false;
};
ListReading OtherListReading(ListEncoding inputs, bool ansiIsGbk, std::string_view head);

// Refuses, before any work, a report that would land on an input, the output
// or standard output where the output goes; the failure said.
bool CheckReportPath(const Job& job, const std::string& report, const FileIdentity& input,
                     DedupOutcome& outcome);

// The output's encoding, from the inputs in turn: that of the first with
// lines; until one comes, that of the first with bytes (a mark alone).
class JoinedEncoding {
 public:
  // False when the input cannot join those before: UTF-16 lists join UTF-16
  // lists of either byte order, lists of bytes those with a UTF-8 mark.
  bool Add(TextEncoding encoding, bool hasLines, bool hasBytes);
  TextEncoding Encoding() const { return encoding_; }

 private:
  TextEncoding encoding_ = TextEncoding::Bytes;
  bool linesSeen_ = false, markSeen_ = false;
};

// Logs "目录" and opens the input, refusing an output or a report that would
// land on it; null when the run failed (said and marked in outcome).
std::unique_ptr<InputFile> OpenGroupInput(const Job& job, const std::string& path,
                                          const FileIdentity& standardOutput,
                                          DedupOutcome& outcome);

// Logs "目录" for each input, checks the output and the report against it,
// and reads it (an other list's by OtherListReading); false when the run
// failed (said and marked in outcome).
bool ReadGroupContent(const std::vector<std::string>& paths, const Job& job, bool ansiIsGbk,
                      GroupContent& content, DedupOutcome& outcome, bool otherList = false);

}  // namespace chenglan
