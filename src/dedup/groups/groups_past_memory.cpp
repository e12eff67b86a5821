#include "groups/groups_past_memory.h"

#include <algorithm>
#include <memory>
#include <queue>

#include "groups/group_order.h"
#include "groups/group_scratch.h"
#include "groups/group_table.h"
#include "groups/grouping.h"
#include "groups/line_hash.h"
#include "groups/other_lists.h"
#include "output_stage.h"
#include "system/path_parts.h"

namespace chenglan {
namespace {

constexpr size_t kMostPieces = 256;
constexpr size_t kPiecesWhenUnknown = 64;
constexpr uint64_t kLargestBlock = uint64_t{1} << 20;
// Pieces are dealt by a hash of their own, not the table's: the keys of one
// piece then spread over its table as evenly as the keys of all.
constexpr uint64_t kPieceSeed = 0x9E3779B97F4A7C15ull;

// A record keeps the encoding a line is folded in in two bits.
static_assert(static_cast<int>(FoldEncoding::Bytes) < 4);

// A line of a run: its place in the input, its group's copies, its bytes.
struct RunLine {
  uint64_t pos = 0;
  uint64_t copies = 0;
  std::string text;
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
  return aText < bText;  // descending bytes (char_traits compares them unsigned)
}

class PastMemory {
 public:
  PastMemory(uint64_t budget, const Job& job, DedupOutcome& outcome)
      : budget_(std::max<uint64_t>(budget, 1)),
        job_(job),
        choices_(job.options.choices),
        outcome_(outcome),
        keys_(choices_.matching) {}

