// The external side of a run: a k-way merge of sorted runs on disk (Knuth, The
// Art of Computer Programming, vol. 3, 5.4.1, "Multiway merging"). Each run is
// read through a SortedRunCursor, one buffer at a time, and the cursors sit in a
// binary heap whose top holds the largest line, compared by key first and by
// text on a tie (Before, SiftDown). A line equal to the one last passed on comes
// from another run and is dropped there, so the merge gives distinct lines. The
// pieces become runs in dedup_in_pieces.cpp, sorted by the engine (sorted_lines.cpp).
#include "runs/sorted_runs.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "engine/line_key.h"

namespace chenglan {

SortedRunWriter::SortedRunWriter(ScratchFile& file, size_t blockSize)
    : file_(file),
      blockSize_(blockSize),
      writer_(std::make_unique<BlockWriter>(
          [this](std::string_view bytes) {
            if (!file_.Append(bytes)) return false;
            written_ += bytes.size();
            return true;
          },
          std::string_view("\0", 1), blockSize_)) {}

bool SortedRunWriter::End(std::vector<SortedRunExtent>& runs) {
  // Everything handed over is written once the writer is idle again.
  const bool ok = writer_->Finish();
  if (ok) runs.push_back({begin_, written_});
  return ok;
}

bool SortedRunWriter::AppendPart(std::string_view part) {
  if (!file_.Append(part)) return false;
  written_ += part.size();
  return true;
}

bool SortedRunWriter::EndLongLine(std::vector<SortedRunExtent>& runs) {
  if (!AppendPart(std::string_view("\0", 1))) return false;
  runs.push_back({begin_, written_});
  return true;
}

SortedRunCursor::SortedRunCursor(ScratchFile& file, SortedRunExtent extent, size_t bufferSize, size_t maxLine)
    : file_(file),
      extent_(extent),
      pos_(extent.begin),
      maxLine_(maxLine),
      buffer_(new char[std::max<size_t>(bufferSize, 16)]),
      capacity_(std::max<size_t>(bufferSize, 16)) {}

bool SortedRunCursor::Next() {
  for (;;) {
    const void* nul = std::memchr(buffer_.get() + next_, '\0', filled_ - next_);
    if (nul != nullptr) {
      const char* begin = buffer_.get() + next_;
      line_ = {begin, static_cast<size_t>(static_cast<const char*>(nul) - begin)};
      key_ = KeyOfBytes(line_.data(), line_.size());
      next_ += line_.size() + 1;
      return true;
    }
    if (pos_ == extent_.end) {
      if (next_ != filled_) throw ScratchFailure("a sorted run ends inside a line");
      line_ = {};
      return false;
    }
    // The part of a line at the buffer's end moves to its start; a line that
    // fills the whole buffer needs a larger one.
    const size_t partial = filled_ - next_;
    if (partial == capacity_) {
      if (capacity_ > maxLine_) throw std::bad_alloc();
      const size_t larger = std::min(capacity_ * 2, maxLine_ + 1);
      std::unique_ptr<char[]> grown(new char[larger]);
      std::memcpy(grown.get(), buffer_.get(), partial);
      buffer_ = std::move(grown);
      capacity_ = larger;
    } else {
      std::memmove(buffer_.get(), buffer_.get() + next_, partial);
    }
    next_ = 0;
    filled_ = partial;
    const size_t want =
        static_cast<size_t>(std::min<uint64_t>(capacity_ - filled_, extent_.end - pos_));
    const int64_t got = file_.ReadAt(pos_, buffer_.get() + filled_, want);
    if (got <= 0)
      throw ScratchFailure(got < 0 ? file_.Error() : "a scratch file is shorter than its runs");
    pos_ += static_cast<uint64_t>(got);
    filled_ += static_cast<size_t>(got);
  }
}

namespace {

// Whether the line of a comes before the line of b: the larger first.
bool Before(const SortedRunCursor* a, const SortedRunCursor* b) {
  if (a->Key() != b->Key()) return a->Key() > b->Key();
  // compare() compares as unsigned bytes, as lines are ordered.
  return a->Line().compare(b->Line()) > 0;
}

// Restores the heap below position i (the first line at the top).
void SiftDown(std::vector<SortedRunCursor*>& heap, size_t i) {
  const size_t n = heap.size();
  SortedRunCursor* x = heap[i];
  for (;;) {
    size_t child = 2 * i + 1;
    if (child >= n) break;
    if (child + 1 < n && Before(heap[child + 1], heap[child])) ++child;
    if (!Before(heap[child], x)) break;
    heap[i] = heap[child];
    i = child;
  }
  heap[i] = x;
}

}  // namespace

uint64_t MergeSortedRuns(ScratchFile& file, const std::vector<SortedRunExtent>& runs, size_t bufferSize,
                   size_t maxLine, const std::function<void(std::string_view)>& out,
                   const std::function<void(uint64_t, uint64_t)>& progress) {
  std::vector<std::unique_ptr<SortedRunCursor>> cursors;
  std::vector<SortedRunCursor*> heap;
  uint64_t total = 0;
  for (const SortedRunExtent& run : runs) {
    total += run.Size();
    cursors.push_back(std::make_unique<SortedRunCursor>(file, run, bufferSize, maxLine));
    if (cursors.back()->Next()) heap.push_back(cursors.back().get());
  }
  for (size_t i = heap.size() / 2; i-- > 0;) SiftDown(heap, i);

  // The line last passed on; equal lines of other runs follow it at once.
  std::string last;
  uint64_t lastKey = 0;
  uint64_t passed = 0;
  constexpr uint64_t kReportEvery = uint64_t{1} << 20;
  while (!heap.empty()) {
    SortedRunCursor* top = heap.front();
    const std::string_view line = top->Line();
    if (passed == 0 || top->Key() != lastKey || line != last) {
      if (out) out(line);
      last.assign(line);
      lastKey = top->Key();
      if (++passed % kReportEvery == 0 && progress) {
        uint64_t done = 0;
        for (const auto& c : cursors) done += c->Consumed();
        progress(done, total);
      }
    }
    if (!top->Next()) {
      heap.front() = heap.back();
      heap.pop_back();
      if (heap.empty()) break;
    }
    SiftDown(heap, 0);
  }
  if (progress) progress(total, total);
  return passed;
}

}  // namespace chenglan
