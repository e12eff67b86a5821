#include "groups/groups_past_memory.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>

#include "engine/parallel.h"
#include "engine/sorted_lines.h"
#include "groups/group_order.h"
#include "groups/group_scratch.h"
#include "groups/group_table.h"
#include "groups/grouping.h"
#include "groups/line_hash.h"
#include "groups/other_lists.h"
#include "output_stage.h"
#include "system/aligned_stack.h"
#include "system/path_parts.h"

namespace chenglan {
namespace {

constexpr size_t kMostPieces = 256;
constexpr size_t kPiecesWhenUnknown = 64;
constexpr uint64_t kLargestBlock = uint64_t{1} << 20;
// Pieces are dealt by a hash of their own, not the table's: the keys of one
// piece then spread over its table as evenly as the keys of all.
constexpr uint64_t kPieceSeed = 0x9E3779B97F4A7C15ull;

// A piece dealt again this many times is grouped whatever it holds: its
// keys' hashes have agreed under every seed tried.
constexpr unsigned kDeepest = 16;
// A piece's groups may hold half the budget: while they are made, the rest
// holds what standard input read ahead and the blocks being read and
// written; and at least twice a table's first block: below that, dealing
// again would only make more runs.
constexpr uint64_t kLeastShare = 64 << 10;
// Pieces grouped at once, each on a thread of its own with its share of the
// budget.
constexpr unsigned kMostWorkers = 4;

// A record keeps the encoding a line is folded in in two bits.
static_assert(static_cast<int>(FoldEncoding::MaybeGbk) < 4);

// A line's record: how many lines on from the stream's last, its length and
// the encoding it is folded in, its bytes.
void PutLine(RecordWriter& writer, uint64_t on, std::string_view text, FoldEncoding fold) {
  writer.PutNumber(on);
  writer.PutNumber(uint64_t{text.size()} << 2 | static_cast<uint8_t>(fold));
  writer.Put(text.data(), text.size());
}

// A line of a run: its place in the input, its group's copies, its bytes.
struct RunLine {
  uint64_t pos = 0;
  uint64_t copies = 0;
  std::string text;
};

// A run of lines in the input's order, as the removed lines are kept: each
// line's place as how many lines on from the one before, then its bytes.
class RemovedRun {
 public:
  RemovedRun(ScratchSpace& space, size_t block) : writer_(space, block) {}
  void Put(uint64_t pos, std::string_view text) {
    writer_.PutNumber(pos - last_);
    last_ = pos;
    writer_.PutText(text);
  }
  // The run's places, its last block written.
  std::vector<Extent> End() {
    writer_.Flush();
    return writer_.Extents();
  }

 private:
  RecordWriter writer_;
  uint64_t last_ = 0;
};

// Whether line a is written after line b in the output's order.
bool WrittenAfter(OutputOrder order, uint64_t aPos, uint64_t aCopies, std::string_view aText,
                  uint64_t bPos, uint64_t bCopies, std::string_view bText) {
  switch (order) {
    case OutputOrder::First:
    case OutputOrder::Last:
      return aPos > bPos;
    case OutputOrder::Count:
      if (aCopies != bCopies) return aCopies < bCopies;
      [[fallthrough]];
    case OutputOrder::Sorted:
      break;
  }
  // Descending bytes (char_traits compares them unsigned); the same bytes
  // in the order of their places.
  const int by = aText.compare(bText);
  return by != 0 ? by < 0 : aPos > bPos;
}

class PastMemory {
 public:
  PastMemory(uint64_t budget, const Job& job, DedupOutcome& outcome)
      : budget_(std::max<uint64_t>(budget, 1)),
        workers_(std::min(
            job.options.engine.threads != 0 ? job.options.engine.threads : DefaultThreads(),
            kMostWorkers)),
        share_(std::max<uint64_t>(budget_ / 2 / workers_, kLeastShare)),
        job_(job),
        choices_(job.options.choices),
        outcome_(outcome),
        keys_(choices_.matching),
        keepRemoved_(!choices_.removedPath.empty()),
        engine_(job.options.engine) {
    // Each worker's sorts on its part of the cores.
    const unsigned threads = engine_.threads != 0 ? engine_.threads : DefaultThreads();
    engine_.threads = std::max(1u, threads / workers_);
  }

  // The lines dealt into pieces on scratch space, each piece grouped to
  // runs, and the runs merged into the output and the removed lines' file.
  void GroupAndWrite(const PastMemorySource& source) {
    if (!OpenScratch()) return WriteFailed(job_, outcome_);
    const size_t count = PlanPieces(source);
    Deal deal(count, *runs_, block_);
    deal.seed = Seed(0);
    if (!DealLines(source, deal)) return;
    if (source.others && !DealListKeys(source, deal)) return;
    if (keepRemoved_) removedRuns_.push_back(deal.dropped.End());

    GroupAll(deal.pieces);
    FillStats();
    WriteOutputs(deal.found);
  }

 private:
  // A written line of a piece, its bytes kept in the piece's copies.
  struct Written {
    uint64_t pos, copies;
    size_t at, length;
    uint32_t group;
    bool kept;
  };

  // The runs a piece and its sub-pieces wrote, in the order they were written.
  struct PieceRuns {
    std::vector<std::vector<Extent>> written, removed;
  };

  // What one thread holds while it groups pieces one after another: its
  // keys' room, the memory kept from one piece for the next (no fresh pages
  // to fault in each time), and what its pieces found, added up at the end.
  struct Worker {
    Worker(const LineMatching& matching, size_t lists) : keys(matching), listCounts(lists, 0) {}
    LineKeys keys;
    std::unique_ptr<GroupTable> table;
    std::vector<uint64_t> firstAt;
    std::vector<bool> gbkGroup;  // each group's side, that of its written copy
    std::vector<Written> written;
    std::string copies;
    uint64_t distinct = 0, lines = 0;  // its groups, its written lines
    uint64_t largestCopies = 0, largestAt = 0;
    std::string largestLine;
    std::vector<uint64_t> listCounts;
    PieceRuns* runs = nullptr;  // those of the piece it groups

