// A table of the Windows dialog backend's system functions that records every
// call, in order, with copies of the structures as they are at the moment of the
// dialog call, and answers with prepared values: a path, 0, a multi-select list,
// a LOGFONTA and a point size. Backend() is the Windows backend over it.
//
//   DialogRecorder recorder;
//   recorder.fileAnswer = {1, "D:\\list.txt"};
//   FileDialog dialog(recorder.Backend());
//   dialog.OpenFile(...);
//   recorder.calls           -> {"GetActiveWindow", "lstrcpyA", "GetOpenFileNameA"}
//   recorder.fileDialogs[0]  -> the OPENFILENAMEA and the texts it pointed at
//
// Read the records after the calls have ended (no lock is taken).
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "win32/win32_dialog_backend.h"

namespace chenglan::testing {

// The handles the recorder hands out; the dialogs only pass them on.
inline HWND FakeWindow(uintptr_t value) { return reinterpret_cast<HWND>(value); }
inline HDC FakeDc(uintptr_t value) { return reinterpret_cast<HDC>(value); }

struct OpenFileNameRecord {
  std::string function;   // the dialog function that was called
  OPENFILENAMEA members;  // every member as passed, pointers included
  // The bytes the pointers led to; nullopt where the pointer was null.
  std::optional<std::string> filter;     // up to and including its first pair of NULs
  std::optional<std::string> file;       // all nMaxFile bytes of the buffer
  std::optional<std::string> fileTitle;  // up to its NUL
  std::optional<std::string> initialDir;
  std::optional<std::string> title;
  std::optional<std::string> defExt;
};

struct ChooseFontRecord {
  CHOOSEFONTA members;
  std::optional<LOGFONTA> font;  // *lpLogFont
};

struct FileAnswer {
  BOOL result = 0;
  std::string bytes;  // written to the start of lpstrFile, then a NUL where it fits
};

struct FontAnswer {
  BOOL result = 0;
  std::optional<LOGFONTA> font;  // written to *lpLogFont when given
  INT pointSizeTenths = 0;       // written to iPointSize
};

struct MulDivCall {
  int number, numerator, denominator;
};
struct AllocCall {
  UINT flags;
  SIZE_T bytes;
  HGLOBAL block;
};
struct MoveCall {
  const void* destination;
  const void* source;
  SIZE_T bytes;
};
struct DcCall {
  HWND window;
  HDC dc;
};

class DialogRecorder {
 public:
  DialogRecorder();
  DialogRecorder(const DialogRecorder&) = delete;
  DialogRecorder& operator=(const DialogRecorder&) = delete;

  const Win32DialogTable& Table() const { return table_; }
  // The backend over Table(); tests that change a function copy the table and
  // make a Win32DialogBackend of their own.
  const DialogBackend& Backend() const { return backend_; }

  // Global blocks allocated and not yet freed.
  std::size_t LiveBlocks() const { return blocks_.size(); }

  // What the recorder answers.
  HWND activeWindow = FakeWindow(0x5150);
  HDC screenDc = FakeDc(0x7d0);
  int logPixelsY = 96;
  bool failAllocation = false;  // GlobalAlloc answers null
  FileAnswer fileAnswer;        // for all four file dialog functions
  FontAnswer fontAnswer;

  // What it saw. calls holds the functions' names in the order of the calls.
  std::vector<std::string> calls;
  std::vector<std::string> copiedTexts;  // lstrcpyA's sources
  std::vector<OpenFileNameRecord> fileDialogs;
  std::vector<ChooseFontRecord> fontDialogs;
  std::vector<HWND> getDcWindows;
  std::vector<DcCall> releasedDcs;
  std::vector<std::pair<HDC, int>> deviceCapsQueries;
  std::vector<MulDivCall> mulDivs;
  std::vector<AllocCall> allocations;
  std::vector<HGLOBAL> frees;
  std::vector<MoveCall> moves;
  // Misuse seen: a block freed twice or unknown, an answer that does not fit...
  std::vector<std::string> faults;

 private:
  BOOL RecordFileDialog(const char* function, LPOPENFILENAMEA dialog);
  BOOL RecordChooseFont(LPCHOOSEFONTA dialog);

  Win32DialogTable table_;
  Win32DialogBackend backend_{table_};
  std::map<HGLOBAL, std::unique_ptr<unsigned char[]>> blocks_;
};

// Windows' MulDiv: number * numerator / denominator in 64 bits, rounded half away
// from zero; -1 when the denominator is 0 or the result does not fit.
int WindowsMulDiv(int number, int numerator, int denominator);

}  // namespace chenglan::testing
