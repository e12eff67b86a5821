#include "groups/group_stream.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "system/path_parts.h"

namespace chenglan {
namespace {

// Just after the last line end in [0, size), or 0 when there is none.
size_t AfterLastLineEnd(const char* data, size_t size, LineEnd cut) {
  for (size_t i = size; i-- > 0;) {
    if (data[i] != '\n') continue;
    if (cut != LineEnd::CrLf || (i > 0 && data[i - 1] == '\r')) return i + 1;
  }
  return 0;
}

// Reads what read(into, n) gives to its end, each piece into a buffer after
// the bytes of a character the piece before cut, and tells it to piece(bytes),
// which may fail the scan (false). utf8 tells whether the bytes after the
// first skip are UTF-8; with stopAtOther the scan ends at the first that is
// not. False when a read or a piece failed.
template <class Read, class Piece>
bool ScanUtf8(Read&& read, uint64_t skip, bool stopAtOther, Piece&& piece, bool& utf8) {
  // Not zeroed: only what a read gave is looked at.
  constexpr size_t kChunk = size_t{1} << 20;
  const std::unique_ptr<char[]> chunk(new char[kChunk]);
  size_t carried = 0;  // a character cut by the last read, at chunk's start
  utf8 = true;
  for (;;) {
    const int64_t r = read(chunk.get() + carried, kChunk - carried);
    if (r < 0) return false;
    if (r == 0) return true;
    if (!piece(std::string_view(chunk.get() + carried, static_cast<size_t>(r)))) return false;
    if (!utf8) continue;
    uint64_t got = static_cast<uint64_t>(r);
    if (skip > 0) {  // the head was looked at already
      const uint64_t drop = std::min<uint64_t>(skip, got);
      skip -= drop;
      got -= drop;
      if (got == 0) continue;
      std::memmove(chunk.get() + carried, chunk.get() + carried + drop, static_cast<size_t>(got));
    }
    const std::string_view seen(chunk.get(), carried + static_cast<size_t>(got));
    if (!ValidUtf8Prefix(seen)) {
      utf8 = false;
      carried = 0;
      if (stopAtOther) return true;
      continue;
    }
    const size_t cut = CutCharacterAtEnd(seen);
    std::memmove(chunk.get(), seen.data() + seen.size() - cut, cut);
    carried = cut;
  }
}

// Whether the bytes of the list at path after its first skip bytes are UTF-8,
// read through a handle of their own; true when they cannot be read (the
// run's own reading then says why).
bool RestIsUtf8(const Job& job, const std::string& path, uint64_t skip) {
  std::string error;
  auto file = job.files.OpenInput(path, error);
  if (!file) return true;
  bool utf8 = true;
  const bool read = ScanUtf8([&](char* into, size_t n) { return file->Read(into, n); }, skip, true,
                             [](std::string_view) { return true; }, utf8);
  return !read || utf8;
}

// The rest of a list that can be read only once, kept on scratch space while
// it is looked at for UTF-8, then read back from its start as the list.
class Spooled {
 public:
  explicit Spooled(std::unique_ptr<ScratchFile> file) : file_(std::move(file)) {}
  bool Append(std::string_view bytes) {
    if (!file_->Append(bytes)) return false;
    end_ += bytes.size();
    return true;
  }
  int64_t Read(char* into, size_t n) {
    const int64_t r =
        file_->ReadAt(at_, into, static_cast<size_t>(std::min<uint64_t>(n, end_ - at_)));
    if (r > 0) at_ += static_cast<uint64_t>(r);
    return r;
  }
  std::string Error() const { return file_->Error(); }

 private:
  std::unique_ptr<ScratchFile> file_;
  uint64_t end_ = 0, at_ = 0;
};

// One input read to its end.
class InputStream {
 public:
  InputStream(InputFile& file, const std::string& path, const Job& job, const std::string& scratch,
              size_t block, LineEnds& ends, bool& firstEndFound, const LineSink& line,
              uint64_t& lines)
      : file_(file),
        path_(path),
        job_(job),
        scratch_(scratch),
        block_(block),
        ends_(ends),
        firstEndFound_(firstEndFound),
        line_(line),
        lines_(lines) {}

  bool Read(bool ansiIsGbk, bool otherList, std::string& error);
  TextEncoding Encoding() const { return encoding_; }
  FoldEncoding Fold() const { return fold_; }
  uint64_t FormBytes() const { return form_; }
  uint64_t RawBytes() const { return raw_; }
  // Whether Read failed for want of scratch space, not for its input.
  bool ScratchFailed() const { return scratchFailed_; }

 private:
  int64_t ReadSome(char* into, size_t n);
  bool Spool(std::string_view after, bool& utf8, std::string& error);
  void Feed(const char* form, size_t n);
  void CutWhole(bool atEnd);

