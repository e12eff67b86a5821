#include "groups/group_stream.h"

#include <algorithm>
#include <cstring>
#include <memory>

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

// Whether the bytes of the list at path after its first skip bytes are UTF-8,
// read through a handle of their own; true when they cannot be read (the
// run's own reading then says why).
bool RestIsUtf8(const Job& job, const std::string& path, uint64_t skip) {
  std::string error;
  auto file = job.files.OpenInput(path, error);
  if (!file) return true;
  std::string chunk(size_t{1} << 20, '\0');
  size_t carried = 0;  // a character cut by the last read, at chunk's start
  for (;;) {
    const int64_t r = file->Read(chunk.data() + carried, chunk.size() - carried);
    if (r <= 0) return true;
    uint64_t got = static_cast<uint64_t>(r);
    if (skip > 0) {  // the head was looked at already
      const uint64_t drop = std::min<uint64_t>(skip, got);
      skip -= drop;
      got -= drop;
      if (got == 0) continue;
      std::memmove(chunk.data() + carried, chunk.data() + carried + drop, static_cast<size_t>(got));
    }
    const std::string_view seen(chunk.data(), carried + static_cast<size_t>(got));
    if (!ValidUtf8Prefix(seen)) return false;
    const size_t cut = CutCharacterAtEnd(seen);
    std::memmove(chunk.data(), seen.data() + seen.size() - cut, cut);
    carried = cut;
  }
}

// One input read to its end.
class InputStream {
 public:
  InputStream(InputFile& file, const std::string& path, const Job& job, size_t block,
              LineEnds& ends, bool& firstEndFound, const LineSink& line, uint64_t& lines)
      : file_(file),
        path_(path),
        job_(job),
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

 private:
  int64_t ReadSome(char* into, size_t n);
  void Feed(const char* form, size_t n);
  void CutWhole(bool atEnd);

  InputFile& file_;
  const std::string& path_;
  const Job& job_;
  size_t block_;
  LineEnds& ends_;
  bool& firstEndFound_;
  const LineSink& line_;
  uint64_t& lines_;
  TextEncoding encoding_ = TextEncoding::Bytes;
  FoldEncoding fold_ = FoldEncoding::Bytes;
  std::unique_ptr<Utf16Decoder> decoder_;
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
  // A list of bytes is UTF-8 only when all of it is: past its head, a GBK list
  // folded as UTF-8 would have the ASCII second bytes of its characters folded,
  // and would not meet the other lists' lines by its characters. A file is
  // looked at once more for that; standard input comes whole.
  const bool folds = matching.ignoreCase || matching.trim || matching.foldWidth ||
                     !job_.options.choices.lists.empty();
  if (folds && named == ListEncoding::Auto && encoding_ == TextEncoding::Bytes &&
      fold_ == FoldEncoding::Utf8 && got > kFoldSample && !job_.IsStandard(path_) &&
      !RestIsUtf8(job_, path_, kFoldSample - CutCharacterAtEnd(after.substr(0, kFoldSample)))) {
    fold_ = ansiIsGbk ? FoldEncoding::Gbk : FoldEncoding::MaybeGbk;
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
    const int64_t r = ReadSome(chunk.data(), chunk.size());
    if (r < 0) {
      error = file_.Error();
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
  for (size_t i = 0; i < paths.size(); ++i) {
    const std::string& path = paths[i];
    auto file = OpenGroupInput(job, path, standardOutput, outcome);
    if (!file) return false;
    if (i == 0) streamed.like = file->Identity();
    InputStream input(*file, path, job, block, streamed.ends, firstEndFound, line, lines);
    if (!input.Read(ansiIsGbk, otherLists, outcome.error)) {
      ReadFailed(job, path, outcome);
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
