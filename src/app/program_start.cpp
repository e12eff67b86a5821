#include "program_start.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "live_temporaries.h"
#include "process_endings.h"

namespace chenglan::app {
namespace {

// Never destroyed: a signal that comes while the process ends, after the
// statics are gone, still finds it whole (a static object would be destroyed
// at exit, its virtual table with it).
LiveTemporaries& Live() {
  static LiveTemporaries* const live = new LiveTemporaries;
  return *live;
}

}  // namespace

FileSystem& StartProgram() {
  RemoveTemporariesOnEnding(Live());
  static const std::unique_ptr<FileSystem> files = NewSystemFileSystem(&Live());
  return *files;
}

void RemoveFilesBeingWritten() noexcept { Live().RemoveAll(); }

void EndNow(int exitCode) {
  RemoveFilesBeingWritten();
  std::fflush(nullptr);
  std::_Exit(exitCode);
}

}  // namespace chenglan::app