  InputFile& file_;
  const std::string& path_;
  const Job& job_;
  const std::string& scratch_;  // the folder of a spooled list
  size_t block_;
  LineEnds& ends_;
  bool& firstEndFound_;
  const LineSink& line_;
  uint64_t& lines_;
  TextEncoding encoding_ = TextEncoding::Bytes;
  FoldEncoding fold_ = FoldEncoding::Bytes;
  std::unique_ptr<Utf16Decoder> decoder_;
  std::unique_ptr<Spooled> spooled_;
  bool scratchFailed_ = false;
  std::string held_;  // form bytes not yet cut into lines
  std::string units_;
  uint64_t raw_ = 0, form_ = 0;
};

int64_t InputStream::ReadSome(char* into, size_t n) {
  const int64_t r = file_.Read(into, n);
  if (r > 0) {
    raw_ += static_cast<uint64_t>(r);
    const uint64_t told = file_.Size();
    if (job_.options.meter && told > 0) {
      job_.options.meter({DedupProgress::Phase::Reading, std::min(raw_, told), told});
    }
  }
  return r;
}

void InputStream::Feed(const char* form, size_t n) {
  if (n == 0) return;
  form_ += n;
  held_.append(form, n);
  if (held_.size() >= block_) CutWhole(false);
}

void InputStream::CutWhole(bool atEnd) {
  const char* data = held_.data();
  if (!firstEndFound_) {
    const size_t at = FindLineEnd(data, 0, held_.size(), LineEnd::LfOrCrLf);
    if (at != held_.size()) {
      firstEndFound_ = true;
      ends_.written = WrittenUnder(job_.options.lineEnds, LineEndAt(data, at));
    }
  }
  const size_t whole = atEnd ? held_.size() : AfterLastLineEnd(data, held_.size(), ends_.cut);
  if (whole == 0) return;
  ForEachLineIn(data, 0, whole, ends_.cut, [&](size_t p, size_t stop) {
    const char* text = data + p;
    const void* nul = std::memchr(text, 0, stop - p);
    const size_t length =
        nul ? static_cast<size_t>(static_cast<const char*>(nul) - text) : stop - p;
    ++lines_;
    line_(std::string_view(text, length), fold_);
  });
  held_.erase(0, whole);
}

// Reads the rest of the list to its end onto scratch space, looking at it
// and at the head's bytes not yet looked at (after its first kFoldSample) for
// UTF-8; the list is then read back from there.
bool InputStream::Spool(std::string_view after, bool& utf8, std::string& error) {
  auto scratch = job_.files.CreateScratch(scratch_, error);
  if (!scratch) {
    scratchFailed_ = true;
    return false;
  }
  spooled_ = std::make_unique<Spooled>(std::move(scratch));
  const std::string_view sample = after.substr(0, kFoldSample);
  std::string_view unseen = after.substr(sample.size() - CutCharacterAtEnd(sample));
  size_t fromHead = 0;  // the bytes of the piece just read that the head gave
  bool readFailed = false;
  const bool scanned = ScanUtf8(
      [&](char* into, size_t n) -> int64_t {
        // The head's bytes not yet looked at come first; they stay in memory.
        fromHead = std::min(n, unseen.size());
        if (fromHead > 0) {
          std::memcpy(into, unseen.data(), fromHead);
          unseen.remove_prefix(fromHead);
          return static_cast<int64_t>(fromHead);
        }
        const int64_t r = ReadSome(into, n);
        readFailed = r < 0;
        return r;
      },
      0, false, [&](std::string_view bytes) { return fromHead > 0 || spooled_->Append(bytes); },
      utf8);
  if (scanned) return true;
  if (readFailed) {
    error = file_.Error();
  } else {
    error = spooled_->Error();
    scratchFailed_ = true;
  }
  return false;
}

bool InputStream::Read(bool ansiIsGbk, bool otherList, std::string& error) {
  const LineMatching& matching = job_.options.choices.matching;
  const uint64_t told = file_.Size();
  // The first bytes tell the mark, and whether the list is UTF-8.
  std::string head(kFoldSample + 3, '\0');
  size_t got = 0;
  while (got < head.size()) {
    const int64_t r = ReadSome(head.data() + got, head.size() - got);
    if (r < 0) {
      error = file_.Error();
      return false;
    }
    if (r == 0) break;
    got += static_cast<size_t>(r);
  }
  head.resize(got);
  ListEncoding named = matching.encoding;
  if (otherList) {
    const ListReading reading = OtherListReading(named, ansiIsGbk, head);
    named = reading.encoding;
    ansiIsGbk = reading.ansiIsGbk;
  }
  auto odd = [&](uint64_t size) {
    error = "cannot read " + path_ + ": a UTF-16 list of an odd number of bytes (" +
            std::to_string(size) + ")";
    return false;
  };
  // A list that does not tell its size is taken as even until its end shows.
  const uint64_t sized = told != 0 ? told : (got % 2 == 0 ? got : got + 1);
  if (told != 0 && IsOddUtf16(head, told)) return odd(told);
  encoding_ = DetectEncoding(head.substr(0, 3), sized);
  const bool named16 = named == ListEncoding::Utf16Le || named == ListEncoding::Utf16Be;
  size_t skip = MarkOf(encoding_).size();
  if (encoding_ == TextEncoding::Bytes && named16) {
    encoding_ =
        named == ListEncoding::Utf16Be ? TextEncoding::Utf16BeBare : TextEncoding::Utf16LeBare;
    skip = 0;
  }
  const std::string_view after = std::string_view(head).substr(std::min(skip, head.size()));
  fold_ = FoldEncodingFor(named, encoding_, after.substr(0, kFoldSample), ansiIsGbk);
  // A list of bytes is UTF-8 only when all of it is, as in memory: past its
  // head, a GBK list folded as UTF-8 would have the ASCII second bytes of its
  // characters folded, and would not meet the other lists' lines by its
  // characters. A file is looked at once more for that; a list that can be
  // read only once is kept on scratch space while it is looked at.
  const bool folds = FoldRuleFor(matching).Folds() || !job_.options.choices.lists.empty();
  if (folds && named == ListEncoding::Auto && encoding_ == TextEncoding::Bytes &&
      fold_ == FoldEncoding::Utf8 && got > kFoldSample) {
    bool utf8 = true;
    if (job_.ReadOnce(path_)) {
      if (!Spool(after, utf8, error)) return false;
    } else {
      utf8 = RestIsUtf8(job_, path_, kFoldSample - CutCharacterAtEnd(after.substr(0, kFoldSample)));
    }
    if (!utf8) fold_ = NotUtf8Fold(ansiIsGbk);
  }
  if (IsUtf16(encoding_)) decoder_ = std::make_unique<Utf16Decoder>(IsBigEndian(encoding_));

  auto take = [&](const char* bytes, size_t n) {
    if (!decoder_) return Feed(bytes, n);
    units_.resize(static_cast<size_t>(Utf16Decoder::MaxFormSize(n)));
    Feed(units_.data(), decoder_->Decode(bytes, n, units_.data()));
  };
  take(after.data(), after.size());
  std::string chunk(std::max<size_t>(block_, 4096), '\0');
  for (;;) {
    const int64_t r = spooled_ ? spooled_->Read(chunk.data(), chunk.size())
                               : ReadSome(chunk.data(), chunk.size());
    if (r < 0) {
      error = spooled_ ? spooled_->Error() : file_.Error();
      scratchFailed_ = spooled_ != nullptr;
      return false;
    }
    if (r == 0) break;
    take(chunk.data(), static_cast<size_t>(r));
  }
  if (told != 0 && raw_ != told) {
    error = ChangedWhileRead(path_);
    return false;
  }
  if (!file_.Unchanged()) {
    error = file_.Error();
    return false;
  }
  if (IsUtf16(encoding_) && (raw_ - skip) % 2 != 0) return odd(raw_);
  CutWhole(true);
  return true;
}

}  // namespace

bool StreamGroupLines(const std::vector<std::string>& paths, const Job& job, bool ansiIsGbk,
                      size_t block, const LineSink& line, FoundInputs& streamed,
                      DedupOutcome& outcome, bool otherLists) {
  JoinedEncoding joined;
  streamed.ends = {CutUnder(job.options.lineEnds), WrittenUnder(job.options.lineEnds, {})};
  bool firstEndFound = false;
  uint64_t lines = 0;
  FoldEncoding firstFold = FoldEncoding::Bytes;
  const FileIdentity standardOutput =
      job.IsStandard(outcome.outputPath) ? job.files.StandardOutputIdentity() : FileIdentity{};
  // Where a list read only once is kept while it is looked at: where the pieces go.
  const std::string scratch = job.options.tempFolder.empty() ? SplitPath(outcome.outputPath).folder
                                                             : job.options.tempFolder;
  for (size_t i = 0; i < paths.size(); ++i) {
    const std::string& path = paths[i];
    auto file = OpenGroupInput(job, path, standardOutput, outcome);
    if (!file) return false;
    if (i == 0) streamed.like = file->Identity();
    InputStream input(*file, path, job, scratch, block, streamed.ends, firstEndFound, line, lines);
    if (!input.Read(ansiIsGbk, otherLists, outcome.error)) {
      if (input.ScratchFailed()) {
        WriteFailed(job, outcome);
      } else {
        ReadFailed(job, path, outcome);
      }
      return false;
    }
    if (i == 0) firstFold = input.Fold();
    if (!joined.Add(input.Encoding(), input.FormBytes() > 0, input.RawBytes() > 0)) {
      outcome.error = path + ": a UTF-16 list and a list of bytes cannot be joined";
      ReadFailed(job, path, outcome);
      return false;
    }
  }
  // Lists without a line give the one empty line of an empty list.
  if (lines == 0) line({}, firstFold);
  streamed.encoding = joined.Encoding();
  return true;
}

}  // namespace chenglan
