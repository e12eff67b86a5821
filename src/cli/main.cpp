// chenglan-dedup-cli [--mode 1|2] [--line-ends auto|crlf|lf] [--union] [-o OUTPUT]
//                    [--memory SIZE] [--temp-dir DIR] [-q] FILE...
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>
#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#define isatty _isatty
#else
#include <libintl.h>
#include <time.h>
#include <unistd.h>

#include <clocale>
#endif

#include "cli_meter.h"
#include "cli_progress.h"
#include "cli_run.h"
#include "cli_texts.h"
#include "live_temporaries.h"
#include "process_endings.h"

namespace {

// The files the runs are writing, for the endings that do not wait for them.
chenglan::LiveTemporaries live;

std::function<void(std::string_view)> WriterTo(std::FILE* stream) {
  return [stream](std::string_view bytes) {
    std::fwrite(bytes.data(), 1, bytes.size(), stream);
    std::fflush(stream);
  };
}

// Progress lines as this system ends lines: CR LF on Windows, LF elsewhere.
std::function<void(std::string_view)> LineWriterTo(std::FILE* stream) {
#ifdef _WIN32
  return WriterTo(stream);
#else
  return
      [write = WriterTo(stream)](std::string_view line) { write(chenglan::WithLfLineEnd(line)); };
#endif
}

// The companion's own texts in the user's language: the gettext catalogue
// under a Chinese locale on Linux; on Windows, whose static build has no
// gettext, the same catalogue compiled in, by the user's interface language.
chenglan::cli::Translate UserTranslate() {
#ifdef _WIN32
  return chenglan::cli::TranslateForLanguage(GetUserDefaultUILanguage());
#else
  // Messages only: the rest of the locale (number formats, character classes)
  // stays "C", which the runs rely on.
  if (std::setlocale(LC_MESSAGES, "") == nullptr) return {};
  // The catalogues beside the program, installed or in the build tree:
  // <bin>/../share/locale.
  std::string dir = "/usr/share/locale";
  char self[4096];
  const ssize_t length = ::readlink("/proc/self/exe", self, sizeof self - 1);
  if (length > 0) {
    const std::string program(self, static_cast<size_t>(length));
    dir = program.substr(0, program.rfind('/')) + "/../share/locale";
  }
  static constexpr char kDomain[] = "chenglan-dedup-cli";
  ::bindtextdomain(kDomain, dir.c_str());
  // The program writes UTF-8 whatever the locale's character set.
  ::bind_textdomain_codeset(kDomain, "UTF-8");
  ::bind_textdomain_codeset("libc", "UTF-8");
  return [](const char* english) { return std::string(::dgettext(kDomain, english)); };
#endif
}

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

int main(int argc, char** argv) {
#ifdef _WIN32
  // Progress lines carry their own CR LF; no text mode may add another CR.
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
#endif
  chenglan::RemoveTemporariesOnEnding(live);
  const auto files = chenglan::NewSystemFileSystem(&live);
  const std::vector<std::string> args(argv + 1, argv + argc);
  chenglan::cli::CliEnvironment env;
  env.out = WriterTo(stdout);
  env.err = WriterTo(stderr);
#ifndef _WIN32
  // A Windows console shows control bytes as signs; a terminal acts on them.
  env.errIsTerminal = ::isatty(STDERR_FILENO) != 0;
#endif
  env.files = files.get();
  env.translate = UserTranslate();
  const char* term = std::getenv("TERM");
  const bool colours = chenglan::cli::ColoursWanted(std::getenv("NO_COLOR"), term);
  env.progress =
      chenglan::cli::ConsoleOrPlainProgress(colours ? chenglan::OpenStdoutConsole : nullptr,
                                            chenglan::LocalClockNow, LineWriterTo(stdout));
  env.errProgress = [err = LineWriterTo(stderr), escape = env.errIsTerminal](
                        std::string_view message, int32_t) {
    err(chenglan::FormatProgressLine(
        chenglan::LocalClockNow(),
        escape ? chenglan::EscapeControlBytes(message) : std::string(message)));
  };
  // Long runs show a meter on standard error while it is a terminal; it is
  // erased before each progress line, which may go to the same screen.
  // (Not <chrono>: its texts do not convert to the Windows build's code page.)
  const std::optional<chenglan::cli::MeterErase> erase = chenglan::cli::MeterEraseFor(
      isatty(fileno(stderr)) != 0, term, chenglan::TurnOnStderrTerminalCodes);
  chenglan::cli::TerminalMeter meter(
      env.err,
      [] {
#ifdef _WIN32
        return static_cast<double>(GetTickCount64()) / 1e3;
#else
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
#endif
      },
      erase.value_or(chenglan::cli::MeterErase::Codes), env.translate, MeterDelay());
  if (erase) {
    env.meter = [&meter](const chenglan::DedupProgress& p) { meter.Update(p); };
    auto erasingFirst = [&meter](chenglan::ProgressSink lines) -> chenglan::ProgressSink {
      return [&meter, lines](std::string_view message, int32_t colour) {
        meter.Erase();
        lines(message, colour);
      };
    };
    env.progress = erasingFirst(env.progress);
    env.errProgress = erasingFirst(env.errProgress);
  }
  return chenglan::cli::CliMain(args, env);
}
