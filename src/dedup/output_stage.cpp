/*
 * Carries a run's output from the counted groups to files on disk. OutputFile::Open makes each
 * file: the main output, and any extra ones from OpenAlso, each a replacement written in blocks.
 * OutputStage holds these files and writes results and errors into outcome_. The calls go Report,
 * Open and any OpenAlso, then the appends, then Flush and Commit. A failure at any step sets
 * outcome_.error and ends in WriteFailed.
 */
#include "output_stage.h"

#include "messages.h"

namespace chenglan {

std::unique_ptr<OutputFile> OutputFile::Open(const Job& job, const std::string& path,
                                             const FileIdentity& like, TextEncoding encoding,
                                             LineEnd end, std::string& error, UnitForm units) {
  auto file = job.IsStandard(path) ? job.files.OpenStandardOutput(error)
                                   : job.files.BeginReplace(path, like, error);
  if (!file) return nullptr;
  const std::string_view mark = MarkOf(encoding);
  // The mark is written straight to the file before the UTF-16 wrapper is put on, so its bytes go
  // out as MarkOf gives them and are not converted again.
  if (!mark.empty() && !file->Write(mark)) {
    error = file->Error();
    return nullptr;  // gone with its temporary file
  }
  if (IsUtf16(encoding)) file = Utf16Output(std::move(file), IsBigEndian(encoding), units);
  return std::unique_ptr<OutputFile>(new OutputFile(std::move(file), end));
}

OutputStage::OutputStage(const Job& job, const FileIdentity& like, TextEncoding encoding,
                         LineEnd written, DedupOutcome& outcome, UnitForm units)
    : job_(job),
      like_(like),
      encoding_(encoding),
      units_(units),
      written_(written),
      outcome_(outcome) {}

int OutputStage::AskMode() {
  // The answer is cached after the first asking. The second query is made only when the first does
  // not answer 1.
  if (mode_ < 0) mode_ = job_.mode1Query() == 1 ? 1 : (job_.mode2Query() == 1 ? 2 : 0);
  return mode_;
}

void OutputStage::Report(uint64_t lines, uint64_t duplicates) {
  using messages::kColourProgress;
  outcome_.lines = lines;
  outcome_.duplicates = duplicates;
  job_.log(messages::kSorted, kColourProgress);
  job_.log(Join(messages::kToDeletePrefix, std::to_string(duplicates) + messages::kToDeleteSuffix),
           kColourProgress);
  job_.log(messages::kDeleted, kColourProgress);
  // Asked here, the radio buttons count as they stand after the duplicates are known.
  AskMode();
  job_.log(Join(messages::kFilePath, job_.filePath), kColourProgress);
}

bool OutputStage::Open() {
  // OutputFile::Open writes its failure into outcome_.error, which WriteFailed then reports.
  output_ = OutputFile::Open(job_, outcome_.outputPath, like_, encoding_, written_, outcome_.error,
                             units_);
  if (!output_) WriteFailed(job_, outcome_);
  return output_ != nullptr;
}

OutputFile* OutputStage::OpenAlso(const std::string& path) {
  auto file = OutputFile::Open(job_, path, like_, encoding_, written_, outcome_.error, units_);
  if (!file) {
    WriteFailed(job_, outcome_);
    return nullptr;
  }
  // The file is held by unique_ptr, so the pointer returned stays valid as also_ grows.
  also_.push_back(std::move(file));
  return also_.back().get();
}

void OutputStage::TellMeter(uint64_t done) const {
  job_.options.meter({DedupProgress::Phase::Writing, done, meterTotal_});
}

void OutputStage::Flush() {
  // The final meter report carries whatever count the appends reached, even between report steps.
  if (metered_) TellMeter();
  flushed_ = true;
  for (auto& file : also_) {
    // The extra files are flushed before the output. Once one fails, later files are not flushed
    // and the first error is the one kept.
    if (flushed_ && !file->Flush()) {
      flushed_ = false;
      flushError_ = file->Error();
    }
  }
  if (flushed_ && !output_->Flush()) {
    flushed_ = false;
    flushError_ = output_->Error();
  }
}

void OutputStage::Commit() {
  // A failed flush is reported here, before anything is checked or moved.
  if (!flushed_) return Failed(flushError_);
  // All on disk before any moves: only a move itself can fail once one is made.
  for (auto& file : also_) {
    if (!file->Ready()) return Failed(file->Error());
  }
  if (!output_->Ready()) return Failed(output_->Error());
  // The extra files are moved before the output, so the output is the last to replace its target.
  for (auto& file : also_) {
    if (!file->Commit()) return Failed(file->Error());
  }
  if (!output_->Commit()) return Failed(output_->Error());
  job_.log(messages::kFinished, messages::kColourProgress);
}

void OutputStage::Failed(const std::string& error) {
  outcome_.error = error;
  WriteFailed(job_, outcome_);
}

}  // namespace chenglan