    // The memory its grouping holds (with a table).
    uint64_t Holds() const {
      return table->Bytes() + firstAt.capacity() * sizeof(uint64_t) + gbkGroup.capacity() / 8 +
             written.capacity() * sizeof(Written) + copies.capacity();
    }
    std::string_view TextOf(const Written& line) const {
      return std::string_view(copies).substr(line.at, line.length);
    }
  };

  // Lines and other lists' keys on scratch space that share a piece.
  struct Piece {
    std::vector<Extent> lines, others;
    uint64_t bytes = 0;  // of the lines' records
    unsigned depth = 0;  // how many times its lines were dealt again
  };

  // A line of a piece, read in place: its bytes are a view into the reader's
  // window.
  struct PieceLine {
    uint64_t pos = 0;
    std::string_view text;
    FoldEncoding fold = FoldEncoding::Bytes;
  };

  // A line read and its key, waiting in a batch to be looked up.
  struct Pending {
    PieceLine line;
    std::string_view key;
    uint64_t hash;
  };

  uint64_t Seed(unsigned depth) const {
    if (job_.options.pieceSeed) {
      const std::lock_guard<std::mutex> asked(lock_);
      return job_.options.pieceSeed(depth);
    }
    return depth == 0 ? kPieceSeed : MixBits(kPieceSeed + depth);
  }

  static size_t PieceOf(std::string_view key, uint64_t seed, size_t count) {
    const uint64_t hash = HashKey(key.data(), key.size(), seed);
    return static_cast<size_t>((hash >> 32) * count >> 32);
  }

  // The sub-pieces the keys a piece's table has no room for are dealt into,
  // by their hash under the seed of their depth, so that keys that shared a
  // piece part: the lines first, then the other lists' keys.
  class Dealing {
   public:
    Dealing(ScratchSpace& space, size_t count, size_t block, uint64_t seed)
        : space_(&space),
          block_(block),
          seed_(seed),
          writers_(count, RecordWriter(space, block)),
          last_(count, 0),
          dealt_(count) {}
    void Line(const PieceLine& line, std::string_view key) {
      const size_t p = PieceOf(key, seed_, writers_.size());
      PutLine(writers_[p], line.pos - last_[p], line.text, line.fold);
      last_[p] = line.pos;
    }
    void Key(uint64_t told, std::string_view key) {
      if (!lines_) EndLines();
      RecordWriter& writer = writers_[PieceOf(key, seed_, writers_.size())];
      writer.PutNumber(told);
      writer.PutText(key);
    }
    std::vector<Piece> Pieces(unsigned depth) {
      if (!lines_) EndLines();
      for (size_t p = 0; p < dealt_.size(); ++p) {
        writers_[p].Flush();
        dealt_[p].others = writers_[p].Extents();
        dealt_[p].depth = depth;
      }
      return std::move(dealt_);
    }

   private:
    // The lines' blocks are given back before the keys' are made.
    void EndLines() {
      for (size_t p = 0; p < dealt_.size(); ++p) {
        writers_[p].Flush();
        dealt_[p].lines = writers_[p].Extents();
        dealt_[p].bytes = writers_[p].Bytes();
      }
      const size_t count = writers_.size();
      writers_ = {};
      writers_.assign(count, RecordWriter(*space_, block_));
      lines_ = true;
    }
    ScratchSpace* space_;
    size_t block_;
    uint64_t seed_;
    std::vector<RecordWriter> writers_;
    std::vector<uint64_t> last_;
    std::vector<Piece> dealt_;
    bool lines_ = false;
  };

  // The lines and the other lists' keys as they are dealt into pieces.
  struct Deal {
    Deal(size_t pieceCount, ScratchSpace& runs, size_t block)
        : count(pieceCount), pieces(pieceCount), dropped(runs, block) {}
    size_t count;
    uint64_t seed = 0;
    std::vector<Piece> pieces;
    RemovedRun dropped;  // the empty lines skipped, when the removed lines are kept
    FoundInputs found;
  };

  // The scratch files of the pieces and of the runs, in the temporary folder
  // or else the output's; false when one cannot be made (said in outcome_).
  bool OpenScratch() {
    const std::string folder = job_.options.tempFolder.empty()
                                   ? SplitPath(outcome_.outputPath).folder
                                   : job_.options.tempFolder;
    auto scratch = job_.files.CreateScratch(folder, outcome_.error);
    if (!scratch) return false;
    auto runs = job_.files.CreateScratch(folder, outcome_.error);
    if (!runs) return false;
    pieces_ = std::make_unique<ScratchSpace>(std::move(scratch), scratchLock_);
    runs_ = std::make_unique<ScratchSpace>(std::move(runs), scratchLock_);
    return true;
  }

  // How many pieces the lines are dealt into, block_ set to the bytes each
  // of their writers holds.
  size_t PlanPieces(const PastMemorySource& source) {
    // Each piece about an eighth of a worker's part of the budget: grouped, a
    // piece of lines that never repeat takes about four times its bytes (its
    // keys, its written copies, their table and their order), and that still
    // fits its share.
    const uint64_t wanted = source.bytes == 0
                                ? kPiecesWhenUnknown
                                : (source.bytes * 8 * workers_ + budget_ - 1) / budget_;
    const size_t count = static_cast<size_t>(std::clamp<uint64_t>(wanted, 2, kMostPieces));
    // The other lists' keys go to pieces of their own, beside the inputs'.
    const size_t writing = source.others ? 2 * count : count;
    block_ =
        static_cast<size_t>(std::clamp<uint64_t>(budget_ / 4 / (writing + 1), 64, kLargestBlock));
    return count;
  }

