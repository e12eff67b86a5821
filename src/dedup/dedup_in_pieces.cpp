// A file larger than the budget: read in pieces at line boundaries, each piece
// sorted and freed of its duplicates by the engine into a sorted run on disk,
// then the runs merged into the output's temporary file.
#include <algorithm>
#include <future>
#include <limits>
#include <memory>
#include <new>
#include <system_error>
#include <vector>

#include "dedup_steps.h"
#include "engine/sorted_lines.h"
#include "form_stream.h"
#include "memory_budget.h"
#include "output_stage.h"
#include "runs/piece_reader.h"
#include "runs/sorted_runs.h"
#include "system/path_parts.h"
#include "text/text_encoding.h"

namespace chenglan {
namespace {

constexpr size_t kLargestChunk = size_t{16} << 20;
// Runs are written in blocks of 4 MiB, smaller only under tiny budgets.
constexpr uint64_t kRunBlock = uint64_t{4} << 20;
// Each run of a merge is read in blocks of at least a 256th of the budget, and
// at least 4 KiB, up to 1 MiB, so that a merge reads sequentially even on a
// disk that seeks; fewer runs get larger blocks.
constexpr uint64_t kSmallestRunBuffer = uint64_t{1} << 20;
constexpr size_t kLargestRunBuffer = size_t{16} << 20;
constexpr size_t kMostRunsAtOnce = 512;

template <class Offset>
uint64_t SortPieceToSortedRun(PieceSlot& slot, const EngineTuning& tuning, LineEnd end,
                              SortedRunWriter& writer, std::vector<SortedRunExtent>& runs,
                              bool& written) {
  const SortedLines<Offset> lines(slot.block.Data(), slot.size, tuning, end);
  writer.Begin();
  const uint64_t n = lines.Count();
  for (uint64_t i = 1; i <= n; ++i) {
    if (!lines.EqualsNext(i)) writer.AppendLine(lines.Line(i));
  }
  written = writer.End(runs);
  return n;
}

// Pieces smaller than this are read in turn: a thread would cost more than it saves.
constexpr uint64_t kReadAheadFrom = uint64_t{1} << 20;

// Starts the read of the next piece, on a thread of its own when it pays and
// one can be had.
std::future<PieceReader::Result> ReadAhead(PieceReader& reader, PieceSlot& into,
                                           const PieceSlot& after, bool alongside) {
  auto read = [&reader, &into, &after] { return reader.Next(into, &after); };
  try {
    if (alongside) return std::async(std::launch::async, read);
  } catch (const std::system_error&) {
  }
  return std::async(std::launch::deferred, read);
}

class PiecesDedup {
 public:
  PiecesDedup(FormStream& input, uint64_t budget, const Job& job, DedupOutcome& outcome)
      : input_(input),
        budget_(budget),
        end_(CutUnder(job.options.lineEnds)),
        job_(job),
        outcome_(outcome),
        options_(job.options) {
    folder_ =
        options_.tempFolder.empty() ? SplitPath(outcome.outputPath).folder : options_.tempFolder;
  }