  void Go(const PastMemorySource& source) {
    const std::string folder = job_.options.tempFolder.empty()
                                   ? SplitPath(outcome_.outputPath).folder
                                   : job_.options.tempFolder;
    auto pieces = job_.files.CreateScratch(folder, outcome_.error);
    if (!pieces) return WriteFailed(job_, outcome_);
    auto runs = job_.files.CreateScratch(folder, outcome_.error);
    if (!runs) return WriteFailed(job_, outcome_);
    pieces_ = std::make_unique<ScratchSpace>(std::move(pieces));
    runs_ = std::make_unique<ScratchSpace>(std::move(runs));

    // Each piece about an eighth of the budget: grouped, a piece of lines
    // that never repeat takes about four times its bytes (its keys, its
    // written copies, their table and their order), and that still fits.
    const uint64_t wanted =
        source.bytes == 0 ? kPiecesWhenUnknown : (source.bytes * 8 + budget_ - 1) / budget_;
    const size_t count = static_cast<size_t>(std::clamp<uint64_t>(wanted, 2, kMostPieces));
    // The other lists' keys go to pieces of their own, beside the inputs'.
    const size_t writing = source.others ? 2 * count : count;
    block_ =
        static_cast<size_t>(std::clamp<uint64_t>(budget_ / 4 / (writing + 1), 64, kLargestBlock));
    std::vector<RecordWriter> writers(count, RecordWriter(*pieces_, block_));
    RecordWriter dropped(*runs_, block_);
    std::vector<uint64_t> last(count, 0);
    uint64_t droppedLast = 0;
    FoundInputs found;
    InputSides sides;
    const bool read = source.read(
        [&](std::string_view text, FoldEncoding fold) {
          const uint64_t pos = lines_++;
          (OnGbkSide(fold) ? sides.gbk : sides.other) = true;
          const std::string_view key = keys_.Key(text, fold, 0);
          if (keys_.SkipEmpty() && key.empty()) {
            ++emptyDropped_;
            dropped.PutNumber(pos - droppedLast);
            droppedLast = pos;
            dropped.PutText(text);
            return;
          }
          // A record: how many lines on from the piece's last, its length and
          // the encoding it is folded in, its bytes.
          const uint64_t hash = HashKey(key.data(), key.size(), kPieceSeed);
          const auto p = static_cast<size_t>((hash >> 32) * count >> 32);
          writers[p].PutNumber(pos - last[p]);
          last[p] = pos;
          writers[p].PutNumber(uint64_t{text.size()} << 2 | static_cast<uint8_t>(fold));
          writers[p].Put(text.data(), text.size());
        },
        found);
    if (!read) return;
    found.sides = sides;
    found.sides.inForm = IsUtf16(found.encoding);
    for (RecordWriter& w : writers) w.Flush();
    std::vector<std::vector<Extent>> others(count);
    if (source.others) {
      std::vector<RecordWriter> listWriters(count, RecordWriter(*pieces_, block_));
      const bool keys = source.others(found, [&](uint32_t list, bool gbk, std::string_view key) {
        const uint64_t hash = HashKey(key.data(), key.size(), kPieceSeed);
        const auto p = static_cast<size_t>((hash >> 32) * count >> 32);
        listWriters[p].PutNumber(uint64_t{list} << 1 | gbk);
        listWriters[p].PutText(key);
      });
      if (!keys) return;
      for (size_t p = 0; p < count; ++p) {
        listWriters[p].Flush();
        others[p] = listWriters[p].Extents();
      }
      listCounts_.assign(choices_.lists.size(), 0);
    }
    dropped.Flush();
    removedRuns_.push_back(dropped.Extents());

    const ProgressMeter& meter = job_.options.meter;
    if (meter) meter({DedupProgress::Phase::Sorting, 0, count});
    for (size_t p = 0; p < count; ++p) {
      GroupPiece(writers[p].Extents(), others[p]);
      writers[p] = RecordWriter(*pieces_, 1);
      if (meter) meter({DedupProgress::Phase::Sorting, p + 1, count});
    }
    FillStats();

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

 private:
  // The groups of one piece: a first reading counts them, a second sends
  // each line to the written run or the removed one.
  void GroupPiece(const std::vector<Extent>& extents, const std::vector<Extent>& others) {
    GroupTable table(nullptr, true);
    std::vector<uint64_t> firstAt;
    const bool keepLast = choices_.order == OutputOrder::Last;
    // Each group's side, that of its written copy, for the other lists.
    std::vector<bool> gbkGroup;
    bool gbkLine = false;
    uint64_t pos = 0;
    std::string text;
    auto next = [&](RecordReader& reader, std::string_view& key) {
      uint64_t on = 0, sized = 0;
      if (!reader.GetNumber(on)) return false;
      if (!reader.GetNumber(sized)) throw ScratchFailure("scratch space holds a record cut short");
      pos += on;
      text.resize(static_cast<size_t>(sized >> 2));
      if (!text.empty() && !reader.Get(text.data(), text.size())) {
        throw ScratchFailure("scratch space holds a record cut short");
      }
      const auto fold = static_cast<FoldEncoding>(sized & 3);
      gbkLine = OnGbkSide(fold);
      key = keys_.Key(text, fold, 0);
      return true;
    };
    // With every group written, and its first copy, a line's fate is known
    // when it is read: one reading does.
    // Not so where other lists decide, after the groups are known.
    const bool oneReading = choices_.filter == GroupFilter::All && !keepLast && listCounts_.empty();
    struct Written {
      uint64_t pos, copies;
      size_t at, length;
      uint32_t group;
    };
    std::vector<Written> written;
    std::string copies;  // the written lines' bytes, one after the other
    RecordWriter removed(*runs_, block_);
    uint64_t removedLast = 0;
    auto remove = [&] {
      removed.PutNumber(pos - removedLast);
      removedLast = pos;
      removed.PutText(text);
    };
    std::string_view key;
    {
      pos = 0;
      RecordReader reader(*pieces_, extents, block_, oneReading);
      while (next(reader, key)) {
        const uint32_t g = table.Find(key, HashKey(key.data(), key.size()), pos, 0);
        GroupTable::Group& group = table.Groups()[g];
        if (keepLast) group.at = pos;
        if (keepLast && group.copies > 0) gbkGroup[g] = gbkLine;
        if (group.copies++ == 0) {
          firstAt.push_back(pos);
          gbkGroup.push_back(gbkLine);
          if (oneReading) {
            written.push_back({pos, 0, copies.size(), text.size(), g});
            copies += text;
          }
        } else if (oneReading) {
          remove();
        }
      }
    }
    // The largest group of the piece: the first to come of those with the most copies.
    const auto& groups = table.Groups();
    uint32_t largest = 0;
    for (uint32_t g = 1; g < groups.size(); ++g) {
      if (groups[g].copies > groups[largest].copies ||
          (groups[g].copies == groups[largest].copies && firstAt[g] < firstAt[largest])) {
        largest = g;
      }
    }
    const bool newLargest =
        !groups.empty() &&
        (groups[largest].copies > largestCopies_ ||
         (groups[largest].copies == largestCopies_ && firstAt[largest] < largestAt_));
    distinct_ += groups.size();
    const std::vector<bool> held = HeldByLists(others, table, gbkGroup);
    if (newLargest) {
      largestCopies_ = groups[largest].copies;
      largestAt_ = firstAt[largest];
    }
    if (oneReading) {
      for (Written& w : written) w.copies = groups[w.group].copies;
      // One written line to a group, in the order the groups came.
      if (newLargest) largestLine_ = copies.substr(written[largest].at, written[largest].length);
    } else {
      pos = 0;
      RecordReader reader(*pieces_, extents, block_, true);
      while (next(reader, key)) {
        const uint32_t g = table.Find(key, HashKey(key.data(), key.size()), pos, 0);
        const GroupTable::Group& group = table.Groups()[g];
        if (newLargest && g == largest && pos == firstAt[g]) largestLine_ = text;
        if (group.at == pos && Passes(choices_.filter, group.copies) && (held.empty() || held[g])) {
          written.push_back({pos, group.copies, copies.size(), text.size(), g});
          copies += text;
        } else {
          remove();
        }
      }
    }
    removed.Flush();
    removedRuns_.push_back(removed.Extents());
    auto textOf = [&copies](const Written& w) {
      return std::string_view(copies).substr(w.at, w.length);
    };
    const OutputOrder order = choices_.order;
    std::sort(written.begin(), written.end(), [&](const Written& a, const Written& b) {
      return WrittenAfter(order, b.pos, b.copies, textOf(b), a.pos, a.copies, textOf(a));
    });
    RecordWriter run(*runs_, block_);
    for (const Written& w : written) {
      run.PutNumber(w.pos);
      run.PutNumber(w.copies);
      run.PutText(textOf(w));
    }
    run.Flush();
    writtenRuns_.push_back(run.Extents());
    written_ += written.size();
  }

  // Which of a piece's groups its other lists' keys let through; none when
  // the run has no other lists.
  // A key told for one side holds only a group of that side.
  std::vector<bool> HeldByLists(const std::vector<Extent>& others, const GroupTable& table,
                                const std::vector<bool>& gbkGroup) {
    if (listCounts_.empty()) return {};
    ListHolds holds(choices_.lists, table.Count());
    RecordReader reader(*pieces_, others, block_, true);
    uint64_t told = 0;
    std::string key;
    while (reader.GetNumber(told)) {
      reader.GetText(key);
      const uint32_t g = table.Lookup(key, HashKey(key.data(), key.size()));
      if (g != GroupTable::kNone && gbkGroup[g] == ((told & 1) != 0)) {
        holds.Hold(static_cast<uint32_t>(told >> 1), g);
      }
    }
    for (size_t l = 0; l < listCounts_.size(); ++l) listCounts_[l] += holds.Counts()[l];
    return holds.Held();
  }

  // The runs' lines in the output's order (written) or the input's, to out.
  template <class Out>
  void Merge(const std::vector<std::vector<Extent>>& runs, bool written, Out&& out) {
    const size_t buffer = static_cast<size_t>(
        std::clamp<uint64_t>(budget_ / 4 / std::max<size_t>(runs.size(), 1), 64, kLargestBlock));
    std::vector<std::unique_ptr<RecordReader>> readers;
    std::vector<RunLine> heads(runs.size());
    auto load = [&](size_t r) {
      // Written runs tell each line's place; removed runs how many lines on
      // from the one before.
      RunLine& line = heads[r];
      uint64_t pos = 0;
      if (!readers[r]->GetNumber(pos)) return false;
      line.pos = written ? pos : line.pos + pos;
      if (written && !readers[r]->GetNumber(line.copies)) {
        throw ScratchFailure("scratch space holds a record cut short");
      }
      readers[r]->GetText(line.text);
      return true;
    };
    const OutputOrder order = written ? choices_.order : OutputOrder::First;
    auto after = [&](size_t a, size_t b) {
      const RunLine& x = heads[a];
      const RunLine& y = heads[b];
      return WrittenAfter(order, x.pos, x.copies, x.text, y.pos, y.copies, y.text);
    };
    std::priority_queue<size_t, std::vector<size_t>, decltype(after)> queue(after);
    for (size_t r = 0; r < runs.size(); ++r) {
      // Not given back: by now the runs take the pieces' place on disk, and
      // giving back what was just written would wait for it to reach the disk.
      readers.push_back(std::make_unique<RecordReader>(*runs_, runs[r], buffer, false));
      if (load(r)) queue.push(r);
    }
    while (!queue.empty()) {
      const size_t r = queue.top();
      queue.pop();
      out(heads[r]);
      if (load(r)) queue.push(r);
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
  const Job& job_;
  const DedupChoices& choices_;
  DedupOutcome& outcome_;
  LineKeys keys_;
  std::unique_ptr<ScratchSpace> pieces_, runs_;
  size_t block_ = 64;
  uint64_t lines_ = 0, emptyDropped_ = 0, distinct_ = 0, written_ = 0;
  uint64_t largestCopies_ = 0, largestAt_ = 0;
  std::string largestLine_;
  std::vector<uint64_t> listCounts_;  // per other list, as the stats tell them
  std::vector<std::vector<Extent>> writtenRuns_, removedRuns_;
};

}  // namespace

void GroupPastMemory(const PastMemorySource& source, uint64_t budget, const Job& job,
                     DedupOutcome& outcome) {
  try {
    PastMemory(budget, job, outcome).Go(source);
  } catch (const ScratchFailure& failure) {
    outcome.error = failure.what();
    WriteFailed(job, outcome);
  }
}

}  // namespace chenglan