  // The inputs' lines read and dealt into the pieces by their keys, the
  // empty ones skipped to deal.dropped; deal.found filled. False when the
  // reading failed.
  bool DealLines(const PastMemorySource& source, Deal& deal) {
    const size_t count = deal.count;
    const uint64_t seed = deal.seed;
    std::vector<RecordWriter> writers(count, RecordWriter(*pieces_, block_));
    std::vector<uint64_t> last(count, 0);
    InputSides sides;
    std::optional<FoldEncoding> firstFold;
    const bool read = source.read(
        [&](std::string_view text, FoldEncoding fold) {
          const uint64_t pos = lines_++;
          (OnGbkSide(fold) ? sides.gbk : sides.other) = true;
          if (!firstFold) firstFold = fold;
          if (fold != *firstFold) placesInRuns_ = true;
          const std::string_view key = keys_.Key(text, fold, 0);
          if (SkippedAsEmpty(choices_.matching, key)) {
            ++emptyDropped_;
            if (keepRemoved_) deal.dropped.Put(pos, text);
            return;
          }
          const size_t p = PieceOf(key, seed, count);
          PutLine(writers[p], pos - last[p], text, fold);
          last[p] = pos;
        },
        deal.found);
    if (!read) return false;
    deal.found.sides = sides;
    deal.found.sides.inForm = IsUtf16(deal.found.encoding);
    sortEnd_ = deal.found.ends.cut == LineEnd::CrLf ? LineEnd::CrLf : LineEnd::Lf;
    // The pieces' places kept, their writers' blocks given back before any
    // piece is grouped.
    for (size_t p = 0; p < count; ++p) {
      writers[p].Flush();
      deal.pieces[p].lines = writers[p].Extents();
      deal.pieces[p].bytes = writers[p].Bytes();
    }
    return true;
  }

  // The other lists' keys dealt into pieces of their own beside the lines'
  // pieces, by the same hash. False when the reading failed.
  bool DealListKeys(const PastMemorySource& source, Deal& deal) {
    std::vector<RecordWriter> listWriters(deal.count, RecordWriter(*pieces_, block_));
    const bool keys = source.others(deal.found, [&](uint32_t list, bool gbk, std::string_view key) {
      const size_t p = PieceOf(key, deal.seed, deal.count);
      listWriters[p].PutNumber(uint64_t{list} << 1 | gbk);
      listWriters[p].PutText(key);
    });
    if (!keys) return false;
    for (size_t p = 0; p < deal.count; ++p) {
      listWriters[p].Flush();
      deal.pieces[p].others = listWriters[p].Extents();
    }
    listCounts_.assign(choices_.lists.size(), 0);
    return true;
  }

  // The output from a merge of the written runs, and the removed lines'
  // file, when one is asked for, from a merge of the removed runs.
  void WriteOutputs(const FoundInputs& found) {
    OutputStage stage(job_, found.like, found.encoding, found.ends.written, outcome_);
    OutputFile* removed = nullptr;
    if (!BeginOutput(stage, lines_, written_, choices_.removedPath, removed)) return;
    if (stage.AskMode() != 0) {
      Merge(writtenRuns_, true, [&](const RunLine& line) {
        AppendWritten(stage, choices_.counts, line.copies, line.text);
      });
    }
    if (removed) {
      Merge(removedRuns_, false, [&](const RunLine& line) { removed->AppendLine(line.text); });
    }
    stage.Finish();
  }

  // Calls each(a, b, bytes) for every record of a stream in order: two
  // numbers, then lengthOf(b) bytes, read in place. The bytes are a view into
  // the reader's window: flush() is called before the window moves on, and
  // at the end.
  template <class LengthOf, class Each, class Flush>
  static void ForEachRecord(RecordReader& reader, LengthOf lengthOf, Each&& each, Flush&& flush) {
    for (;;) {
      const std::string_view window = reader.Window();
      size_t at = 0, need = 0;
      for (;;) {
        uint64_t a = 0, b = 0;
        const size_t na = ReadNumber(window, at, a);
        const size_t nb = na == 0 ? 0 : ReadNumber(window, at + na, b);
        if (nb == 0) {
          need = window.size() - at + 20;  // two numbers at most
          break;
        }
        const uint64_t length = lengthOf(b);
        if (length > window.size() - at - na - nb) {
          if (length > SIZE_MAX - 20) throw ScratchFailure("scratch space holds a record too long");
          need = na + nb + static_cast<size_t>(length);
          break;
        }
        each(a, b, window.substr(at + na + nb, static_cast<size_t>(length)));
        at += na + nb + static_cast<size_t>(length);
      }
      flush();
      reader.Take(at);
      const size_t left = window.size() - at;
      if (!reader.More(need)) {
        if (left == 0) return;
        throw ScratchFailure("scratch space holds a record cut short");
      }
    }
  }

