/*
 * Builds the meter's text and draws it in place on standard error. MeterLine formats one phase.
 * TerminalMeter::Update works under a mutex: it restarts the phase clock when the phase changes,
 * stays silent for quietSeconds from the run's start, and limits redraws to one every 0.2 s. Erase
 * clears the line before a progress line is written. A Done update erases the line and sets the
 * phase to Done, so the next run starts its quiet time again.
 */
#include "cli_meter.h"

#include <algorithm>
#include <cstdio>

#include "cli_progress.h"

namespace chenglan::cli {

std::string MeterLine(const DedupProgress& progress, double seconds, const Translate& translate) {
  using Phase = DedupProgress::Phase;
  const unsigned percent = PercentDone(progress);
  char line[64];
  if (progress.phase == Phase::Sorting || progress.phase == Phase::Writing) {
    // The sort tells no fraction and the walk counts lines: no speed in bytes.
    const std::string phase =
        TextOf(translate, progress.phase == Phase::Sorting ? "sorting" : "writing");
    std::snprintf(line, sizeof line, "%s %3u%%", phase.c_str(), percent);
    return line;
  }
  const std::string phase =
      TextOf(translate, progress.phase == Phase::Reading ? "reading" : "merging");
  // The speed is bytes done over the phase's seconds: 620e6 bytes in 2 s gives "310 MB/s". At zero
  // seconds it shows 0 instead of dividing by zero.
  const double megabytes = seconds > 0 ? progress.done / seconds / 1e6 : 0;
  std::snprintf(line, sizeof line, "%s %3u%%  %.0f MB/s", phase.c_str(), percent, megabytes);
  return line;
}

std::optional<MeterErase> MeterEraseFor(bool isTerminal, const char* term,
                                        const std::function<bool()>& turnOnCodes) {
  if (!isTerminal || !CursorCommandsWork(term)) return std::nullopt;
  return turnOnCodes() ? MeterErase::Codes : MeterErase::Spaces;
}

TerminalMeter::TerminalMeter(std::function<void(std::string_view)> err, std::function<double()> now,
                             MeterErase erase, Translate translate, double quietSeconds)
    : err_(std::move(err)),
      now_(std::move(now)),
      translate_(std::move(translate)),
      quietSeconds_(quietSeconds),
      erase_(erase) {}

std::string TerminalMeter::Drawing(const std::string& line) {
  std::string drawing = "\r" + line;
  if (erase_ == MeterErase::Codes) return drawing + "\x1b[K";
  // Spaces cover the tail of a longer line drawn before. After a 22-character line, a 20-character
  // one gets 2 spaces.
  if (line.size() < drawnWidth_) drawing.append(drawnWidth_ - line.size(), ' ');
  drawnWidth_ = std::max(drawnWidth_, line.size());
  return drawing;
}

void TerminalMeter::Update(const DedupProgress& progress) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (progress.phase == DedupProgress::Phase::Done) {
    EraseLocked();
    phase_ = progress.phase;
    return;
  }
  const double now = now_();
  // A run that ends within a second shows no meter at all.
  if (phase_ == DedupProgress::Phase::Done) runStart_ = now;
  if (progress.phase != phase_) {
    phase_ = progress.phase;
    phaseStart_ = now;
    lastDraw_ = -1;
  }
  if (now - runStart_ < quietSeconds_) return;
  // A lastDraw_ of -1 (a new phase, or just erased) draws at once. The line where done reaches
  // total always draws, so the final percent is never skipped by the throttle.
  if (lastDraw_ >= 0 && now - lastDraw_ < 0.2 && progress.done != progress.total) return;
  lastDraw_ = now;
  // Back to the line's start, the line, and the rest of the old one cleared.
  err_(Drawing(MeterLine(progress, now - phaseStart_, translate_)));
  drawn_ = true;
}

void TerminalMeter::Erase() {
  std::lock_guard<std::mutex> lock(mutex_);
  EraseLocked();
}

void TerminalMeter::EraseLocked() {
  if (!drawn_) return;
  if (erase_ == MeterErase::Codes) {
    err_("\r\x1b[K");
  } else {
    std::string blank(drawnWidth_ + 2, ' ');  // CR, spaces over the line, CR
    blank.front() = blank.back() = '\r';
    err_(blank);
    drawnWidth_ = 0;
  }
  drawn_ = false;
  lastDraw_ = -1;  // drawn again at the next word
}

}  // namespace chenglan::cli
