/*
 * Implements the recorder's table of system functions. Each lambda set up in the constructor
 * appends its function's name to calls, stores its arguments in the matching list, and returns an
 * answer taken from the public fields. A test therefore sets those fields first, runs the backend,
 * and then reads the lists. The four file dialog entries share RecordFileDialog, and ChooseFontA
 * goes through RecordChooseFont; both copy the structure and the texts it points at before they
 * write the answer. GlobalAlloc hands out real heap blocks that stay owned by blocks_ until
 * GlobalFree. Misuse is appended to faults rather than stopping the test.
 */
#include "dialog_recorder.h"

#include <climits>
#include <cstdlib>
#include <cstring>

namespace chenglan::testing {
namespace {

// A null pointer gives nullopt rather than an empty string, so a test can tell a text that was not
// given from one given as "".
std::optional<std::string> TextAt(const char* text) {
  if (text == nullptr) return std::nullopt;
  return std::string(text);
}

// A filter list ends at its first empty string: the first pair of NULs.
std::optional<std::string> FilterAt(const char* list) {
  if (list == nullptr) return std::nullopt;
  // Example: "A\0*.a\0\0" stops at length 5, where bytes 5 and 6 are both NUL, and the copy keeps
  // length + 2 = 7 bytes, both closing NULs included.
  std::size_t length = 0;
  while (!(list[length] == '\0' && list[length + 1] == '\0')) ++length;
  return std::string(list, length + 2);
}

}  // namespace

// The product is formed in 64 bits, so multiplying two ints cannot overflow before the division.
int WindowsMulDiv(int number, int numerator, int denominator) {
  if (denominator == 0) return -1;
  const int64_t product = static_cast<int64_t>(number) * numerator;
  int64_t quotient = product / denominator;
  const int64_t remainder = product % denominator;
  // Division truncates toward zero, so a remainder of at least half the denominator moves the
  // quotient one step away from zero, toward the sign of the true result. Example: 11 * 96 = 1056,
  // and 1056 / 72 is 14 remainder 48; 96 >= 72 makes it 15. For -3 / 2 the quotient is -1 and the
  // remainder -1; 2 >= 2 and the signs differ, so the result is -2.
  if (2 * std::llabs(remainder) >= std::llabs(static_cast<int64_t>(denominator))) {
    quotient += (product < 0) != (denominator < 0) ? -1 : 1;
  }
  // A result outside int gives -1, the same value as a zero denominator, e.g. INT_MAX * 2 / 1.
  if (quotient > INT_MAX || quotient < INT_MIN) return -1;
  return static_cast<int>(quotient);
}

// Every lambda captures this, so the table always records into this object; the header deletes
// copying for that reason, and backend_ is built over table_.
DialogRecorder::DialogRecorder() {
  table_.GetActiveWindow = [this] {
    calls.push_back("GetActiveWindow");
    return activeWindow;
  };
  // The source is recorded as given. The copy goes through strcpy, so destination must have room
  // for the whole source and its NUL.
  table_.lstrcpyA = [this](LPSTR destination, LPCSTR source) {
    calls.push_back("lstrcpyA");
    copiedTexts.push_back(source);
    return std::strcpy(destination, source);
  };
  table_.GetOpenFileNameA = [this](LPOPENFILENAMEA dialog) {
    return RecordFileDialog("GetOpenFileNameA", dialog);
  };
  table_.GetOpenFileNamePreview = [this](LPOPENFILENAMEA dialog) {
    return RecordFileDialog("GetOpenFileNamePreview", dialog);
  };
  table_.GetSaveFileNameA = [this](LPOPENFILENAMEA dialog) {
    return RecordFileDialog("GetSaveFileNameA", dialog);
  };
  table_.GetSaveFileNamePreviewA = [this](LPOPENFILENAMEA dialog) {
    return RecordFileDialog("GetSaveFileNamePreviewA", dialog);
  };
  table_.ChooseFontA = [this](LPCHOOSEFONTA dialog) { return RecordChooseFont(dialog); };
  // Any window gets the same screenDc; the window is kept so a test can check which one was asked
  // for.
  table_.GetDC = [this](HWND window) {
    calls.push_back("GetDC");
    getDcWindows.push_back(window);
    return screenDc;
  };
  table_.ReleaseDC = [this](HWND window, HDC dc) {
    calls.push_back("ReleaseDC");
    releasedDcs.push_back({window, dc});
    return 1;
  };
  // Every query answers logPixelsY, whatever the device context and index.
  table_.GetDeviceCaps = [this](HDC dc, int index) {
    calls.push_back("GetDeviceCaps");
    deviceCapsQueries.emplace_back(dc, index);
    return logPixelsY;
  };
  table_.MulDiv = [this](int number, int numerator, int denominator) {
    calls.push_back("MulDiv");
    mulDivs.push_back({number, numerator, denominator});
    return WindowsMulDiv(number, numerator, denominator);
  };
  table_.GlobalAlloc = [this](UINT flags, SIZE_T bytes) -> HGLOBAL {
    calls.push_back("GlobalAlloc");
    // A refused allocation is still recorded, with a null block, so a test sees the flags and size
    // that were requested.
    if (failAllocation) {
      allocations.push_back({flags, bytes, nullptr});
      return nullptr;
    }
    // Real heap memory is used, and the HGLOBAL is the memory's own address. Code under test may
    // therefore use the handle as a pointer, as the font test shows with lpLogFont == block.
    auto memory = std::make_unique<unsigned char[]>(bytes);
    // Without GMEM_ZEROINIT the block holds garbage; make it visible.
    std::memset(memory.get(), (flags & GMEM_ZEROINIT) ? 0 : 0xCD, bytes);
    HGLOBAL block = memory.get();
    // blocks_ owns the memory until GlobalFree; LiveBlocks() is its size.
    blocks_.emplace(block, std::move(memory));
    allocations.push_back({flags, bytes, block});
    return block;
  };
  table_.GlobalFree = [this](HGLOBAL block) -> HGLOBAL {
    calls.push_back("GlobalFree");
    frees.push_back(block);
    // An erase that removes nothing means the handle was never handed out or was already freed. In
    // that case the handle is returned, which is the failure value, while nullptr means success.
    if (blocks_.erase(block) == 0) {
      faults.push_back("GlobalFree of a block that is not allocated");
      return block;
    }
    return nullptr;
  };
  table_.RtlMoveMemory = [this](void* destination, const void* source, SIZE_T bytes) {
    calls.push_back("RtlMoveMemory");
    moves.push_back({destination, source, bytes});
    // A null address is logged as a fault and nothing is copied, so the test carries on and can
    // check faults.
    if (destination == nullptr || source == nullptr) {
      faults.push_back("RtlMoveMemory with a null address");
      return;
    }
    std::memmove(destination, source, bytes);
  };
  table_.PumpMessages = [this] { calls.push_back("PumpMessages"); };
}

// The name, a copy of the OPENFILENAMEA and the texts it points at are recorded before the answer
// overwrites lpstrFile. The record therefore shows the buffer as the caller prepared it.
BOOL DialogRecorder::RecordFileDialog(const char* function, LPOPENFILENAMEA dialog) {
  calls.push_back(function);
  OpenFileNameRecord record{function, *dialog};
  record.filter = FilterAt(dialog->lpstrFilter);
  // All nMaxFile bytes are kept, including those after the first NUL, so a test sees the whole
  // prepared buffer.
  if (dialog->lpstrFile != nullptr) record.file = std::string(dialog->lpstrFile, dialog->nMaxFile);
  record.fileTitle = TextAt(dialog->lpstrFileTitle);
  record.initialDir = TextAt(dialog->lpstrInitialDir);
  record.title = TextAt(dialog->lpstrTitle);
  record.defExt = TextAt(dialog->lpstrDefExt);
  fileDialogs.push_back(record);

  // Empty answer bytes leave the buffer untouched, and only the result is returned.
  if (!fileAnswer.bytes.empty()) {
    const std::size_t size = fileAnswer.bytes.size();
    // An answer longer than nMaxFile is a fault, and nothing is written. An answer of exactly
    // nMaxFile bytes is written without a closing NUL.
    if (dialog->lpstrFile == nullptr || size > dialog->nMaxFile) {
      faults.push_back(std::string(function) + ": the answer does not fit the file buffer");
    } else {
      std::memcpy(dialog->lpstrFile, fileAnswer.bytes.data(), size);
      if (size < dialog->nMaxFile) dialog->lpstrFile[size] = '\0';  // as a dialog ends its text
    }
  }
  return fileAnswer.result;
}

// The LOGFONTA is copied before fontAnswer.font overwrites it, so the record holds what the caller
// put in.
BOOL DialogRecorder::RecordChooseFont(LPCHOOSEFONTA dialog) {
  calls.push_back("ChooseFontA");
  ChooseFontRecord record{*dialog, std::nullopt};
  if (dialog->lpLogFont != nullptr) record.font = *dialog->lpLogFont;
  fontDialogs.push_back(record);

  if (fontAnswer.font) {
    if (dialog->lpLogFont == nullptr) {
      faults.push_back("ChooseFontA: no LOGFONTA to answer in");
    } else {
      *dialog->lpLogFont = *fontAnswer.font;
    }
  }
  // iPointSize is written on every call, whatever fontAnswer.result is, so a cancelled dialog
  // still carries the prepared size.
  dialog->iPointSize = fontAnswer.pointSizeTenths;
  return fontAnswer.result;
}

}  // namespace chenglan::testing