  // Calls fill(item, a, b, bytes, slot) for every record of a stream in order
  // (as ForEachRecord), which makes an item of it and gives its key's hash,
  // then probe(item). The table's slots of a batch of items are fetched
  // before any is probed, so that their cache misses overlap; before(batch)
  // sees each batch first.
  template <class Item, class LengthOf, class Fill, class Before, class Probe>
  static void ForEachProbed(RecordReader& reader, const GroupTable& table, LengthOf lengthOf,
                            Fill&& fill, Before&& before, Probe&& probe) {
    std::array<Item, LineKeys::kBatch> batch;
    size_t filled = 0;
    auto flush = [&] {
      if (filled > 0) before(std::span<const Item>(batch.data(), filled));
      for (size_t i = 0; i < filled; ++i) probe(batch[i]);
      filled = 0;
    };
    ForEachRecord(
        reader, lengthOf,
        [&](uint64_t a, uint64_t b, std::string_view bytes) {
          table.Prefetch(fill(batch[filled], a, b, bytes, filled));
          if (++filled == batch.size()) flush();
        },
        flush);
  }

  // Calls each(item) for every line of a piece in order, its key looked up
  // in table; before(batch) sees each batch first.
  template <class Before, class Each>
  static void ForEachGrouped(RecordReader& reader, const GroupTable& table, LineKeys& keys,
                             Before&& before, Each&& each) {
    uint64_t pos = 0;
    // A line's record: how many lines on from the one before, its length and
    // the encoding it is folded in, its bytes.
    ForEachProbed<Pending>(
        reader, table, [](uint64_t sized) { return sized >> 2; },
        [&](Pending& p, uint64_t on, uint64_t sized, std::string_view text, size_t slot) {
          pos += on;
          p.line = {pos, text, static_cast<FoldEncoding>(sized & 3)};
          p.key = keys.Key(text, p.line.fold, slot);
          p.hash = HashKey(p.key.data(), p.key.size());
          return p.hash;
        },
        before, each);
  }

  // A number as RecordWriter::PutNumber wrote it, from text at `at`: the
  // bytes it takes, 0 when text ends before it does.
  static size_t ReadNumber(std::string_view text, size_t at, uint64_t& n) {
    n = 0;
    for (size_t i = 0; i < 10; ++i) {
      if (at + i >= text.size()) return 0;
      const auto byte = static_cast<unsigned char>(text[at + i]);
      n |= static_cast<uint64_t>(byte & 0x7F) << (7 * i);
      if (byte < 0x80) return i + 1;
    }
    throw ScratchFailure("scratch space holds a number too long");
  }

  // The pieces grouped by the workers, each taking the next piece not yet
  // taken, and what they found added up. The runs are merged in the order
  // of their pieces, whichever worker wrote them, as when one worker writes
  // them all.
  void GroupAll(std::vector<Piece>& pieces) {
    std::vector<PieceRuns> runs(pieces.size());
    std::vector<std::unique_ptr<Worker>> workers;
    for (unsigned w = 0; w < workers_; ++w) {
      workers.push_back(std::make_unique<Worker>(choices_.matching, listCounts_.size()));
    }
    const ProgressMeter& meter = job_.options.meter;
    if (meter) meter({DedupProgress::Phase::Sorting, 0, pieces.size()});
    next_ = done_ = 0;
    failed_ = false;
    ParallelFor(workers.size(), [&](size_t w) { GroupShare(*workers[w], pieces, runs); });
    for (const auto& w : workers) {
      distinct_ += w->distinct;
      written_ += w->lines;
      if (w->largestCopies > largestCopies_ ||
          (w->largestCopies == largestCopies_ && w->largestAt < largestAt_)) {
        largestCopies_ = w->largestCopies;
        largestAt_ = w->largestAt;
        largestLine_ = std::move(w->largestLine);
      }
      for (size_t l = 0; l < listCounts_.size(); ++l) listCounts_[l] += w->listCounts[l];
    }
    for (PieceRuns& piece : runs) {
      for (auto& run : piece.written) writtenRuns_.push_back(std::move(run));
      for (auto& run : piece.removed) removedRuns_.push_back(std::move(run));
    }
  }

  // One worker's part: the next piece not yet taken, until none is left or
  // another worker failed.
  CHENGLAN_ALIGNS_STACK void GroupShare(Worker& worker, std::vector<Piece>& pieces,
                                        std::vector<PieceRuns>& runs) {
    try {
      for (;;) {
        size_t p = 0;
        {
          const std::lock_guard<std::mutex> held(lock_);
          if (failed_ || next_ == pieces.size()) return;
          p = next_++;
        }
        worker.runs = &runs[p];
        GroupPieces(worker, std::move(pieces[p]));
        pieces[p] = {};
        const std::lock_guard<std::mutex> held(lock_);
        if (job_.options.meter) {
          job_.options.meter({DedupProgress::Phase::Sorting, ++done_, pieces.size()});
        }
      }
    } catch (...) {
      const std::lock_guard<std::mutex> held(lock_);
      failed_ = true;
      throw;
    }
  }

  // A piece grouped, and the sub-pieces of the keys it had no room for, in turn.
  void GroupPieces(Worker& worker, Piece piece) {
    for (Piece& sub : GroupPiece(worker, std::move(piece))) {
      if (!sub.lines.empty()) {
        GroupPieces(worker, std::move(sub));
        continue;
      }
      // No line there: no group for its keys to hold.
      for (const Extent& e : sub.others) pieces_->Release(e.offset, e.size);
    }
  }

  // The worker's memory ready for a piece: what its last piece left, emptied,
  // unless that is so much that it would leave the piece too little room.
  void Begin(Worker& w) {
    const uint64_t kept = w.table ? w.Holds() : 0;
    if (!w.table || kept > share_ / 4 * 3) {
      Release(w);
      w.table = std::make_unique<GroupTable>(nullptr, true);
      return;
    }
    w.table->Clear();
    w.firstAt.clear();
    w.gbkGroup.clear();
    w.written.clear();
    w.copies.clear();
  }

  // The worker's memory given back.
  static void Release(Worker& w) {
    w.table.reset();
    std::vector<uint64_t>().swap(w.firstAt);
    std::vector<bool>().swap(w.gbkGroup);
    std::vector<Written>().swap(w.written);
    std::string().swap(w.copies);
  }

