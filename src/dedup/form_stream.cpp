#include "form_stream.h"

#include <algorithm>
#include <cstring>

#include "engine/parallel.h"

namespace chenglan {
namespace {

// UTF-16 bytes are read this many at a time on their way to the form.
constexpr size_t kRawChunk = size_t{4} << 20;
// Reads for less room than this are decoded into the stream's own bytes first.
constexpr size_t kSmallRead = 16;

}  // namespace

FormStream::FormStream(const std::vector<std::string>& paths, const Job& job,
                       const std::string& outputPath, LineEnd cut, std::unique_ptr<InputFile> first)
    : paths_(paths), job_(job), outputPath_(outputPath), cut_(cut), file_(std::move(first)) {
  // An output on standard output redirected to an input would be appended to
  // it, or would empty it before it is read.
  if (job.IsStandard(outputPath)) standardOutput_ = job.files.StandardOutputIdentity();
  if (file_) {
    path_ = paths_.front();
    like_ = file_->Identity();
    told_ = file_->Size();
    told_total_ = told_;
    next_ = 1;
  }
}

FormStream::~FormStream() = default;

bool FormStream::Fail(Failure failure, const std::string& path, std::string error) {
  failure_ = failure;
  failedPath_ = path;
  error_ = std::move(error);
  return false;
}

bool FormStream::OpenNext() {
  path_ = paths_[next_];
  bool writeFailed = false;
  std::string error;
  file_ = OpenRunInput(job_, path_, outputPath_, standardOutput_, error, writeFailed);
  if (!file_) return Fail(writeFailed ? Failure::Write : Failure::Read, path_, error);
  if (next_ == 0) like_ = file_->Identity();
  ++next_;
  told_ = file_->Size();
  told_total_ += told_;
  return true;
}

int64_t FormStream::ReadRaw(char* into, size_t n) {
  if (told_ != 0 && inputRead_ >= told_) {
    // A byte past the size it told means it grew while it was read.
    char probe = 0;
    const int64_t more = file_->Read(&probe, 1);
    if (more != 0) {
      Fail(Failure::Read, path_, more < 0 ? file_->Error() : ChangedWhileRead(path_));
      return -1;
    }
    atEnd_ = true;
    return 0;
  }
  if (told_ != 0) n = static_cast<size_t>(std::min<uint64_t>(n, told_ - inputRead_));
  const int64_t got = file_->Read(into, n);
  if (got < 0) {
    Fail(Failure::Read, path_, file_->Error());
    return -1;
  }
  if (got == 0) atEnd_ = true;
  inputRead_ += static_cast<uint64_t>(got);
  read_ += static_cast<uint64_t>(got);
  if (got > 0 && onRead && told_total_ > 0) onRead(read_, std::max(read_, told_total_));
  return got;
}

bool FormStream::ReadHead() {
  char head[3];
  size_t got = 0;
  while (got < sizeof head && !atEnd_) {
    const int64_t r = ReadRaw(head + got, sizeof head - got);
    if (r < 0) return false;
    got += static_cast<size_t>(r);
  }
  headRead_ = true;
  const std::string_view seen(head, got);
  // The whole size decides where it is told (an odd one is no UTF-16); else
  // the end does.
  if (told_ != 0 && IsOddUtf16(seen, told_)) {
    return Fail(Failure::Read, path_,
                "cannot read " + path_ + ": a UTF-16 list of an odd number of bytes (" +
                    std::to_string(told_) + ")");
  }
  inputEncoding_ = DetectEncoding(seen, told_);
  const std::string_view rest = seen.substr(MarkOf(inputEncoding_).size());
  if (IsUtf16(inputEncoding_)) {
    decoder_ = std::make_unique<Utf16Decoder>(IsBigEndian(inputEncoding_), true, unitForm_);
    char form[Utf16Decoder::MaxFormSize(1)];
    const size_t n = decoder_->Decode(rest.data(), rest.size(), form);
    Emitted(form, n);
    pending_.append(form, n);
  } else {
    Emitted(rest.data(), rest.size());
    pending_.append(rest);
  }
  return failure_ == Failure::None;
}

bool FormStream::Begin() {
  if (!file_ && !OpenNext()) return false;
  return headRead_ || ReadHead();
}

uint64_t FormStream::FormBound() const {
  const uint64_t after = told_ - std::min<uint64_t>(told_, MarkOf(inputEncoding_).size());
  return IsUtf16(inputEncoding_) ? Utf16Decoder::MaxFormSize(after) : after;
}

bool FormStream::PackUtf16() {
  if (given_ != 0 || !pending_.empty()) return unitForm_ == UnitForm::Packed;
  unitForm_ = UnitForm::Packed;
  if (decoder_) decoder_->SetForm(unitForm_);
  return true;
}

uint64_t FormStream::LinesBound() const {
  return (IsUtf16(inputEncoding_) ? told_ / 2 : told_) + 1;
}

void FormStream::Emitted(const char* form, size_t n) {
  if (n == 0) return;
  if (inputForm_ == 0) {
    // The first input with lines sets the output's encoding; only lines that
    // can be compared join it.
    if (!linesSeen_) {
      encoding_ = inputEncoding_;
      linesSeen_ = true;
    } else if (IsUtf16(encoding_) != IsUtf16(inputEncoding_)) {
      Fail(Failure::Read, path_, path_ + ": a UTF-16 list and a list of bytes cannot be joined");
    }
  }
  if (!firstEnd_) {
    const void* lf = std::memchr(form, '\n', n);
    if (lf != nullptr) {
      const size_t at = static_cast<size_t>(static_cast<const char*>(lf) - form);
      const char before = at > 0 ? form[at - 1] : (inputForm_ > 0 ? lastTwo_[1] : '\0');
      firstEnd_ = before == '\r' ? LineEnd::CrLf : LineEnd::Lf;
    }
  }
  lastTwo_[0] = n >= 2 ? form[n - 2] : lastTwo_[1];
  lastTwo_[1] = form[n - 1];
  inputForm_ += n;
  given_ += n;
}

size_t FormStream::Produce(char* out, size_t n) {
  if (!decoder_) {
    const int64_t got = ReadRaw(out, n);
    if (got <= 0) return 0;
    Emitted(out, static_cast<size_t>(got));
    return static_cast<size_t>(got);
  }
  if (!raw_) raw_.reset(new char[kRawChunk]);
  if (rawAt_ == rawEnd_) {
    const int64_t got = ReadRaw(raw_.get(), n < kSmallRead ? 4 : kRawChunk);
    if (got <= 0) return 0;
    rawAt_ = 0;
    rawEnd_ = static_cast<size_t>(got);
  }
  const char* held = raw_.get() + rawAt_;
  const size_t heldSize = rawEnd_ - rawAt_;
  if (n < kSmallRead) {
    char form[Utf16Decoder::MaxFormSize(4)];
    const size_t take = std::min<size_t>(heldSize, 4);
    const size_t w = decoder_->Decode(held, take, form);
    rawAt_ += take;
    Emitted(form, w);
    pending_.assign(form, w);
    pendingAt_ = 0;
    return 0;
  }
  // The most bytes whose form fits n.
  const size_t take = std::min(heldSize, (n / 3 - 1) * 2);
  const EngineTuning& tuning = job_.options.engine;
  const unsigned threads = tuning.threads != 0 ? tuning.threads : DefaultThreads();
  size_t w = 0;
  if (take == heldSize && !atEnd_ && threads >= 2 && take >= tuning.parallelBytes) {
    // Two cores: the next bytes are read while these are decoded, so that
    // reading and decoding take the time of one.
    if (!ahead_) ahead_.reset(new char[kRawChunk]);
    int64_t next = 0;
    w = Decode(held, take, out, &next);
    std::swap(raw_, ahead_);
    rawAt_ = 0;
    rawEnd_ = next > 0 ? static_cast<size_t>(next) : 0;
  } else {
    w = Decode(held, take, out, nullptr);
    rawAt_ += take;
  }
  Emitted(out, w);
  return w;
}

size_t FormStream::Decode(const char* bytes, size_t n, char* out, int64_t* next) {
  const EngineTuning& tuning = job_.options.engine;
  const unsigned threads = tuning.threads != 0 ? tuning.threads : DefaultThreads();
  if (threads < 2 || n < std::max<size_t>(tuning.parallelBytes, 4)) {
    if (next) *next = ReadRaw(ahead_.get(), kRawChunk);
    return decoder_->Decode(bytes, n, out);
  }
  // Two cores: each decodes half of the bytes straight into its place, the
  // second half's found by the size of the first's form; the first core also
  // reads the next bytes. The second half begins where a code unit begins,
  // and an odd byte at its end is carried by the stream's decoder.
  const size_t lead = decoder_->Carrying() ? 1 : 0;
  const size_t split = n / 2 + ((n / 2 - lead) % 2);
  const size_t tailEnd = split + (n - split) / 2 * 2;
  const bool packed = unitForm_ == UnitForm::Packed;
  if (packed && sideSize_ < n - split) {
    side_.reset(new char[static_cast<size_t>(Utf16Decoder::MaxFormSize(n - split))]);
    sideSize_ = n - split;
  }
  const Utf16Decoder before = *decoder_;  // as it stands before the first half
  size_t head = 0, tail = 0;
  ParallelFor(2, [&](size_t i) {
    if (i == 0) {
      if (next) *next = ReadRaw(ahead_.get(), kRawChunk);
      head = decoder_->Decode(bytes, split, out);
    } else {
      // The packed form's size is not counted ahead: its second half goes
      // beside and is moved after the first.
      char* to = packed ? side_.get() : out + static_cast<size_t>(before.DecodedSize(bytes, split));
      Utf16Decoder second(IsBigEndian(inputEncoding_), true, unitForm_);
      tail = second.Decode(bytes + split, tailEnd - split, to);
    }
  });
  if (packed) std::memcpy(out + head, side_.get(), tail);
  decoder_->Decode(bytes + tailEnd, n - tailEnd, out + head + tail);
  return head + tail;
}

bool FormStream::EndInput() {
  if (decoder_ && decoder_->Carrying()) {
    return Fail(Failure::Read, path_,
                "cannot read " + path_ + ": a UTF-16 list of an odd number of bytes (" +
                    std::to_string(inputRead_) + ")");
  }
  if (told_ != 0 && inputRead_ < told_) {
    return Fail(Failure::Read, path_,
                "cannot read " + path_ + ": the file was shorter than its size");
  }
  if (!file_->Unchanged()) return Fail(Failure::Read, path_, file_->Error());
  // A list of a mark alone has no lines: it sets the encoding only until a
  // list with lines comes.
  if (inputForm_ == 0 && inputRead_ > 0 && !linesSeen_ && !markSeen_) {
    encoding_ = inputEncoding_;
    markSeen_ = true;
  }
  const bool ended =
      cut_ == LineEnd::CrLf ? lastTwo_[0] == '\r' && lastTwo_[1] == '\n' : lastTwo_[1] == '\n';
  if (inputForm_ > 0 && !ended && next_ < paths_.size()) pending_ = LineTerminator(cut_);
  pendingAt_ = 0;
  file_.reset();
  decoder_.reset();
  headRead_ = false;
  atEnd_ = false;
  inputEncoding_ = TextEncoding::Bytes;
  told_ = inputRead_ = inputForm_ = 0;
  lastTwo_[0] = lastTwo_[1] = '\0';
  return true;
}

int64_t FormStream::Read(char* into, size_t n) {
  if (n == 0) return 0;
  for (;;) {
    if (failure_ != Failure::None) return -1;
    if (pendingAt_ < pending_.size()) {
      const size_t k = std::min(n, pending_.size() - pendingAt_);
      std::memcpy(into, pending_.data() + pendingAt_, k);
      pendingAt_ += k;
      if (pendingAt_ == pending_.size()) {
        pending_.clear();
        pendingAt_ = 0;
      }
      return static_cast<int64_t>(k);
    }
    if (!file_) {
      if (next_ == paths_.size()) return 0;
      if (!OpenNext()) return -1;
    }
    if (!headRead_) {
      ReadHead();
      continue;
    }
    if (atEnd_) {
      EndInput();
      continue;
    }
    const size_t got = Produce(into, n);
    if (failure_ != Failure::None) return -1;
    if (got > 0) return static_cast<int64_t>(got);
  }
}

void ReportFailure(const FormStream& stream, const Job& job, DedupOutcome& outcome) {
  outcome.error = stream.Error();
  if (stream.Failed() == FormStream::Failure::Write) return WriteFailed(job, outcome);
  ReadFailed(job, stream.FailedPath(), outcome);
}

}  // namespace chenglan