  void Go() {
    PieceSlot slots[2];
    std::unique_ptr<PieceReader> made = ReaderWithSlots(slots);
    if (!made) throw std::bad_alloc();
    PieceReader& reader = *made;
    const uint64_t pieceLimit = PieceLimit();
    if (options_.meter) {
      input_.onRead = [this](uint64_t done, uint64_t total) {
        options_.meter({DedupProgress::Phase::Reading, done, total});
      };
    }
    PieceReader::Result result = reader.Next(slots[0], nullptr);
    if (result == PieceReader::Result::Failed) return ReportFailure(input_, job_, outcome_);
    if (result == PieceReader::Result::Piece && reader.Done(slots[0])) {
      // The whole file in one piece after all (its lines are long): as in memory.
      slots[1] = PieceSlot();
      SortAndWriteInMemory(slots[0].block.Data(), slots[0].size, input_.Encoding(),
                           {end_, Written()}, job_, input_.Like(), outcome_, input_.Units());
      return;
    }
    scratch_ = job_.files.CreateScratch(folder_, outcome_.error);
    if (!scratch_) return WriteFailed(job_, outcome_);
    SortedRunWriter writer(*scratch_, RunBlock());
    for (size_t cur = 0; result != PieceReader::Result::End; cur = 1 - cur) {
      if (result == PieceReader::Result::Failed) return ReportFailure(input_, job_, outcome_);
      PieceSlot& slot = slots[cur];
      PieceSlot& other = slots[1 - cur];
      bool written = true;
      if (result == PieceReader::Result::LongLine) {
        writer.BeginLongLine();
        const bool read = reader.StreamLongLine(
            slot, [&](std::string_view part) { written = written && writer.AppendPart(part); });
        if (!read) return ReportFailure(input_, job_, outcome_);
        written = written && writer.EndLongLine(runs_);
        ++lines_;
        if (!written) return ScratchFailed();
        result = reader.Next(other, &slot);
        continue;
      }
      auto ahead = ReadAhead(reader, other, slot, pieceLimit >= kReadAheadFrom);
      lines_ += WithOffsetFor(pieceLimit, [&](auto offset) {
        return SortPieceToSortedRun<decltype(offset)>(slot, options_.engine, end_, writer, runs_,
                                                      written);
      });
      result = ahead.get();
      if (!written) return ScratchFailed();
    }
    slots[0] = PieceSlot();
    slots[1] = PieceSlot();
    written_ = Written();
    Merge();
  }

 private:
  // Once the input is read: the first line end of its own bytes (not one
  // that ends an input's last line) decides.
  LineEnd Written() const { return WrittenUnder(options_.lineEnds, input_.FirstEnd()); }

  // Two pieces at a time, one read while the other is sorted; each costs its
  // bytes and a 12-byte reference per line.
  uint64_t PieceLimit() const { return std::max<uint64_t>(budget_ / 2, 1); }

  // A reader for pieces of half the budget, and its two slots. Where the
  // address space is cut up, blocks the budget allows may find no room: the
  // budget then halves until they fit, down to the smallest budget (or the one
  // asked for, if smaller). Null when not even those fit.
  std::unique_ptr<PieceReader> ReaderWithSlots(PieceSlot (&slots)[2]) {
    const uint64_t floor = std::min(budget_, kSmallestBudget);
    for (;;) {
      const uint64_t pieceLimit = PieceLimit();
      const size_t perLine = LineRefBytes(pieceLimit);
      const size_t chunk =
          static_cast<size_t>(std::clamp<uint64_t>(pieceLimit / 8, 1, kLargestChunk));
      try {
        // A slot larger than the address space is refused here.
        auto reader = std::make_unique<PieceReader>(input_, "", end_, pieceLimit, perLine, chunk,
                                                    kContentPadding);
        slots[0].block = Block(reader->SlotBytes());
        slots[1].block = Block(reader->SlotBytes());
        return reader;
      } catch (const std::bad_alloc&) {
        slots[0] = PieceSlot();
        slots[1] = PieceSlot();
        if (budget_ / 2 < floor) return nullptr;
        budget_ /= 2;
      }
    }
  }

  LargeBlock Block(size_t bytes) const {
    return options_.pieceBlocks ? options_.pieceBlocks(bytes) : LargeBlock(bytes);
  }

  void ScratchFailed() {
    outcome_.error = scratch_->Error();
    WriteFailed(job_, outcome_);
  }

  size_t RunBlock() const {
    return static_cast<size_t>(std::clamp<uint64_t>(budget_ / 16, 4096, kRunBlock));
  }

  size_t FanIn() const {
    if (options_.mergeFanIn >= 2) return options_.mergeFanIn;
    const uint64_t buffers =
        budget_ / 4 / std::clamp<uint64_t>(budget_ / 256, 4096, kSmallestRunBuffer);
    return static_cast<size_t>(std::clamp<uint64_t>(buffers, 2, kMostRunsAtOnce));
  }

  // A quarter of the budget for the runs' buffers, whatever their lines'
  // length: a line longer than its buffer is never held whole.
  size_t BufferFor(size_t runs) const {
    return static_cast<size_t>(
        std::clamp<uint64_t>(budget_ / 4 / std::max<size_t>(runs, 1), 64, kLargestRunBuffer));
  }