  // What the grouping of one piece holds from its first reading to its run.
  struct PieceGrouping {
    PieceGrouping(Worker& worker, Piece dealt, const DedupChoices& choices, LineEnd sortEnd,
                  ScratchSpace& runs, size_t block)
        : w(worker),
          piece(std::move(dealt)),
          table(*worker.table),
          keepLast(choices.order == OutputOrder::Last),
          oneReading(!keepLast),
          byText(choices.order == OutputOrder::Sorted || choices.order == OutputOrder::Count),
          end(LineEndBytes(sortEnd)),
          beside(byText ? kNumberBytes + 1 + end.size() : 0),
          removed(runs, block) {}
    Worker& w;
    Piece piece;
    GroupTable& table;  // the worker's
    bool keepLast;
    // With the first copies written, one reading does: a later copy is
    // removed when it is read, a first copy kept aside until the filter and
    // the other lists have said whether its group is written.
    bool oneReading;
    bool byText;
    // The written lines' bytes lie one after the other in w.copies; when
    // they are sorted by their bytes, each followed by a NUL, its number and
    // a line end (beside bytes in all), so that the engine sorts them where
    // they stand.
    std::string_view end;
    size_t beside;
    RemovedRun removed;
    // Under last, the bytes of the groups' last copies so far: the second
    // reading's written copies.
    uint64_t lastBytes = 0;
    uint64_t most = 0;               // the most memory the grouping held
    uint64_t readBytes = 0;          // of the lines the first reading met
    std::optional<Dealing> dealing;  // once the table takes no new key
    // The largest group, and whether it is larger than the worker's so far.
    uint32_t largest = 0;
    bool newLargest = false;
  };

  // The groups of one piece: a first reading counts them, a second sends
  // each line to the written run or the removed one. When its groups would
  // pass their share of the budget, the table takes no new key: the lines of
  // new keys, and the other lists' keys the table lacks, are dealt again into
  // sub-pieces, which it answers, to be grouped in turn.
  std::vector<Piece> GroupPiece(Worker& w, Piece piece) {
    Begin(w);
    PieceGrouping s(w, std::move(piece), choices_, sortEnd_, *runs_, block_);
    CountCopies(s);
    s.most = std::max(s.most, w.Holds());
    FindLargest(s);
    const auto& groups = s.table.Groups();
    w.distinct += groups.size();
    const std::vector<bool> held = HeldByLists(s.piece.others, s.table, w.gbkGroup, w.listCounts,
                                               s.dealing ? &*s.dealing : nullptr);
    std::vector<Piece> sub;
    if (s.dealing) {
      sub = s.dealing->Pieces(s.piece.depth + 1);
      s.dealing.reset();  // its blocks go back before the sort
    }
    if (s.newLargest) {
      w.largestCopies = groups[s.largest].copies;
      w.largestAt = w.firstAt[s.largest];
    }
    if (s.oneReading) {
      SetAsideKeptOut(s, held);
    } else {
      SendSecondReading(s, held);
    }
    if (keepRemoved_) w.runs->removed.push_back(s.removed.End());
    if (job_.options.pieceGrouped) {
      const std::lock_guard<std::mutex> told(lock_);
      job_.options.pieceGrouped(s.piece.depth, groups.size(), s.most);
    }
    if (s.byText) {
      // The groups are known: their table gives its memory to the sort.
      w.table.reset();
      std::vector<uint64_t>().swap(w.firstAt);
      std::vector<bool>().swap(w.gbkGroup);
    }
    WriteRun(s);
    // The sort's memory, and the written lines', go back before the next
    // piece, which begins with fresh memory; other orders keep theirs.
    if (s.byText) Release(w);
    return sub;
  }

  // A first copy of group g laid in the worker's copies as a written line.
  static void Keep(PieceGrouping& s, const PieceLine& line, uint64_t copiesOf, uint32_t g) {
    std::vector<Written>& written = s.w.written;
    std::string& copies = s.w.copies;
    written.push_back({line.pos, copiesOf, copies.size(), line.text.size(), g, true});
    copies += line.text;
    if (s.byText) {
      char number[kNumberBytes + 1] = {'\0'};
      PutIndex(written.size() - 1, number + 1);
      copies.append(number, sizeof(number));
      copies += s.end;
    }
  }

  void Remove(PieceGrouping& s, const PieceLine& line) const {
    if (keepRemoved_) s.removed.Put(line.pos, line.text);
  }

  // The first reading: each line's group found, or made while the table
  // takes new keys, else the line dealt to a sub-piece.
  void CountCopies(PieceGrouping& s) {
    RecordReader reader(*pieces_, s.piece.lines, block_, s.oneReading);
    ForEachGrouped(
        reader, s.table, s.w.keys, [&](std::span<const Pending> batch) { WatchShare(s, batch); },
        [&](const Pending& p) { CountCopy(s, p); });
  }

  void CountCopy(PieceGrouping& s, const Pending& p) const {
    GroupTable& table = s.table;
    uint32_t g = GroupTable::kNone;
    if (!s.dealing) {
      g = table.Find(p.key, p.hash, p.line.pos, 0);
    } else if ((g = table.Lookup(p.key, p.hash)) == GroupTable::kNone) {
      return s.dealing->Line(p.line, p.key);
    }
    const PieceLine& line = p.line;
    GroupTable::Group& group = table.Groups()[g];
    std::vector<bool>& gbkGroup = s.w.gbkGroup;
    const bool gbkLine = OnGbkSide(line.fold);
    if (s.keepLast) {
      group.at = line.pos;
      // The group's length: that of its last copy so far.
      s.lastBytes = s.lastBytes - group.length + line.text.size();
      group.length = line.text.size();
    }
    if (s.keepLast && group.copies > 0) gbkGroup[g] = gbkLine;
    if (group.copies++ == 0) {
      s.w.firstAt.push_back(line.pos);
      gbkGroup.push_back(gbkLine);
      if (s.oneReading) Keep(s, line, 0, g);
    } else if (s.oneReading) {
      Remove(s, line);
    }
  }

