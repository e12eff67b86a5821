#include "run_dedup.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

#include "dedup_steps.h"
#include "engine/dedup_engine.h"
#include "engine/sorted_lines.h"
#include "groups/run_groups.h"
#include "memory_budget.h"
#include "messages.h"
#include "output_stage.h"
#include "system/large_block.h"
#include "text/text_encoding.h"
#include "text/utf16_input.h"

namespace chenglan {

std::string OutputPathFor(const std::string& inputPath) {
  return inputPath + messages::kOutputSuffix;
}

std::string Join(std::string_view a, std::string_view b) {
  std::string s(a);
  s += b;
  return s;
}

void ReadFailed(const Job& job, const std::string& path, DedupOutcome& outcome) {
  // An unreadable input is not an empty one: say so and write nothing.
  job.log(Join(messages::kReadFailed, path), messages::kColourFailure);
  outcome.status = DedupOutcome::Status::ReadFailed;
}

void WriteFailed(const Job& job, DedupOutcome& outcome) {
  job.log(Join(messages::kWriteFailed, outcome.outputPath), messages::kColourFailure);
  outcome.status = DedupOutcome::Status::WriteFailed;
}

namespace {

// A block of size bytes with room after them for the engine's NUL ends and key
// reads; the room comes zeroed.
LargeBlock PaddedBlock(uint64_t size) {
  if (size > std::numeric_limits<size_t>::max() - kContentPadding) throw std::bad_alloc();
  return LargeBlock(static_cast<size_t>(size) + kContentPadding);
}

// The lines of an input as the engine sorts them: its bytes after the mark,
// UTF-16 in the sortable form.
struct Content {
  LargeBlock block;
  char* data = nullptr;  // in block
  size_t size = 0;
  TextEncoding encoding = TextEncoding::Bytes;
  uint64_t fileSize = 0;  // the bytes the input had
  bool decoded = false;   // UTF-16 brought into the form while it was read
  std::string_view View() const { return {data, size}; }
};

// The file as it is read, with the bytes so far told to a meter; a file that
// does not know its size (a pipe) tells nothing.
class MeteredInput final : public InputFile {
 public:
  MeteredInput(InputFile& file, const ProgressMeter& meter) : file_(file), meter_(meter) {}
  uint64_t Size() const override { return file_.Size(); }
  int64_t Read(char* into, size_t n) override {
    const int64_t r = file_.Read(into, n);
    if (r > 0 && meter_ && file_.Size() > 0) {
      done_ += static_cast<uint64_t>(r);
      meter_({DedupProgress::Phase::Reading, std::min(done_, file_.Size()), file_.Size()});
    }
    return r;
  }
  std::string Error() const override { return file_.Error(); }
  FileIdentity Identity() const override { return file_.Identity(); }
  bool Unchanged() override { return file_.Unchanged(); }

