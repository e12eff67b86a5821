// The one-line meter of a long run on standard error, while standard error is
// a terminal: the phase, the percent done and the speed, redrawn in place and
// erased before the next progress line. Runs in memory and in pieces alike.
#pragma once
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "cli_texts.h"
#include "run_dedup.h"

namespace chenglan::cli {

// "reading  42%  310 MB/s": seconds is the time the phase has taken so far;
// the phase's word through translate.
std::string MeterLine(const DedupProgress& progress, double seconds,
                      const Translate& translate = {});

// How the meter clears what it drew: with the terminal's erase-line command,
// or, on a console that refuses such commands (the classic console of Windows
// 7 and 8, or one whose virtual-terminal processing is off), by writing spaces
// over it.
enum class MeterErase { Codes, Spaces };

// The meter's way on standard error, or none: only on a terminal that can take
// cursor commands (term); codes when turnOnCodes, asked then, says the console
// takes them, else spaces.
std::optional<MeterErase> MeterEraseFor(bool isTerminal, const char* term,
                                        const std::function<bool()>& turnOnCodes);

class TerminalMeter {
 public:
  // err writes to the terminal; now tells seconds from any fixed moment; no
  // meter shows before a run has taken quietSeconds.
  TerminalMeter(std::function<void(std::string_view)> err, std::function<double()> now,
                MeterErase erase = MeterErase::Codes, Translate translate = {},
                double quietSeconds = 1);
  // Draws the line anew, at most five times a second, once the run has taken
  // quietSeconds; Done erases it.
  void Update(const DedupProgress& progress);
  // Erases the line if it is drawn.
  void Erase();

 private:
  void EraseLocked();
  // "\r" and the line, and what clears the rest of the line drawn before.
  std::string Drawing(const std::string& line);

  std::mutex mutex_;  // runs tell their progress from more than one thread
  std::function<void(std::string_view)> err_;
  std::function<double()> now_;
  bool drawn_ = false;
  DedupProgress::Phase phase_ = DedupProgress::Phase::Done;
  Translate translate_;
  double quietSeconds_;
  double runStart_ = 0;
  double phaseStart_ = 0;
  double lastDraw_ = -1;
  MeterErase erase_;
  size_t drawnWidth_ = 0;  // the widest line drawn since the last erase, for spaces
};

}  // namespace chenglan::cli
