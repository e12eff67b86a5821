// The inputs of a run as one stream of lines in the form the engine sorts:
// each input opened as it is reached, its mark taken off, UTF-16 decoded as it
// is read, and its last line ended where it ends (with the terminator of the
// rule that cuts the lines), so that lines of two inputs never run together.
// Read once, from the first byte to the last: standard input among the inputs
// is never read twice. Each input is checked as it ends, as a whole read
// checks a file: as many bytes as it had when it was opened, and unchanged.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "dedup_steps.h"
#include "engine/line_scan.h"
#include "system/file_system.h"
#include "text/text_encoding.h"

namespace chenglan {

class FormStream final : public InputFile {
 public:
  // first: the first input, already opened and checked (its "目录" said), or
  // null to open it here. Every other input is opened here, "目录" said first.
  FormStream(const std::vector<std::string>& paths, const Job& job, const std::string& outputPath,
             LineEnd cut, std::unique_ptr<InputFile> first = nullptr);
  ~FormStream() override;

  // Told the input bytes read so far and the sizes of the inputs opened so
  // far, on the reading thread.
  std::function<void(uint64_t done, uint64_t total)> onRead;

  // Opens the first input and reads its mark; false on a failure.
  bool Begin();
  // After Begin: the most bytes of form the first input can give, and the
  // most lines; its size when it does not tell one.
  uint64_t FormBound() const;
  uint64_t LinesBound() const;

  uint64_t Size() const override { return 0; }
  int64_t Read(char* into, size_t n) override;
  std::string Error() const override { return error_; }

  // Why the stream failed: an input that could not be read (the path names
  // it), or an output that an input cannot be replaced with.
  enum class Failure { None, Read, Write };
  Failure Failed() const { return failure_; }
  const std::string& FailedPath() const { return failedPath_; }

  // Once read to the end: the output's encoding (the first input with lines
  // sets it; until one comes, the first mark), and the first line end of the
  // inputs' own bytes.
  TextEncoding Encoding() const { return encoding_; }
  std::optional<LineEnd> FirstEnd() const { return firstEnd_; }
  // The first input's identity, whose permission bits a new output takes.
  const FileIdentity& Like() const { return like_; }
  uint64_t BytesRead() const { return read_; }

  // UTF-16 inputs from now on in the packed form (text/packed_units.h), for
  // a run whose lines only go to sorted runs and back to UTF-16; only while
  // no form has been given. Whether it is taken.
  bool PackUtf16();
  // The form UTF-16 inputs are given in.
  UnitForm Units() const { return unitForm_; }

 private:
  bool Fail(Failure failure, const std::string& path, std::string error);
  bool OpenNext();
  bool ReadHead();
  bool EndInput();
  // Reads up to n bytes of the current input; -1 on a failure (the stream
  // has failed), 0 at its end.
  int64_t ReadRaw(char* into, size_t n);
  // Form bytes of the current input, into out (room for n): how many; 0
  // when they went to pending_ (room for fewer than a few).
  size_t Produce(char* out, size_t n);
  void Emitted(const char* form, size_t n);
  // UTF-16 bytes into their form at out, on two threads when they are many;
  // with next, the input's next bytes are read meanwhile into ahead_ (how
  // many, or -1, in *next).
  size_t Decode(const char* bytes, size_t n, char* out, int64_t* next);

  const std::vector<std::string>& paths_;
  const Job& job_;
  const std::string& outputPath_;
  LineEnd cut_;
  FileIdentity standardOutput_;
  FileIdentity like_;
  size_t next_ = 0;  // the next input to open
  std::unique_ptr<InputFile> file_;
  std::string path_;
  bool headRead_ = false;
  TextEncoding inputEncoding_ = TextEncoding::Bytes;
  std::unique_ptr<Utf16Decoder> decoder_;
  uint64_t told_ = 0;       // the current input's size when opened
  uint64_t inputRead_ = 0;  // and its bytes read
  uint64_t inputForm_ = 0;  // its form bytes given
  char lastTwo_[2] = {};    // its last two form bytes
  bool atEnd_ = false;      // of the current input
  std::string pending_;     // form bytes to give before anything else
  size_t pendingAt_ = 0;
  std::unique_ptr<char[]> raw_;    // UTF-16 bytes on their way to the form
  size_t rawAt_ = 0, rawEnd_ = 0;  // those read and not yet decoded (none at the end)
  std::unique_ptr<char[]> ahead_;  // the next bytes, read while these are decoded
  UnitForm unitForm_ = UnitForm::Utf8Shaped;
  std::unique_ptr<char[]> side_;  // the packed form of a second half, before its place is known
  size_t sideSize_ = 0;           // the input bytes it has room for
  uint64_t given_ = 0;            // form bytes of all inputs

  TextEncoding encoding_ = TextEncoding::Bytes;
  bool linesSeen_ = false, markSeen_ = false;
  std::optional<LineEnd> firstEnd_;
  uint64_t read_ = 0, told_total_ = 0;
  Failure failure_ = Failure::None;
  std::string failedPath_, error_;
};

// Logs why the stream failed and marks the run failed.
void ReportFailure(const FormStream& stream, const Job& job, DedupOutcome& outcome);

}  // namespace chenglan
