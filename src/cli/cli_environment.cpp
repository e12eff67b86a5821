#include "cli_environment.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>

#include "cli_meter.h"
#include "cli_progress.h"
#include "cli_system.h"

namespace chenglan::cli {
namespace {

// The meter's quiet first second, or what CHENGLAN_METER_DELAY says (seconds):
// tests on a terminal set it to 0 to see the meter without waiting on a clock.
double MeterDelay() {
  const char* text = std::getenv("CHENGLAN_METER_DELAY");
  if (text == nullptr || *text == '\0') return 1;
  char* end = nullptr;
  const double seconds = std::strtod(text, &end);
  return *end == '\0' && seconds >= 0 ? seconds : 1;
}

}  // namespace

CliEnvironment ProcessEnvironment(FileSystem& files) {
  StreamsInBinary();
  CliEnvironment env;
  env.out = OurWordsTo(stdout);
  env.err = OurWordsTo(stderr);
  env.errSaid = SaidTo(stderr);
  env.errIsTerminal = StderrActsOnControlBytes();
  env.files = &files;
  env.translate = UserTranslate();
  const char* term = std::getenv("TERM");
  const bool colours = ColoursWanted(std::getenv("NO_COLOR"), term);
  env.progress = ConsoleOrPlainProgress(colours ? OpenStdoutConsole : nullptr, LocalClockNow,
                                        ProgressLinesTo(stdout));
  env.errProgress = [err = ProgressLinesTo(stderr), escape = env.errIsTerminal](
                        std::string_view message, int32_t) {
    err(FormatProgressLine(LocalClockNow(),
                           escape ? EscapeControlBytes(message) : std::string(message)));
  };
  // Long runs show a meter on standard error while it is a terminal; it is
  // erased before each progress line, which may go to the same screen.
  const std::optional<MeterErase> erase =
      MeterEraseFor(StderrIsTerminal(), term, TurnOnStderrTerminalCodes);
  if (erase) {
    auto meter = std::make_shared<TerminalMeter>(env.err, SteadySeconds, *erase, env.translate,
                                                 MeterDelay());
    env.meter = [meter](const DedupProgress& p) { meter->Update(p); };
    auto erasingFirst = [meter](ProgressSink lines) -> ProgressSink {
      return [meter, lines](std::string_view message, int32_t colour) {
        meter->Erase();
        lines(message, colour);
      };
    };
    env.progress = erasingFirst(env.progress);
    env.errProgress = erasingFirst(env.errProgress);
  }
  return env;
}

}  // namespace chenglan::cli