  std::function<void(uint64_t, uint64_t)> MergeMeter() const {
    if (!options_.meter) return {};
    return [this](uint64_t done, uint64_t total) {
      options_.meter({DedupProgress::Phase::Merging, done, total});
    };
  }

  void Merge() {
    // Passes of at most FanIn runs each, until one pass can take them all.
    const size_t fanIn = FanIn();
    while (runs_.size() > fanIn) {
      auto next = job_.files.CreateScratch(folder_, outcome_.error);
      if (!next) return WriteFailed(job_, outcome_);
      SortedRunWriter writer(*next, RunBlock());
      std::vector<SortedRunExtent> merged;
      for (size_t first = 0; first < runs_.size(); first += fanIn) {
        const std::vector<SortedRunExtent> group(
            runs_.begin() + static_cast<std::ptrdiff_t>(first),
            runs_.begin() + static_cast<std::ptrdiff_t>(std::min(first + fanIn, runs_.size())));
        writer.Begin();
        auto toRun = [&writer](std::string_view part, bool ends) {
          writer.AppendLinePart(part, ends);
        };
        if (!MergeOrFail(group, toRun)) {
          writer.End(merged);
          return;
        }
        if (!writer.End(merged)) {
          outcome_.error = next->Error();
          return WriteFailed(job_, outcome_);
        }
      }
      scratch_ = std::move(next);  // the runs before are gone with their file
      runs_ = std::move(merged);
    }

    // The output is built during this last merge, so the radio buttons are
    // asked as it begins, before "排序完毕" (which needs the count the merge
    // gives): a button changed during the merge does not count. Both modes
    // give the same bytes, so only an output left empty (neither checked)
    // could differ from asking after the sort.
    OutputStage stage(job_, input_.Like(), input_.Encoding(), written_, outcome_, input_.Units());
    const int mode = stage.AskMode();
    if (!stage.Open()) return;
    uint64_t distinct = 0;
    // Both walks give the same bytes; neither leaves the output empty, and
    // the merge then only counts.
    MergeOut sink;
    if (mode != 0) {
      sink = [&stage](std::string_view part, bool ends) {
        if (ends) {
          stage.AppendLine(part);
        } else {
          stage.AppendPart(part);
        }
      };
    }
    if (!MergeOrFail(runs_, sink, &distinct)) return;
    stage.Flush();
    scratch_.reset();

    // The count of duplicates over the whole file is known only now that the
    // merge has written the output's temporary file: the lines that come after
    // the sort in memory come here, right before the move over the output.
    stage.Report(lines_, lines_ - distinct);
    stage.Commit();
  }

  bool MergeOrFail(const std::vector<SortedRunExtent>& runs, const MergeOut& out,
                   uint64_t* distinct = nullptr) {
    try {
      const uint64_t n =
          MergeSortedRuns(*scratch_, runs, BufferFor(runs.size()), out, MergeMeter());
      if (distinct) *distinct = n;
      return true;
    } catch (const ScratchFailure& failure) {
      outcome_.error = failure.what();
      WriteFailed(job_, outcome_);
      return false;
    }
  }

  FormStream& input_;
  uint64_t budget_;
  LineEnd end_;                      // where lines are cut
  LineEnd written_ = LineEnd::CrLf;  // what ends them in the output
  const Job& job_;
  DedupOutcome& outcome_;
  const DedupOptions& options_;
  std::string folder_;
  std::unique_ptr<ScratchFile> scratch_;
  std::vector<SortedRunExtent> runs_;
  uint64_t lines_ = 0;
};

}  // namespace

void DedupInPieces(FormStream& input, uint64_t budget, const Job& job, DedupOutcome& outcome) {
  // Its lines only go to sorted runs and back to UTF-16: in the packed form,
  // whose ideographs take the two bytes of GBK's, so that UTF-16 lists make
  // as few and as short runs as GBK lists.
  input.PackUtf16();
  PiecesDedup(input, budget, job, outcome).Go();
}

}  // namespace chenglan
