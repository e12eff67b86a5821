#include "win32_job_window.h"

#include <memory>

namespace chenglan::win32 {
namespace {

bool IsChecked(HWND radio) { return SendMessageA(radio, BM_GETCHECK, 0, 0) == BST_CHECKED; }

// Everything a job needs, made at the click and released when the job ends.
// The thread gets it as its parameter: there is no global state to look it up in.
struct Job {
  Win32JobWindow window;
  JobSettings settings;
};

DWORD WINAPI JobThread(LPVOID parameter) {
  const std::unique_ptr<Job> job(static_cast<Job*>(parameter));
  DedupJob(job->window, job->settings);
  return 0;
}

}  // namespace

void Win32JobWindow::SetOpenButtonEnabled(bool enabled) {
  EnableWindow(openButton_, enabled ? TRUE : FALSE);
}

bool Win32JobWindow::IsMode1RadioChecked() { return IsChecked(mode1Radio_); }
bool Win32JobWindow::IsMode2RadioChecked() { return IsChecked(mode2Radio_); }

void OnOpenFileClick(const MainWindowControls& controls, const JobSettings& settings) {
  EnableWindow(controls.openButton, FALSE);
  auto job = std::make_unique<Job>(Job{Win32JobWindow(controls), settings});
  // Default stack, runs at once; nothing ever waits for it or reads its exit code.
  const HANDLE thread = CreateThread(nullptr, 0, JobThread, job.get(), 0, nullptr);
  if (thread == nullptr) return;
  job.release();  // the thread owns it now
  CloseHandle(thread);
}

}  // namespace chenglan::win32
