#include "start_up.h"

#include <utility>

#include "console_title.h"
#include "executable_folder.h"
#include "file_dialog.h"
#include "message_loop.h"

namespace chenglan::win32 {

std::unique_ptr<MainWindow> StartUp(JobSettings settings) {
  auto window = std::make_unique<MainWindow>(std::move(settings));
  ShowWindow(window->Controls().window, SW_SHOW);
  return window;
}

void ProgramMain(JobSettings settings, void (*beforeEnd)()) {
  const std::unique_ptr<MainWindow> window = StartUp(std::move(settings));
  window->OnSessionEnd(beforeEnd);
  PumpMessages(window->Controls().window);
  // Never waits for a worker: the process ends here, and its threads with it.
  if (beforeEnd) beforeEnd();
  ExitProcess(0);
}

JobSettings SystemJobSettings() {
  JobSettings settings{.dialogs = &SystemDialogBackend(), .runDirectory = ExecutableFolder()};
  // A list larger than memory takes minutes: the console's title says how far it is.
  settings.run.meter = TitleMeter(SystemConsoleTitle());
  return settings;
}

}  // namespace chenglan::win32