 private:
  InputFile& file_;
  const ProgressMeter& meter_;
  uint64_t done_ = 0;
};

// Files and standard input alike are read to their end, the memory growing
// when the size they told at the start was short (or 0, as a pipe tells). A
// UTF-16 file is decoded as it is read: the block for its bytes is then never
// touched, and costs nothing.
bool ReadBytes(InputFile& file, const std::string& path, const ProgressMeter& meter, Content& raw,
               std::string& error) {
  LargeBlock form;
  MeteredInput metered(file, meter);
  Utf16Input input(metered, [&form](uint64_t capacity) {
    form = PaddedBlock(capacity);
    return form.Data();
  });
  auto memory = [&](uint64_t capacity, uint64_t keep) -> char* {
    LargeBlock fresh = PaddedBlock(capacity);
    if (keep > 0) std::memcpy(fresh.Data(), raw.block.Data(), static_cast<size_t>(keep));
    raw.block = std::move(fresh);
    return raw.block.Data();
  };
  uint64_t size = 0;
  const bool read = ReadToEnd(input, path, memory, size, error);
  raw.fileSize = size;
  if (input.Decoded()) {
    raw.block = std::move(form);
    raw.size = static_cast<size_t>(input.FormSize());
    raw.encoding = input.Encoding();
    raw.decoded = true;
  } else {
    raw.size = static_cast<size_t>(size);
  }
  raw.data = raw.block.Data();
  return read;
}

// Refuses a list behind a UTF-16 mark whose length is odd, with the reason.
bool OddUtf16(std::string_view head, uint64_t size, const std::string& path, std::string& error) {
  if (!IsOddUtf16(head, size)) return false;
  error = "cannot read " + path + ": a UTF-16 list of an odd number of bytes (" +
          std::to_string(size) + ")";
  return true;
}

// Takes off the mark and brings UTF-16 into the sortable form, unless that was
// done while the file was read.
void Decode(Content& content) {
  if (content.decoded) return;
  content.encoding = DetectEncoding(content.View().substr(0, 3), content.size);
  const size_t mark = MarkOf(content.encoding).size();
  if (!IsUtf16(content.encoding)) {
    content.data += mark;
    content.size -= mark;
    return;
  }
  const bool bigEndian = content.encoding == TextEncoding::Utf16Be;
  const char* units = content.data + mark;
  const size_t unitBytes = content.size - mark;
  LargeBlock form = PaddedBlock(Utf16Decoder::FormSize(units, unitBytes, bigEndian));
  Utf16Decoder decoder(bigEndian);
  content.size = decoder.Decode(units, unitBytes, form.Data());
  content.block = std::move(form);  // the UTF-16 bytes are no longer needed
  content.data = content.block.Data();
}

// Whether lines of the two encodings can be sorted together: UTF-16 in either
// byte order with UTF-16; bytes with or without a UTF-8 mark with bytes. A list
// of bytes in an unknown code page cannot be compared with UTF-16.
bool Joinable(TextEncoding a, TextEncoding b) { return IsUtf16(a) == IsUtf16(b); }

// The inputs one after the other, each one's last line ended where it ends.
Content Concatenate(std::vector<Content>& inputs, TextEncoding encoding, LineEnd cut) {
  const std::string_view endBytes = LineTerminator(cut);
  auto ended = [&](const Content& c) { return c.size == 0 || EndsWithLineEnd(c.View(), cut); };
  uint64_t total = 0;
  for (const Content& c : inputs) total += c.size + (ended(c) ? 0 : endBytes.size());
  Content joined;
  joined.block = PaddedBlock(total);
  joined.data = joined.block.Data();
  joined.encoding = encoding;
  for (Content& c : inputs) {
    std::memcpy(joined.data + joined.size, c.data, c.size);
    joined.size += c.size;
    if (!ended(c)) {
      std::memcpy(joined.data + joined.size, endBytes.data(), endBytes.size());
      joined.size += endBytes.size();
    }
    c = Content{};  // each input's memory goes as soon as it is copied
  }
  return joined;
}

template <class Offset>
void SortAndWrite(char* data, size_t size, TextEncoding encoding, LineEnds ends, const Job& job,
                  const FileIdentity& like, DedupOutcome& outcome) {
  const ProgressMeter& meter = job.options.meter;
  if (meter) meter({DedupProgress::Phase::Sorting, 0, 1});
  // Lines stay places in the content, which therefore lives until the output is written.
  const SortedLines<Offset> lines(data, size, job.options.engine, ends.cut);
  if (meter) meter({DedupProgress::Phase::Sorting, 1, 1});
  OutputStage stage(job, like, encoding, ends.written, outcome);
  stage.Report(lines.Count(), lines.Duplicates());
  // Streamed to a file of its own beside the output; moved over it only when whole.
  if (!stage.Open()) return;
  stage.MeterWriting(lines.Count() - lines.Duplicates());
  if (stage.AskMode() == 1) AppendByMode1(lines, stage);
  if (stage.AskMode() == 2) AppendByMode2(lines, stage);
  stage.Finish();
}

// The first bytes of a file (up to n), which tell its encoding; false when
// they cannot be read.
bool ReadHead(InputFile& file, size_t n, std::string& head, std::string& error) {
  head.assign(n, '\0');
  size_t got = 0;
  while (got < n) {
    const int64_t r = file.Read(head.data() + got, n - got);
    if (r < 0) {
      error = file.Error();
      return false;
    }
    if (r == 0) break;
    got += static_cast<size_t>(r);
  }
  head.resize(got);
  return true;
}

// The file in pieces, unless it is UTF-16: false then, with file opened anew
// (a list behind a UTF-16 mark is read whole, as before). True when the run
// in pieces took it, whatever its outcome.
bool GoneInPieces(const std::string& path, std::unique_ptr<InputFile>& file, const Job& job,
                  const FileIdentity& like, uint64_t budget, DedupOutcome& outcome) {
  std::string head;
  if (!ReadHead(*file, 3, head, outcome.error)) {
    ReadFailed(job, path, outcome);
    return true;
  }
  if (OddUtf16(head, file->Size(), path, outcome.error)) {
    ReadFailed(job, path, outcome);
    return true;
  }
  if (IsUtf16(DetectEncoding(head, file->Size()))) {
    file = job.files.OpenInput(path, outcome.error);
    if (!file) ReadFailed(job, path, outcome);
    return !file;
  }
  DedupInPieces(*file, head, budget, job, like, outcome);
  return true;
}

// A single file whose sort would not fit the budget goes in pieces (see
// GoneInPieces). A file whose bytes fit but whose lines may not is read, and
// its lines counted, first (countLines): see Run.
bool TakenInPieces(const std::string& path, std::unique_ptr<InputFile>& file, const Job& job,
                   const FileIdentity& like, uint64_t budget, bool& countLines,
                   DedupOutcome& outcome) {
  const uint64_t size = file->Size();
  countLines = false;
  if (InMemoryCost(size, size + 1) <= budget) return false;
  if (InMemoryCost(size, 1) <= budget) {
    countLines = true;
    return false;
  }
  return GoneInPieces(path, file, job, like, budget, outcome);
}

void Run(const std::vector<std::string>& paths, const Job& job, DedupOutcome& outcome) {
  std::vector<Content> inputs;
  TextEncoding encoding = TextEncoding::Bytes;
  bool linesSeen = false, markSeen = false;
  FileIdentity like;
  // An output on standard output redirected to an input would be appended to
  // it, or would empty it before it is read.
  const FileIdentity standardOutput =
      job.IsStandard(outcome.outputPath) ? job.files.StandardOutputIdentity() : FileIdentity{};
  for (const std::string& path : paths) {
    job.log(Join(messages::kDirectory, path), messages::kColourProgress);
    auto readFailed = [&] { ReadFailed(job, path, outcome); };
    auto file = job.IsStandard(path) ? job.files.OpenStandardInput(outcome.error)
                                     : job.files.OpenInput(path, outcome.error);
    if (!file) return readFailed();
    // An output that is an input, or that no file can replace, is refused before any work.
    const FileIdentity identity = file->Identity();
    if (inputs.empty()) like = identity;
    if (!job.IsStandard(outcome.outputPath) &&
        !job.files.CheckOutput(outcome.outputPath, identity, outcome.error)) {
      return WriteFailed(job, outcome);
    }
    if (standardOutput.SameFile(identity)) {
      outcome.error = "cannot write standard output: it is the input " + path;
      return WriteFailed(job, outcome);
    }
    const bool single = paths.size() == 1 && !job.IsStandard(path);
    const uint64_t budget = !single                         ? 0
                            : job.options.memoryBudget != 0 ? job.options.memoryBudget
                                                            : BudgetFrom(ReadMachineMemory());
    bool countLines = false;
    if (single && TakenInPieces(path, file, job, identity, budget, countLines, outcome)) return;
    Content input;
    if (!ReadBytes(*file, path, job.options.meter, input, outcome.error)) return readFailed();
    file.reset();
    if (!input.decoded && OddUtf16(input.View().substr(0, 2), input.size, path, outcome.error))
      return readFailed();
    Decode(input);
    // The sort's real cost, from the lines the file has (at most one more than
    // its LFs, under every rule): a file of long lines stays in memory where
    // its size alone would have sent it to pieces. When its lines do not fit,
    // the file goes in pieces after all, read once more from its start.
    if (countLines && !IsUtf16(input.encoding) &&
        InMemoryCost(input.size, LinesAtMost(input.View())) > budget) {
      input = Content{};
      file = job.files.OpenInput(path, outcome.error);
      if (!file) return readFailed();
      if (!job.files.CheckOutput(outcome.outputPath, file->Identity(), outcome.error)) {
        return WriteFailed(job, outcome);
      }
      GoneInPieces(path, file, job, identity, budget, outcome);
      return;
    }
    // A list without lines (no bytes, or only a mark) joins any list. The first
    // list with lines sets the output's encoding; until one comes, the first mark.
    if (input.size > 0 && !linesSeen) {
      encoding = input.encoding;
      linesSeen = true;
    } else if (input.size > 0 && !Joinable(encoding, input.encoding)) {
      outcome.error = path + ": a UTF-16 list and a list of bytes cannot be joined";
      return readFailed();
    } else if (input.fileSize > 0 && !linesSeen && !markSeen) {
      encoding = input.encoding;
      markSeen = true;
    }
    inputs.push_back(std::move(input));
  }

  std::vector<std::string_view> views;
  for (const Content& c : inputs) views.push_back(c.View());
  const LineEnds ends = ResolveLineEnds(job.options.lineEnds, views);
  Content content =
      inputs.size() == 1 ? std::move(inputs.front()) : Concatenate(inputs, encoding, ends.cut);
  content.encoding = encoding;
  inputs.clear();

  SortAndWriteInMemory(content.data, content.size, content.encoding, ends, job, like, outcome);
}

DedupOutcome DedupPaths(const std::vector<std::string>& paths, const std::string& filePath,
                        const std::string& outputPath, const ModeQuery& mode1Query,
                        const ModeQuery& mode2Query, const DedupOptions& options) {
  ProgressSink log = options.progress;
  if (!log) log = [](std::string_view message, int32_t colour) { LogProgress(message, colour); };
  FileSystem& files = options.files ? *options.files : SystemFileSystem();
  DedupOutcome outcome;
  outcome.outputPath = outputPath;
  try {
    const Job job{mode1Query, mode2Query, log, files, options, filePath};
    // Today's run keeps its engine; choices beyond it group lines by their keys.
    if (options.choices.Plain()) {
      Run(paths, job, outcome);
    } else {
      RunGroups(paths, job, outcome);
    }
  } catch (const std::bad_alloc&) {
    // Everything the run held is released by now; nothing was written.
    log(messages::kOutOfMemory, messages::kColourFailure);
    outcome.status = DedupOutcome::Status::OutOfMemory;
    outcome.error = "out of memory";
  }
  if (options.meter) options.meter({DedupProgress::Phase::Done, 0, 0});
  return outcome;
}

}  // namespace

void SortAndWriteInMemory(char* data, size_t size, TextEncoding encoding, LineEnds ends,
                          const Job& job, const FileIdentity& like, DedupOutcome& outcome) {
  WithOffsetFor(size, [&](auto offset) {
    SortAndWrite<decltype(offset)>(data, size, encoding, ends, job, like, outcome);
  });
}

// Its bytes, the engine's padding, and a line reference for each line.
uint64_t InMemoryCost(uint64_t size, uint64_t lines) {
  const uint64_t perLine = LineRefBytes(size);
  if (lines > (std::numeric_limits<uint64_t>::max() - size - kContentPadding) / perLine) {
    return std::numeric_limits<uint64_t>::max();
  }
  return size + kContentPadding + lines * perLine;
}

uint64_t LinesAtMost(std::string_view content) {
  return static_cast<uint64_t>(std::count(content.begin(), content.end(), '\n')) + 1;
}

DedupOutcome RunDedup(const std::string& path, const ModeQuery& mode1Query,
                      const ModeQuery& mode2Query, const DedupOptions& options) {
  const std::string output = options.outputPath.empty() ? OutputPathFor(path) : options.outputPath;
  return DedupPaths({path}, path, output, mode1Query, mode2Query, options);
}

DedupOutcome RunDedupUnion(const std::vector<std::string>& paths, const ModeQuery& mode1Query,
                           const ModeQuery& mode2Query, const DedupOptions& options) {
  return DedupPaths(paths, options.outputPath, options.outputPath, mode1Query, mode2Query, options);
}

}  // namespace chenglan
