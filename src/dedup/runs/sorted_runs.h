// Sorted runs on disk and their merge. A run is a piece's distinct lines in
// descending byte order, each followed by a NUL (lines never hold one, so the
// form does not depend on how the input's lines ended); the runs of a pass lie
// one after another in one scratch file.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "engine/block_writer.h"
#include "system/file_system.h"

namespace chenglan {

// Where one run lies in its scratch file.
struct SortedRunExtent {
  uint64_t begin = 0;
  uint64_t end = 0;
  uint64_t Size() const { return end - begin; }
};

// Scratch space could not be read back, or held what no run can hold.
class ScratchFailure : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Runs being appended to one scratch file, through one writer thread for all.
class SortedRunWriter {
 public:
  SortedRunWriter(ScratchFile& file, size_t blockSize);
  // Opens a run.
  void Begin() { begin_ = written_; }
  void AppendLine(std::string_view line) { writer_->AppendLine(line); }
  // A line in parts, ended by the part where ends is true.
  void AppendLinePart(std::string_view part, bool ends) {
    if (ends) {
      writer_->AppendLine(part);
    } else {
      writer_->AppendPart(part);
    }
  }
  // Closes the run; false when a write failed (the file's Error says why).
  bool End(std::vector<SortedRunExtent>& runs);

  // A run of one line that comes in parts (longer than a piece), written
  // straight to the file: no run may be open.
  void BeginLongLine() { begin_ = written_; }
  bool AppendPart(std::string_view part);
  bool EndLongLine(std::vector<SortedRunExtent>& runs);

 private:
  ScratchFile& file_;
  size_t blockSize_;
  uint64_t written_ = 0;  // by the writer's thread, read once it is idle
  uint64_t begin_ = 0;
  std::unique_ptr<BlockWriter> writer_;
};

// A line of a run as the merge holds it: its bytes, or only the first of them
// when it is longer than a cursor's buffer; all of them lie in the scratch
// file from at on.
struct RunLine {
  std::string_view head;
  uint64_t size = 0;
  uint64_t at = 0;
  bool Whole() const { return head.size() == size; }
};

// The lines of one run, read in blocks of a fixed size. A line longer than the
// block is never held: only its first bytes and where it lies. What the merge
// is done with goes back to the disk as the run is read: everything before
// the line before the current one (the merge may still compare with that one,
// the last it passed on).
class SortedRunCursor {
 public:
  SortedRunCursor(ScratchFile& file, SortedRunExtent extent, size_t bufferSize);
  // The next line; false after the last. Throws ScratchFailure when the file
  // cannot be read.
  bool Next();
  const RunLine& Line() const { return line_; }
  // The line's first eight bytes as a number, in the lines' order.
  uint64_t Key() const { return key_; }
  uint64_t Consumed() const { return pos_ - extent_.begin - (filled_ - next_); }
  // Once the merge is over: gives back what is left of the run.
  void ReleaseAll() {
    before_ = extent_.end;
    ReleaseConsumed();
  }

 private:
  // After a buffer full of one line's bytes: reads on to its end.
  void SkipLongLine();
  // Gives back the bytes before the line before the current one.
  void ReleaseConsumed();

  ScratchFile& file_;
  SortedRunExtent extent_;
  uint64_t pos_;  // next byte of the file to read
  std::unique_ptr<char[]> buffer_;
  size_t capacity_;
  size_t next_ = 0;  // where the line after the current one begins
  size_t filled_ = 0;
  std::string head_;  // the first bytes of a long line
  RunLine line_;
  uint64_t before_;    // where the line before the current one begins
  uint64_t released_;  // the run's bytes before this are given back
  uint64_t key_ = 0;
};

// Where a merge passes its lines: each whole, ends true; a long one in parts,
// ends true with the last.
using MergeOut = std::function<void(std::string_view part, bool ends)>;

// Merges the runs of a scratch file in descending order, each distinct line
// once, into out (when empty the lines are only counted). Returns how many
// lines were passed on. progress(done, total) is told the run bytes read now
// and then. Each run is read through a buffer of bufferSize bytes, whatever
// the length of its lines.
uint64_t MergeSortedRuns(ScratchFile& file, const std::vector<SortedRunExtent>& runs,
                         size_t bufferSize, const MergeOut& out,
                         const std::function<void(uint64_t, uint64_t)>& progress);

}  // namespace chenglan
