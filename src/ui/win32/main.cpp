// chenglan-dedup.exe: a console program that shows MainWindow.
#include "live_temporaries.h"
#include "process_endings.h"
#include "start_up.h"

#include <utility>

namespace {

// The files the jobs are writing, for the endings that do not wait for them.
chenglan::LiveTemporaries live;

}  // namespace

int main() {
  chenglan::RemoveTemporariesOnEnding(live);
  const auto files = chenglan::NewSystemFileSystem(&live);
  chenglan::JobSettings settings = chenglan::win32::SystemJobSettings();
  settings.run.files = files.get();
  chenglan::win32::ProgramMain(std::move(settings), [] { live.RemoveAll(); });
}
