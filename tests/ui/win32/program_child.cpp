// The program with one change, for tests that end it at a chosen moment:
//   win32_program_child.exe MARKER ANSWER
//     its open-file dialog, once open, creates MARKER and then waits 20 s
//     before it answers ANSWER; a test closes the window meanwhile, and the
//     program must end at once without running the job.
//   win32_program_child.exe --writing MARKER ANSWER
//     its dialog answers ANSWER at once; the output's file, once it stands in
//     the folder and its first bytes are written, creates MARKER and then the
//     write waits 20 s; a test ends the session meanwhile. The files being
//     written are watched as the program watches them.
#include <memory>
#include <string>

#include "live_temporaries.h"
#include "start_up.h"
#include "win32/system_dialogs.h"

namespace {

chenglan::LiveTemporaries live;

void MakeMarker(const std::string& marker) {
  const HANDLE file = CreateFileA(marker.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  CloseHandle(file);
}

// A replacement file whose first write, once done, makes the marker and waits.
class PausingFile final : public chenglan::ReplacementFile {
 public:
  PausingFile(std::unique_ptr<chenglan::ReplacementFile> inner, std::string marker)
      : inner_(std::move(inner)), marker_(std::move(marker)) {}
  bool Write(std::string_view bytes) override {
    const bool written = inner_->Write(bytes);
    if (!paused_) {
      paused_ = true;
      MakeMarker(marker_);
      Sleep(20000);
    }
    return written;
  }
  bool Commit() override { return inner_->Commit(); }
  std::string Error() const override { return inner_->Error(); }

 private:
  std::unique_ptr<chenglan::ReplacementFile> inner_;
  std::string marker_;
  bool paused_ = false;
};

class PausingFileSystem final : public chenglan::ForwardingFileSystem {
 public:
  PausingFileSystem(chenglan::FileSystem* inner, std::string marker)
      : ForwardingFileSystem(inner), marker_(std::move(marker)) {}
  std::unique_ptr<chenglan::ReplacementFile> BeginReplace(const std::string& path,
                                                          const chenglan::FileIdentity& like,
                                                          std::string& error) override {
    auto file = ForwardingFileSystem::BeginReplace(path, like, error);
    if (!file) return file;
    return std::make_unique<PausingFile>(std::move(file), marker_);
  }

 private:
  std::string marker_;
};

}  // namespace

int main(int argc, char** argv) {
  const bool writing = argc == 4 && std::string(argv[1]) == "--writing";
  if (argc != 3 && !writing) return 2;
  const std::string marker = argv[argc - 2], answer = argv[argc - 1];
  chenglan::Win32DialogTable table = chenglan::SystemDialogTable();
  table.GetOpenFileNameA = [marker, answer, writing](LPOPENFILENAMEA dialog) -> BOOL {
    if (!writing) {
      MakeMarker(marker);
      Sleep(20000);
    }
    lstrcpynA(dialog->lpstrFile, answer.c_str(), static_cast<int>(dialog->nMaxFile));
    return TRUE;
  };
  chenglan::JobSettings settings = chenglan::win32::SystemJobSettings();
  const chenglan::Win32DialogBackend dialogs(table);
  settings.dialogs = &dialogs;
  if (!writing) chenglan::win32::ProgramMain(settings, [](int exitCode) { ExitProcess(exitCode); });
  const auto system = chenglan::NewSystemFileSystem(&live);
  PausingFileSystem files(system.get(), marker);
  settings.run.files = &files;
  chenglan::win32::ProgramMain(
      settings,
      [](int exitCode) {
        live.RemoveAll();
        ExitProcess(exitCode);
      },
      [](chenglan::win32::MainWindow& window) { window.OnSessionEnd([] { live.RemoveAll(); }); });
}