  // The most the grouping would hold with more groups whose keys and lines
  // have these bytes: under last, the second reading's written copies (one
  // to a group, of s.lastBytes in all) too.
  static uint64_t Holding(const PieceGrouping& s, uint64_t more, uint64_t keyBytes,
                          uint64_t textBytes) {
    const Worker& w = s.w;
    const uint64_t count = s.table.Count() + more;
    uint64_t bytes = s.table.BytesAfter(more, keyBytes) +
                     GrownBytes(w.firstAt.capacity(), count) * sizeof(uint64_t) +
                     GrownBytes(w.gbkGroup.capacity(), count) / 8;
    if (s.oneReading) {
      return bytes + GrownBytes(w.written.capacity(), count) * sizeof(Written) +
             GrownBytes(w.copies.capacity(), w.copies.size() + textBytes + more * s.beside);
    }
    return bytes + GrownBytes(w.written.capacity(), count) * sizeof(Written) +
           GrownBytes(w.copies.capacity(), s.lastBytes + textBytes + count * s.beside);
  }

  // Whether the table takes new keys: once a batch would take its groups
  // past the share, the table keeps those it has, with at least one, and
  // the lines of new keys are dealt to sub-pieces.
  void WatchShare(PieceGrouping& s, std::span<const Pending> batch) {
    s.most = std::max(s.most, s.w.Holds());
    uint64_t keyBytes = 0, textBytes = 0;
    for (const Pending& p : batch) {
      keyBytes += p.key.size();
      textBytes += p.line.text.size();
    }
    s.readBytes += textBytes + 2 * batch.size();
    if (s.dealing || s.piece.depth >= kDeepest || s.table.Count() == 0 ||
        Holding(s, batch.size(), keyBytes, textBytes) <= share_) {
      return;
    }
    // Near the share: only the batch's new keys make groups.
    size_t fresh = 0;
    keyBytes = 0;
    if (s.oneReading) textBytes = 0;
    for (size_t i = 0; i < batch.size(); ++i) {
      const Pending& p = batch[i];
      if (s.table.Lookup(p.key, p.hash) != GroupTable::kNone) continue;
      bool again = false;
      for (size_t j = 0; j < i && !again; ++j) again = batch[j].key == p.key;
      if (again) continue;
      ++fresh;
      keyBytes += p.key.size();
      if (s.oneReading) textBytes += p.line.text.size();
    }
    const uint64_t bytes = Holding(s, fresh, keyBytes, textBytes);
    if (fresh == 0 || bytes <= share_) return;
    BeginDealing(s, bytes);
  }

  // The sub-pieces the rest of the piece's new keys go to, for groups that
  // would hold these bytes: of about half the share each, if the rest of the
  // piece brings new keys as its beginning did.
  void BeginDealing(PieceGrouping& s, uint64_t bytes) const {
    const uint64_t total = s.piece.bytes, readBytes = s.readBytes;
    const double rest = total > readBytes ? static_cast<double>(total - readBytes) : 0;
    const double wanted = 2.0 * static_cast<double>(bytes) / static_cast<double>(share_) * rest /
                          static_cast<double>(readBytes);
    const size_t count =
        wanted >= kMostPieces ? kMostPieces : std::max<size_t>(2, static_cast<size_t>(wanted) + 1);
    const size_t block = static_cast<size_t>(
        std::clamp<uint64_t>(budget_ / 4 / workers_ / (count + 1), 64, kLargestBlock));
    s.dealing.emplace(*pieces_, count, block, Seed(s.piece.depth + 1));
  }

  // The largest group of the piece: the first to come of those with the most
  // copies; and whether it passes the worker's largest so far.
  static void FindLargest(PieceGrouping& s) {
    const auto& groups = s.table.Groups();
    const std::vector<uint64_t>& firstAt = s.w.firstAt;
    uint32_t largest = 0;
    for (uint32_t g = 1; g < groups.size(); ++g) {
      if (groups[g].copies > groups[largest].copies ||
          (groups[g].copies == groups[largest].copies && firstAt[g] < firstAt[largest])) {
        largest = g;
      }
    }
    s.largest = largest;
    s.newLargest =
        !groups.empty() &&
        (groups[largest].copies > s.w.largestCopies ||
         (groups[largest].copies == s.w.largestCopies && firstAt[largest] < s.w.largestAt));
  }

  // With one reading: the written lines told their groups' copies, and those
  // of the groups the filter or the other lists keep out (not held) marked
  // so and sent to a removed run of their own.
  void SetAsideKeptOut(PieceGrouping& s, const std::vector<bool>& held) const {
    Worker& w = s.w;
    const auto& groups = s.table.Groups();
    for (Written& line : w.written) line.copies = groups[line.group].copies;
    // One written line to a group, in the order the groups came.
    if (s.newLargest) w.largestLine = w.TextOf(w.written[s.largest]);
    if (choices_.filter == GroupFilter::All && held.empty()) return;
    // The first copies of the groups kept out: a removed run of their own.
    RemovedRun out(*runs_, block_);
    for (Written& line : w.written) {
      line.kept = Passes(choices_.filter, line.copies) && (held.empty() || held[line.group]);
      if (line.kept || !keepRemoved_) continue;
      out.Put(line.pos, w.TextOf(line));
    }
    if (keepRemoved_) w.runs->removed.push_back(out.End());
  }

