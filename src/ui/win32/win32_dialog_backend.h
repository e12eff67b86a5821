// The dialog backend of Windows: each request becomes the structure that the
// system's common dialog takes, built step by step through a table of the
// system's functions (SystemDialogTable in the program, recorders in tests).
#pragma once
#include <functional>

#include "dialog_request.h"

// The system's headers on Windows; elsewhere, where only the tests build this
// backend, declarations with the same names, members and meanings (CMake
// chooses the folder of win32_api.h).
#include "win32_api.h"

namespace chenglan {

// What separates a folder from a name in the paths the system's dialogs report.
inline constexpr char kPathSeparator = '\\';

// One member per system function that the backend calls, named as the
// function. Every member must be set; the backend checks none of them.
struct Win32DialogTable {
  std::function<HWND()> GetActiveWindow;
  std::function<LPSTR(LPSTR destination, LPCSTR source)> lstrcpyA;

  std::function<BOOL(LPOPENFILENAMEA)> GetOpenFileNameA;
  std::function<BOOL(LPOPENFILENAMEA)> GetOpenFileNamePreview;  // msvfw32, no A suffix
  std::function<BOOL(LPOPENFILENAMEA)> GetSaveFileNameA;
  std::function<BOOL(LPOPENFILENAMEA)> GetSaveFileNamePreviewA;
  std::function<BOOL(LPCHOOSEFONTA)> ChooseFontA;

  std::function<HDC(HWND)> GetDC;
  std::function<int(HWND, HDC)> ReleaseDC;
  std::function<int(HDC, int index)> GetDeviceCaps;
  std::function<int(int number, int numerator, int denominator)> MulDiv;

  std::function<HGLOBAL(UINT flags, SIZE_T bytes)> GlobalAlloc;
  std::function<HGLOBAL(HGLOBAL)> GlobalFree;  // null when freed
  // Windows' headers make RtlMoveMemory a function-like macro: call the member
  // as (table.RtlMoveMemory)(...) so that the macro is not expanded.
  std::function<void(void* destination, const void* source, SIZE_T bytes)> RtlMoveMemory;

  // Handles every window message waiting in the calling thread's queue, one
  // after another, until none is left or the next one is a quit message, which
  // stays in the queue.
  std::function<void()> PumpMessages;
};

class Win32DialogBackend final : public DialogBackend {
 public:
  // The table must outlive the backend.
  explicit Win32DialogBackend(const Win32DialogTable& table) : table_(&table) {}

  std::optional<std::vector<std::string>> AskForFiles(const FileRequest& request) const override;
  std::optional<FontChoice> AskForFont(const FontRequest& request) const override;

 private:
  const Win32DialogTable* table_;
};

}  // namespace chenglan
