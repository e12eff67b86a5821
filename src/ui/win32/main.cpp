// chenglan-dedup.exe: a console program that shows MainWindow.
#include "program_start.h"
#include "start_up.h"

int main() {
  chenglan::FileSystem& files = chenglan::app::StartProgram();
  chenglan::JobSettings settings = chenglan::win32::SystemJobSettings();
  settings.run.files = &files;
  chenglan::win32::ProgramMain(settings, chenglan::app::EndNow, [](chenglan::win32::MainWindow& w) {
    // The system sends no console event to a process with windows.
    w.OnSessionEnd(chenglan::app::RemoveFilesBeingWritten);
  });
}
