#include "groups/group_input.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <limits>
#include <new>
#include <system_error>
#include <thread>

#include "engine/sorted_lines.h"
#include "messages.h"

namespace chenglan {
namespace {

LargeBlock Padded(uint64_t size) {
  if (size > std::numeric_limits<size_t>::max() - kContentPadding) throw std::bad_alloc();
  return LargeBlock(static_cast<size_t>(size) + kContentPadding);
}

// One input's lines as they are folded and written.
struct Input {
  LargeBlock block;
  char* data = nullptr;
  size_t size = 0;
  TextEncoding encoding = TextEncoding::Bytes;
  uint64_t fileSize = 0;
  FoldEncoding fold = FoldEncoding::Bytes;
  std::string_view View() const { return {data, size}; }
};

// The input's bytes so far told to the meter; a pipe, which does not know its
// size, tells nothing.
class Metered final : public InputFile {
 public:
  Metered(InputFile& file, const ProgressMeter& meter) : file_(file), meter_(meter) {}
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

// The page faults of a large block being read into, taken on a thread of its
// own ahead of the read, which then only copies: in fresh memory the faults
// cost about as much as the copy.
class FaultsAhead {
 public:
  static constexpr uint64_t kLeast = uint64_t{16} << 20;  // smaller blocks: not worth a thread
  FaultsAhead() = default;
  FaultsAhead(const FaultsAhead&) = delete;
  FaultsAhead& operator=(const FaultsAhead&) = delete;
  ~FaultsAhead() { Stop(); }
  // Until Stop, the first `bytes` of block, a stretch at a time from its start.
  void Start(const LargeBlock& block, uint64_t bytes) {
    Stop();
    if (bytes < kLeast) return;
    stop_ = false;
    try {
      thread_ = std::thread([this, &block, bytes] {
        constexpr uint64_t kStretch = uint64_t{32} << 20;
        for (uint64_t at = 0; at < bytes && !stop_; at += kStretch) {
          block.Prefault(static_cast<size_t>(at),
                         static_cast<size_t>(std::min(bytes, at + kStretch)));
        }
      });
    } catch (const std::system_error&) {
      // No thread to be had: the read takes its faults itself.
    }
  }
  // Before the block goes, and once it is read.
  void Stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }

 private:
  std::atomic<bool> stop_{true};
  std::thread thread_;
};

// Reads the file to its end, as its bytes; a UTF-16 list is brought into the
// sortable form after (Decode).
bool ReadWhole(InputFile& file, const std::string& path, const ProgressMeter& meter, Input& in,
               std::string& error) {
  Metered metered(file, meter);
  FaultsAhead ahead;
  auto memory = [&](uint64_t capacity, uint64_t keep) -> char* {
    LargeBlock fresh = Padded(capacity);
    if (keep > 0) std::memcpy(fresh.Data(), in.block.Data(), static_cast<size_t>(keep));
    ahead.Stop();
    in.block = std::move(fresh);
    ahead.Start(in.block, capacity);
    return in.block.Data();
  };
  uint64_t size = 0;
  const bool read = ReadToEnd(metered, path, memory, size, error);
  ahead.Stop();
  in.fileSize = size;
  in.size = static_cast<size_t>(size);
  in.data = in.block.Data();
  return read;
}

bool OddUtf16Fails(const std::string& path, uint64_t size, std::string& error) {
  error = "cannot read " + path + ": a UTF-16 list of an odd number of bytes (" +
          std::to_string(size) + ")";
  return false;
}

// The mark taken off, UTF-16 brought into the sortable form (a list named
// UTF-16 without a mark as well), and the encoding its lines are folded in.
bool Decode(Input& in, const std::string& path, ListEncoding named, bool ansiIsGbk, bool otherList,
            std::string& error) {
  if (otherList) {
    const ListReading reading =
        OtherListReading(named, ansiIsGbk, in.View().substr(0, kFoldSample + 3));
    named = reading.encoding;
    ansiIsGbk = reading.ansiIsGbk;
  }
  const std::string_view head = in.View().substr(0, 3);
  if (IsOddUtf16(head, in.size)) return OddUtf16Fails(path, in.size, error);
  in.encoding = DetectEncoding(head, in.size);
  const bool named16 = named == ListEncoding::Utf16Le || named == ListEncoding::Utf16Be;
  if (in.encoding == TextEncoding::Bytes && named16) {
    if (in.size % 2 != 0) return OddUtf16Fails(path, in.size, error);
    in.encoding =
        named == ListEncoding::Utf16Be ? TextEncoding::Utf16BeBare : TextEncoding::Utf16LeBare;
  } else {
    const size_t mark = MarkOf(in.encoding).size();
    in.data += mark;
    in.size -= mark;
  }
  if (IsUtf16(in.encoding)) {
    const bool bigEndian = IsBigEndian(in.encoding);
    LargeBlock form = Padded(Utf16Decoder::FormSize(in.data, in.size, bigEndian));
    Utf16Decoder decoder(bigEndian);
    in.size = decoder.Decode(in.data, in.size, form.Data());
    in.block = std::move(form);  // the UTF-16 bytes are no longer needed
    in.data = in.block.Data();
  }
  // The whole list is looked at: a list is UTF-8 only when all of it is.
  in.fold = FoldEncodingFor(named, in.encoding, in.View(), ansiIsGbk);
  return true;
}

FileIdentity IdentityOf(const Job& job, const std::string& path) {
  std::string ignored;
  auto file = job.files.OpenInput(path, ignored);
  return file ? file->Identity() : FileIdentity{};
}

}  // namespace

ListReading OtherListReading(ListEncoding inputs, bool ansiIsGbk, std::string_view head) {
  switch (inputs) {
    case ListEncoding::Bytes:
      return {ListEncoding::Bytes, ansiIsGbk};
    case ListEncoding::Gbk:
      return {ListEncoding::Auto, true};
    case ListEncoding::Utf16Le:
    case ListEncoding::Utf16Be:
      // Any mark wins, whatever the size it leaves (an odd one fails later).
      if (DetectEncoding(head.substr(0, 3), head.size() + head.size() % 2) == TextEncoding::Bytes &&
          head.find('\0') != std::string_view::npos) {
        return {inputs, ansiIsGbk};
      }
      break;
    case ListEncoding::Auto:
    case ListEncoding::Utf8:
      break;
  }
  return {ListEncoding::Auto, ansiIsGbk};
}

bool CheckReportPath(const Job& job, const std::string& report, const FileIdentity& input,
                     DedupOutcome& outcome) {
  if (report.empty()) return true;
  auto refuse = [&](const std::string& why) {
    outcome.error = "cannot write " + report + ": " + why;
    WriteFailed(job, outcome);
    return false;
  };
  const bool outputStandard = job.IsStandard(outcome.outputPath);
  if (job.IsStandard(report)) {
    if (outputStandard) return refuse("the output goes to standard output");
    if (job.files.StandardOutputIdentity().SameFile(input)) return refuse("it is an input");
    return true;
  }
  if (report == outcome.outputPath) return refuse("it is the output");
  if (!job.files.CheckOutput(report, input, outcome.error)) {
    WriteFailed(job, outcome);
    return false;
  }
  // The output under another name: a hard link to it, or standard output
  // redirected to it.
  const FileIdentity output =
      outputStandard ? job.files.StandardOutputIdentity() : IdentityOf(job, outcome.outputPath);
  if (output.SameFile(IdentityOf(job, report))) return refuse("it is the output");
  return true;
}

bool JoinedEncoding::Add(TextEncoding encoding, bool hasLines, bool hasBytes) {
  if (hasLines && !linesSeen_) {
    encoding_ = encoding;
    linesSeen_ = true;
  } else if (hasLines && IsUtf16(encoding_) != IsUtf16(encoding)) {
    return false;
  } else if (hasBytes && !linesSeen_ && !markSeen_) {
    encoding_ = encoding;
    markSeen_ = true;
  }
  return true;
}

std::unique_ptr<InputFile> OpenGroupInput(const Job& job, const std::string& path,
                                          const FileIdentity& standardOutput,
                                          DedupOutcome& outcome) {
  job.log(Join(messages::kDirectory, path), messages::kColourProgress);
  auto file = job.OpenToRead(path, outcome.error);
  if (!file) {
    ReadFailed(job, path, outcome);
    return nullptr;
  }
  const FileIdentity identity = file->Identity();
  if (!job.IsStandard(outcome.outputPath) &&
      !job.files.CheckOutput(outcome.outputPath, identity, outcome.error)) {
    WriteFailed(job, outcome);
    return nullptr;
  }
  if (standardOutput.SameFile(identity)) {
    outcome.error = "cannot write standard output: it is the input " + path;
    WriteFailed(job, outcome);
    return nullptr;
  }
  if (!CheckReportPath(job, job.options.choices.removedPath, identity, outcome)) return nullptr;
  return file;
}

bool ReadGroupContent(const std::vector<std::string>& paths, const Job& job, bool ansiIsGbk,
                      GroupContent& content, DedupOutcome& outcome, bool otherList) {
  const LineMatching& matching = job.options.choices.matching;
  std::vector<Input> inputs;
  JoinedEncoding joined;
  const FileIdentity standardOutput =
      job.IsStandard(outcome.outputPath) ? job.files.StandardOutputIdentity() : FileIdentity{};
  for (const std::string& path : paths) {
    auto readFailed = [&] {
      ReadFailed(job, path, outcome);
      return false;
    };
    auto file = OpenGroupInput(job, path, standardOutput, outcome);
    if (!file) return false;
    if (inputs.empty()) content.like = file->Identity();
    Input input;
    if (!ReadWhole(*file, path, job.options.meter, input, outcome.error)) return readFailed();
    file.reset();
    if (!Decode(input, path, matching.encoding, ansiIsGbk, otherList, outcome.error))
      return readFailed();
    if (!joined.Add(input.encoding, input.size > 0, input.fileSize > 0)) {
      outcome.error = path + ": a UTF-16 list and a list of bytes cannot be joined";
      return readFailed();
    }
    inputs.push_back(std::move(input));
  }

  std::vector<std::string_view> views;
  for (const Input& in : inputs) views.push_back(in.View());
  content.ends = ResolveLineEnds(job.options.lineEnds, views);
  content.encoding = joined.Encoding();
  if (inputs.size() == 1) {
    Input& only = inputs.front();
    content.block = std::move(only.block);
    content.data = only.data;
    content.size = only.size;
    content.spans = {{only.size, only.fold}};
    return true;
  }
  // One after the other, each one's last line ended where it ends.
  const LineEnd cut = content.ends.cut;
  const std::string_view terminator = LineTerminator(cut);
  auto ended = [&](const Input& in) { return in.size == 0 || EndsWithLineEnd(in.View(), cut); };
  uint64_t total = 0;
  for (const Input& in : inputs) total += in.size + (ended(in) ? 0 : terminator.size());
  content.block = Padded(total);
  content.data = content.block.Data();
  for (Input& in : inputs) {
    std::memcpy(content.data + content.size, in.data, in.size);
    content.size += in.size;
    if (!ended(in)) {
      std::memcpy(content.data + content.size, terminator.data(), terminator.size());
      content.size += terminator.size();
    }
    content.spans.push_back({content.size, in.fold});
    in = Input{};  // each input's memory goes as soon as it is copied
  }
  return true;
}

}  // namespace chenglan
