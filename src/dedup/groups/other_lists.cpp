/*
 * Holds the other lists against the inputs' groups. In memory, HoldAgainstOtherLists reads each
 * list whole in turn, makes its keys on every side the inputs have (SidesOf), and looks them up in
 * the group table. ListHolds keeps, per group, which lists held it until Held decides. Past
 * memory, StreamOtherListKeys streams each list and tells its keys to a sink instead.
 * CheckOtherLists runs before any work, and InForm and ListInForm tell from a list's first bytes
 * whether its keys come in UTF-16's form, which SideKeys needs.
 */
#include "groups/other_lists.h"

#include <algorithm>
#include <array>
#include <optional>

#include "groups/group_stream.h"

#include "groups/grouping.h"
#include "groups/line_hash.h"
#include "groups/list_key_sides.h"
#include "groups/standard_input_head.h"
#include "messages.h"

namespace chenglan {

bool RefuseOverBudget(const Job& job, const std::string& path, uint64_t budget,
                      DedupOutcome& outcome) {
  job.log(messages::kOutOfMemory, messages::kColourFailure);
  outcome.status = DedupOutcome::Status::OutOfMemory;
  outcome.error = "cannot read " + path + ": the inputs and this list exceed the memory budget (" +
                  std::to_string(budget) + " bytes)";
  // Returning false lets a caller return this result directly.
  return false;
}

ProgressSink NamingLog(const Job& job, const OtherList& list) {
  // The sink keeps job by reference, so it must not outlive it; only a message equal to the
  // inputs' directory line for this path is replaced.
  return [&job, directory = Join(messages::kDirectory, list.path),
          named = Join(list.intersect ? messages::kIntersectList : messages::kExceptList,
                       list.path)](std::string_view message, int32_t colour) {
    job.log(message == directory ? std::string_view(named) : message, colour);
  };
}

bool InForm(const Job& job, std::string_view head, uint64_t size, bool ended, bool& empty) {
  const ListEncoding named =
      OtherListReading(job.options.choices.matching.encoding, false, head).encoding;
  // With no size told, the head's length rounded up to even is used: a five-byte head counts as
  // six.
  const TextEncoding marked =
      DetectEncoding(head.substr(0, 3), size != 0 ? size : head.size() + head.size() % 2);
  // Empty only when the whole list was read and is its mark alone (or nothing, when it has no
  // mark).
  empty = ended && head.size() == MarkOf(marked).size();
  return IsUtf16(marked) || named == ListEncoding::Utf16Le || named == ListEncoding::Utf16Be;
}

bool ListInForm(const Job& job, const std::string& path, bool& empty) {
  std::string ignored;
  auto file = job.files.OpenInput(path, ignored);
  empty = false;
  if (!file) return false;  // said when it is streamed
  std::string head(kFoldSample + 3, '\0');
  size_t got = 0;
  // Reads until the head is full or a read gives nothing, as one read may return fewer bytes than
  // asked.
  for (int64_t r; got < head.size() && (r = file->Read(head.data() + got, head.size() - got)) > 0;)
    got += static_cast<size_t>(r);
  head.resize(got);
  return InForm(job, head, file->Size(), file->Size() == got, empty);
}

InputSides SidesOf(const GroupContent& inputs) {
  InputSides sides{IsUtf16(inputs.encoding)};
  for (size_t s = 0; s < inputs.spans.size(); ++s) {
    // Span ends run on from span to span, so a span ending where the one before ended holds no
    // lines and sets no side.
    if (inputs.spans[s].end == (s == 0 ? 0 : inputs.spans[s - 1].end)) continue;  // no lines
    (OnGbkSide(inputs.spans[s].fold) ? sides.gbk : sides.other) = true;
  }
  return sides;
}

bool OnGbkSideAt(const GroupContent& inputs, uint64_t at) {
  // The first span ending past at holds it: with ends 100 and 250, at 100 falls in the second.
  // Past the last span, the line is taken as not on GBK's side.
  const auto span = std::upper_bound(inputs.spans.begin(), inputs.spans.end(), at,
                                     [](uint64_t a, const InputSpan& in) { return a < in.end; });
  return span != inputs.spans.end() && OnGbkSide(span->fold);
}

bool StreamOtherListKeys(const Job& job, bool ansiIsGbk, const InputSides& sides, uint64_t budget,
                         const OtherKeySink& key, DedupOutcome& outcome) {
  const auto& lists = job.options.choices.lists;
  // The read block is an eighth of the budget, kept between 64 bytes and 1 MiB: a 1 GiB budget
  // reads 1 MiB at a time.
  const size_t block = static_cast<size_t>(std::clamp<uint64_t>(budget / 8, 64, 1 << 20));
  LineKeys keys(job.options.choices.matching);
  for (uint32_t l = 0; l < lists.size(); ++l) {
    const OtherList& list = lists[l];
    // Standard input or a pipe cannot be read twice: its first bytes, which
    // tell its form, are read ahead and handed out again to the stream.
    std::optional<StreamsBegun> begun;
    bool empty = false, inForm = false;
    if (job.ReadOnce(list.path)) {
      begun.emplace(job.files,
                    std::vector<StreamsBegun::Named>{{list.path, job.IsStandard(list.path)}},
                    kFoldSample + 3);
      inForm = InForm(job, begun->Head(list.path), 0, begun->Ended(), empty);
    } else {
      inForm = ListInForm(job, list.path, empty);
    }
    SideKeys sideKeys(sides, inForm);
    const ProgressSink log = NamingLog(job, list);
    // The list is read from begun when there is one, so its stream starts again with the head
    // already taken.
    const Job listJob{job.mode1Query, job.mode2Query, log, begun ? *begun : job.files,
                      job.options,    job.filePath};
    FoundInputs found;
    const bool read = StreamGroupLines(
        {list.path}, listJob, ansiIsGbk, block,
        [&](std::string_view text, FoldEncoding fold) {
          if (empty) return;  // a list without bytes holds no line
          const std::string_view k = keys.Key(text, fold, 0);
          if (SkippedAsEmpty(job.options.choices.matching, k)) return;
          sideKeys.ForEachSide(k, fold, [&](bool gbk, std::string_view to) { key(l, gbk, to); });
        },
        found, outcome, true);
    // A list that fails ends the run; the keys of the lists before it have already been told.
    if (!read) return false;
  }
  return true;
}

ListHolds::ListHolds(const std::vector<OtherList>& lists, size_t groups)
    : lists_(lists),
      lastList_(groups, UINT32_MAX),
      intersecting_(groups, 0),
      excepted_(groups, false),
      counts_(lists.size(), 0) {
  for (const OtherList& list : lists) intersectLists_ += list.intersect;
}

std::vector<bool> ListHolds::Held() const {
  std::vector<bool> held(excepted_.size());
  for (size_t g = 0; g < held.size(); ++g) {
    // Hold counts each list once per group, so an equal count means every intersect list held it;
    // with no intersect lists, 0 equals 0 and only the except lists decide.
    held[g] = !excepted_[g] && intersecting_[g] == intersectLists_;
  }
  return held;
}

bool CheckOtherLists(const std::vector<std::string>& inputs, const Job& job,
                     DedupOutcome& outcome) {
  const auto& lists = job.options.choices.lists;
  // Standard input named among the inputs counts too, so a list naming it as well is refused.
  size_t standard = static_cast<size_t>(std::count_if(
      inputs.begin(), inputs.end(), [&](const auto& p) { return job.IsStandard(p); }));
  const FileIdentity standardOutput =
      job.IsStandard(outcome.outputPath) ? job.files.StandardOutputIdentity() : FileIdentity{};
  for (const OtherList& list : lists) {
    if (job.IsStandard(list.path)) {
      if (++standard > 1) {
        outcome.error = "cannot read standard input: it is named more than once";
        ReadFailed(job, list.path, outcome);
        return false;
      }
      continue;  // read once, when its turn comes; checked then like an input
    }
    if (job.ReadOnce(list.path)) continue;  // a pipe: the same
    auto file = job.files.OpenInput(list.path, outcome.error);
    if (!file) {
      ReadFailed(job, list.path, outcome);
      return false;
    }
    // A list is only read: an output or removed file on it would lose it.
    const FileIdentity identity = file->Identity();
    // Any output that is this list's file is refused before anything is written.
    if (!job.IsStandard(outcome.outputPath) &&
        !job.files.CheckOutput(outcome.outputPath, identity, outcome.error)) {
      WriteFailed(job, outcome);
      return false;
    }
    if (standardOutput.SameFile(identity)) {
      outcome.error = "cannot write standard output: it is the input " + list.path;
      WriteFailed(job, outcome);
      return false;
    }
    if (!CheckReportPath(job, job.options.choices.removedPath, identity, outcome)) return false;
  }
  return true;
}

bool HoldAgainstOtherLists(const Job& job, bool ansiIsGbk, uint64_t budget,
                           const GroupContent& inputs, const GroupTable& table,
                           std::vector<bool>& held, DedupOutcome& outcome) {
  const auto& lists = job.options.choices.lists;
  const size_t groups = table.Count();
  // With no lists, every group is held.
  held.assign(groups, true);
  if (lists.empty()) return true;
  ListHolds holds(lists, groups);
  // What stays in memory while a list is read: the inputs, the table, per group lastList_,
  // intersecting_ and a byte for excepted_, and per list its count.
  const uint64_t beside = inputs.size + table.Bytes() + groups * (2 * sizeof(uint32_t) + 1) +
                          lists.size() * sizeof(uint64_t);
  // The inputs' sides, and the side of each group: that of its written copy's
  // input (the lines of a union of UTF-8 and GBK inputs compare by bytes).
  const InputSides sides = SidesOf(inputs);
  auto gbkGroup = [&](uint32_t g) { return OnGbkSideAt(inputs, table.Groups()[g].at); };
  for (uint32_t l = 0; l < lists.size(); ++l) {
    const OtherList& list = lists[l];
    uint64_t size = 0;
    if (!job.IsStandard(list.path)) {
      std::string ignored;
      if (auto file = job.files.OpenInput(list.path, ignored)) size = file->Size();
    }
    // This check uses the file's size before reading; standard input counts as 0 here and is
    // checked by its content once read.
    if (beside + size > budget) return RefuseOverBudget(job, list.path, budget, outcome);
    const ProgressSink log = NamingLog(job, list);
    const Job listJob{job.mode1Query, job.mode2Query, log, job.files, job.options, job.filePath};
    GroupContent content;
    if (!ReadGroupContent({list.path}, listJob, ansiIsGbk, content, outcome, true)) return false;
    if (beside + content.size > budget) return RefuseOverBudget(job, list.path, budget, outcome);
    LineKeys keys(job.options.choices.matching);
    SideKeys sideKeys(sides, IsUtf16(content.encoding));
    // A list without bytes holds no line (an input without any is one empty line).
    if (content.size == 0) continue;
    // Keys are looked up a batch at a time, their slots fetched ahead, so
    // that the cache misses of many keys overlap; a key that is not the
    // list's own bytes is held in its batch place until then.
    struct Pending {
      std::string_view key;
      uint64_t hash = 0;
      bool gbk = false;
      std::string held;
    };
    std::array<Pending, LineKeys::kBatch> batch;
    size_t filled = 0;
    const char* const from = content.data;
    const char* const to = content.data + content.size;
    auto lookUp = [&] {
      for (size_t i = 0; i < filled; ++i) {
        const Pending& p = batch[i];
        const uint32_t g = table.Lookup(p.key, p.hash);
        // With both sides present, a key counts only for a group whose written copy is on the
        // key's own side.
        if (g != GroupTable::kNone && (!sides.Both() || gbkGroup(g) == p.gbk)) holds.Hold(l, g);
      }
      filled = 0;
    };
    ForEachInputLine(content, [&](size_t, std::string_view text, FoldEncoding fold) {
      const std::string_view key = keys.Key(text, fold, 0);
      if (SkippedAsEmpty(job.options.choices.matching, key)) return;
      sideKeys.ForEachSide(key, fold, [&](bool gbk, std::string_view side) {
        Pending& p = batch[filled++];
        // A key in the list's own bytes is used in place; one made by SideKeys lives in its
        // buffer, which the next key overwrites, so it is copied into the batch entry.
        if (side.data() >= from && side.data() + side.size() <= to) {
          p.key = side;
        } else {
          p.held.assign(side);
          p.key = p.held;
        }
        p.hash = HashKey(p.key.data(), p.key.size());
        p.gbk = gbk;
        table.Prefetch(p.hash);
        // A full batch is looked up at once; what is left is looked up after the last line.
        if (filled == batch.size()) lookUp();
      });
    });
    lookUp();
  }
  held = holds.Held();
  outcome.stats.lists = holds.Counts();
  return true;
}

uint64_t OtherListBytes(const Job& job) {
  uint64_t bytes = 0;
  for (const OtherList& list : job.options.choices.lists) {
    std::string ignored;
    // Standard input's size is unknown and counts as none; a file that cannot be opened adds
    // nothing.
    if (job.IsStandard(list.path)) continue;
    if (auto file = job.files.OpenInput(list.path, ignored)) bytes += file->Size();
  }
  return bytes;
}

void KeepHeld(std::vector<uint32_t>& order, const std::vector<bool>& held) {
  // erase_if keeps the held groups in their order.
  std::erase_if(order, [&](uint32_t g) { return !held[g]; });
}

}  // namespace chenglan
