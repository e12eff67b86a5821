// The program on Linux: a window of Qt 6, the progress lines on the terminal it
// was started from.
#include "program_start.h"
#include "start_up.h"

int main(int argc, char** argv) {
  if (!chenglan::qt::CanShowWindow()) return 1;
  chenglan::FileSystem& files = chenglan::app::StartProgram();
  const chenglan::qt::ProgramApplication application(argc, argv);
  chenglan::JobSettings settings = chenglan::qt::SystemJobSettings();
  settings.run.files = &files;
  chenglan::qt::ProgramMain(settings, chenglan::app::EndNow);
}
