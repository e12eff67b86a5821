#include "start_up.h"

#include <utility>

#include "console_title.h"
#include "executable_folder.h"
#include "file_dialog.h"
#include "message_loop.h"

namespace chenglan::win32 {

JobSettings SystemJobSettings() {
  JobSettings settings{.dialogs = &SystemDialogBackend(), .dialogStartFolder = ExecutableFolder()};
  // A list larger than memory takes minutes: the console's title says how far it is.
  settings.run.meter = TitleMeter(SystemConsoleTitle());
  return settings;
}

std::unique_ptr<MainWindow> StartUp(JobSettings settings) {
  auto window = std::make_unique<MainWindow>(std::move(settings));
  ShowWindow(window->Controls().window, SW_SHOW);
  return window;
}

void ProgramMain(const JobSettings& settings, const std::function<void(int exitCode)>& end,
                 const std::function<void(MainWindow&)>& afterShow) {
  const std::unique_ptr<MainWindow> window = StartUp(settings);
  if (afterShow) afterShow(*window);
  PumpMessages(window->Controls().window);
  // Never waits for a worker: the end comes while the window still exists.
  end(0);
}

}  // namespace chenglan::win32
