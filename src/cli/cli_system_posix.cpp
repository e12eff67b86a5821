#include <libintl.h>
#include <time.h>
#include <unistd.h>

#include <clocale>

#include "cli_system.h"
#include "progress_log.h"

namespace chenglan::cli {

void StreamsInBinary() {}  // POSIX streams have no text mode

namespace {

void Write(std::FILE* stream, std::string_view bytes) {
  std::fwrite(bytes.data(), 1, bytes.size(), stream);
  std::fflush(stream);
}

}  // namespace

std::function<void(std::string_view)> OurWordsTo(std::FILE* stream) {
  return [stream](std::string_view bytes) { Write(stream, bytes); };
}

std::function<void(const Said&)> SaidTo(std::FILE* stream) {
  return [stream](const Said& said) { Write(stream, said.Bytes()); };
}

std::function<void(std::string_view)> ProgressLinesTo(std::FILE* stream) {
  return [stream](std::string_view line) { Write(stream, WithLfLineEnd(line)); };
}

bool StderrIsTerminal() { return ::isatty(STDERR_FILENO) != 0; }

bool StderrActsOnControlBytes() { return StderrIsTerminal(); }

Translate UserTranslate() {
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
}

double SteadySeconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

}  // namespace chenglan::cli