  // Under last, a second reading: each group's written copy (its last)
  // laid aside if its group is written, every other line removed.
  void SendSecondReading(PieceGrouping& s, const std::vector<bool>& held) {
    Worker& w = s.w;
    const GroupTable& table = s.table;
    const auto& groups = table.Groups();
    RecordReader reader(*pieces_, s.piece.lines, block_, true);
    ForEachGrouped(
        reader, table, w.keys, [](std::span<const Pending>) {},
        [&](const Pending& p) {
          // A line of a key the table has no room for went to a sub-piece.
          const uint32_t g = table.Lookup(p.key, p.hash);
          if (g == GroupTable::kNone) return;
          const PieceLine& line = p.line;
          const GroupTable::Group& group = groups[g];
          if (s.newLargest && g == s.largest && line.pos == w.firstAt[g]) {
            w.largestLine = line.text;
          }
          if (group.at == line.pos && Passes(choices_.filter, group.copies) &&
              (held.empty() || held[g])) {
            Keep(s, line, group.copies, g);
          } else {
            Remove(s, line);
          }
        });
    s.most = std::max(s.most, w.Holds());
  }

  // The piece's kept written lines to a run of their own, in the output's order.
  void WriteRun(PieceGrouping& s) {
    Worker& w = s.w;
    RecordWriter run(*runs_, block_);
    // A line's place as how many lines on from the run's one before: runs of
    // first and last are in the input's order. Those sorted by bytes tell the
    // place itself, for written lines of the same bytes only, which only
    // inputs folded apart have; else none.
    uint64_t runLast = 0;
    auto put = [&](const Written& line) {
      if (!line.kept) return;
      run.PutNumber(s.byText ? (placesInRuns_ ? line.pos : 0) : line.pos - runLast);
      runLast = line.pos;
      run.PutNumber(line.copies);
      run.PutText(w.TextOf(line));
      ++w.lines;
    };
    if (s.byText) {
      // Both readings meet the lines in the input's order: for first and
      // last, the written ones are in the order of their places already.
      for (const uint32_t i :
           ByText(w.copies, w.written.size(), [&](uint32_t i) { return w.written[i].copies; })) {
        put(w.written[i]);
      }
    } else {
      for (const Written& line : w.written) put(line);
    }
    run.Flush();
    w.runs->written.push_back(run.Extents());
  }

  // The written lines of a piece laid in copies as GroupPiece lays them, in
  // descending byte order, or for counts most copies first (ties so): their
  // numbers.
  template <class CopiesOf>
  std::vector<uint32_t> ByText(std::string& copies, size_t count, CopiesOf copiesOf) {
    std::vector<uint32_t> sorted;
    if (count == 0) return sorted;  // the engine would see one empty line
    sorted.reserve(count);
    const size_t size = copies.size();
    if (size > SIZE_MAX - kContentPadding) throw std::bad_alloc();
    copies.append(kContentPadding, '\0');
    WithOffsetFor(size, [&](auto offset) {
      const SortedLines<decltype(offset)> lines(copies.data(), size, engine_, sortEnd_);
      // Lines of the same bytes (only inputs folded apart have them) in the
      // order of their numbers, that of their places.
      AppendNumbersInOrder(lines, IndexAt, placesInRuns_, sorted);
    });
    if (sorted.size() != count) throw ScratchFailure("a piece's written lines sorted short");
    if (choices_.order == OutputOrder::Count) {
      std::stable_sort(sorted.begin(), sorted.end(),
                       [&](uint32_t a, uint32_t b) { return copiesOf(a) > copiesOf(b); });
    }
    return sorted;
  }

  // A written line's number in kNumberBytes bytes of seven bits each, their
  // high bits set: never a NUL nor a line end.
  static constexpr size_t kNumberBytes = 5;
  static void PutIndex(uint64_t i, char* at) {
    for (size_t k = 0; k < kNumberBytes; ++k) {
      at[k] = static_cast<char>(0x80 | (i >> (7 * k) & 0x7F));
    }
  }
  static uint32_t IndexAt(const char* at) {
    uint64_t i = 0;
    for (size_t k = 0; k < kNumberBytes; ++k) {
      i |= uint64_t{static_cast<unsigned char>(at[k]) & 0x7Fu} << (7 * k);
    }
    return static_cast<uint32_t>(i);
  }

  // Which of a piece's groups its other lists' keys let through; none when
  // the run has no other lists. A key told for one side holds only a group of
  // that side; a key the table lacks goes to dealing, when its lines' keys
  // went there too.
  std::vector<bool> HeldByLists(const std::vector<Extent>& others, const GroupTable& table,
                                const std::vector<bool>& gbkGroup, std::vector<uint64_t>& counts,
                                Dealing* dealing) {
    if (listCounts_.empty()) return {};
    ListHolds holds(choices_.lists, table.Count());
    RecordReader reader(*pieces_, others, block_, true);
    struct ListKey {
      uint64_t told;  // the list's number, then whether the key is of the GBK side
      std::string_view key;
      uint64_t hash;
    };
    // A key's record: its list and side, its length, its bytes.
    ForEachProbed<ListKey>(
        reader, table, [](uint64_t length) { return length; },
        [](ListKey& p, uint64_t told, uint64_t, std::string_view key, size_t) {
          p = {told, key, HashKey(key.data(), key.size())};
          return p.hash;
        },
        [](std::span<const ListKey>) {},
        [&](const ListKey& p) {
          const uint32_t g = table.Lookup(p.key, p.hash);
          if (g == GroupTable::kNone && dealing) dealing->Key(p.told, p.key);
          if (g != GroupTable::kNone && gbkGroup[g] == ((p.told & 1) != 0)) {
            holds.Hold(static_cast<uint32_t>(p.told >> 1), g);
          }
        });
    for (size_t l = 0; l < counts.size(); ++l) counts[l] += holds.Counts()[l];
    return holds.Held();
  }

