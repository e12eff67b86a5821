// The program with one change: its open-file dialog, once open, creates a
// marker file and then waits 20 s before it answers a file. A test closes the
// window meanwhile; the program must end at once without running the job.
//   win32_program_child.exe MARKER ANSWER
#include <string>

#include "start_up.h"
#include "win32/win32_dialog_backend.h"

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  const std::string marker = argv[1], answer = argv[2];
  chenglan::Win32DialogTable table = chenglan::SystemDialogTable();
  table.GetOpenFileNameA = [marker, answer](LPOPENFILENAMEA dialog) -> BOOL {
    const HANDLE file = CreateFileA(marker.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    CloseHandle(file);
    Sleep(20000);
    lstrcpynA(dialog->lpstrFile, answer.c_str(), static_cast<int>(dialog->nMaxFile));
    return TRUE;
  };
  chenglan::JobSettings settings = chenglan::win32::SystemJobSettings();
  const chenglan::Win32DialogBackend dialogs(table);
  settings.dialogs = &dialogs;
  chenglan::win32::ProgramMain(settings);
}