  // The runs' lines in the output's order (written) or the input's, to out.
  template <class Out>
  void Merge(const std::vector<std::vector<Extent>>& runs, bool written, Out&& out) {
    const size_t buffer = static_cast<size_t>(
        std::clamp<uint64_t>(budget_ / 4 / std::max<size_t>(runs.size(), 1), 64, kLargestBlock));
    std::vector<std::unique_ptr<RecordReader>> readers;
    std::vector<RunLine> heads(runs.size());
    const OutputOrder order = written ? choices_.order : OutputOrder::First;
    const bool byText = order == OutputOrder::Sorted || order == OutputOrder::Count;
    auto load = [&](size_t r) {
      // Each line tells how many lines on from the one before it is, or in
      // runs by bytes its place.
      RunLine& line = heads[r];
      uint64_t on = 0;
      if (!readers[r]->GetNumber(on)) return false;
      line.pos = byText ? on : line.pos + on;
      if (written && !readers[r]->GetNumber(line.copies)) {
        throw ScratchFailure("scratch space holds a record cut short");
      }
      readers[r]->GetText(line.text);
      return true;
    };
    std::vector<size_t> heap;
    for (size_t r = 0; r < runs.size(); ++r) {
      // Not given back: by now the runs take the pieces' place on disk, and
      // giving back what was just written would wait for it to reach the disk.
      readers.push_back(std::make_unique<RecordReader>(*runs_, runs[r], buffer, false));
      if (load(r)) heap.push_back(r);
    }
    if (order == OutputOrder::First || order == OutputOrder::Last) {
      MergeHeap(heap, load, out, heads,
                [&](size_t a, size_t b) { return heads[a].pos > heads[b].pos; });
    } else {
      MergeHeap(heap, load, out, heads, [&](size_t a, size_t b) {
        const RunLine& x = heads[a];
        const RunLine& y = heads[b];
        return WrittenAfter(order, x.pos, x.copies, x.text, y.pos, y.copies, y.text);
      });
    }
  }

  // Writes the heads of the runs in heap in order, after(a, b) telling whether
  // run a's head goes after run b's: the run on top loads its next line and
  // sinks to its place, one walk down the heap for each line.
  template <class Load, class Out, class After>
  static void MergeHeap(std::vector<size_t>& heap, Load& load, Out& out,
                        const std::vector<RunLine>& heads, After after) {
    auto sink = [&](size_t i) {
      const size_t n = heap.size();
      for (;;) {
        size_t c = 2 * i + 1;
        if (c >= n) return;
        if (c + 1 < n && after(heap[c], heap[c + 1])) ++c;
        if (!after(heap[i], heap[c])) return;
        std::swap(heap[i], heap[c]);
        i = c;
      }
    };
    for (size_t i = heap.size() / 2; i-- > 0;) sink(i);
    while (!heap.empty()) {
      const size_t r = heap.front();
      out(heads[r]);
      if (!load(r)) {
        heap.front() = heap.back();
        heap.pop_back();
      }
      if (!heap.empty()) sink(0);
    }
  }

  void FillStats() {
    DedupStats& stats = outcome_.stats;
    stats.read = lines_;
    stats.distinct = distinct_;
    stats.written = written_;
    stats.removed = lines_ - written_;
    stats.emptyDropped = emptyDropped_;
    stats.largestGroup = largestCopies_;
    stats.largestLine = largestLine_;
    stats.lists = listCounts_;
  }

  uint64_t budget_;
  // Runs by bytes tell each line's place: the inputs hold lines folded in
  // more than one encoding, whose copies of the same bytes may be two groups.
  bool placesInRuns_ = false;
  unsigned workers_;  // pieces grouped at once
  // What a piece's groups may hold: a piece that would hold more is dealt again.
  uint64_t share_;
  const Job& job_;
  const DedupChoices& choices_;
  DedupOutcome& outcome_;
  LineKeys keys_;
  // The removed lines go to runs of their own only when a file asks for them.
  bool keepRemoved_;
  EngineTuning engine_;  // that of the sorts of the pieces' written lines
  // How the written lines of a piece are ended while the engine sorts them: a
  // line may hold a lone LF where lines are cut at CR LF, none otherwise.
  LineEnd sortEnd_ = LineEnd::Lf;
  std::unique_ptr<ScratchSpace> pieces_, runs_;
  size_t block_ = 64;
  uint64_t lines_ = 0, emptyDropped_ = 0, distinct_ = 0, written_ = 0;
  uint64_t largestCopies_ = 0, largestAt_ = 0;
  std::string largestLine_;
  std::vector<uint64_t> listCounts_;  // per other list, as the stats tell them
  std::vector<std::vector<Extent>> writtenRuns_, removedRuns_;
  // Every call to the scratch files holds scratchLock_; lock_ the workers'
  // next piece, their count of pieces done, and what they tell.
  std::mutex scratchLock_;
  mutable std::mutex lock_;
  size_t next_ = 0, done_ = 0;
  bool failed_ = false;
};

}  // namespace

void GroupPastMemory(const PastMemorySource& source, uint64_t budget, const Job& job,
                     DedupOutcome& outcome) {
  try {
    PastMemory(budget, job, outcome).GroupAndWrite(source);
  } catch (const ScratchFailure& failure) {
    outcome.error = failure.what();
    WriteFailed(job, outcome);
  }
}

}  // namespace chenglan
