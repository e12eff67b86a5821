// The table of platform functions on Linux: the project's own, over Qt.
#include <QApplication>
#include <cstdlib>
#include <cstring>

#include "dialog_platform.h"
#include "dialog_runner.h"
#include "dialog_structures.h"
#include "file_dialog.h"
#include "qt_file_dialogs.h"
#include "qt_font_dialog.h"
#include "window_thread.h"

namespace chenglan {
namespace {

constexpr int LOGPIXELSX = 88;

// There is one screen and no drawing: the device context is a token.
const char kScreenDc = 0;
HDC ScreenDc() { return reinterpret_cast<HDC>(const_cast<char*>(&kScreenDc)); }

DialogPlatform MakeQtDialogPlatform() {
  DialogPlatform platform;
  // Like the system's: the active window of the calling thread, and only the
  // window thread has windows.
  platform.GetActiveWindow = []() -> HWND {
    if (!qt::HaveWidgets() || !qt::OnWindowThread()) return nullptr;
    return reinterpret_cast<HWND>(QApplication::activeWindow());
  };
  platform.lstrcpyA = [](LPSTR destination, LPCSTR source) -> LPSTR {
    if (destination == nullptr || source == nullptr) return nullptr;
    return std::strcpy(destination, source);
  };
  // There is no preview pane on Qt: the preview forms are the plain dialogs.
  platform.GetOpenFileNameA = qt::QtGetOpenFileName;
  platform.GetOpenFileNamePreview = qt::QtGetOpenFileName;
  platform.GetSaveFileNameA = qt::QtGetSaveFileName;
  platform.GetSaveFileNamePreviewA = qt::QtGetSaveFileName;
  platform.ChooseFontA = qt::QtChooseFont;

  platform.GetDC = [](HWND) { return ScreenDc(); };
  platform.ReleaseDC = [](HWND, HDC dc) { return dc == ScreenDc() ? 1 : 0; };
  platform.GetDeviceCaps = [](HDC, int index) {
    if (index == LOGPIXELSY) return qt::ScreenPixelsPerInchY();
    if (index == LOGPIXELSX) return qt::ScreenPixelsPerInchX();
    return 0;
  };
  platform.MulDiv = qt::WindowsMulDiv;

  // Fixed memory only: the handle is the block's address.
  platform.GlobalAlloc = [](UINT flags, SIZE_T bytes) -> HGLOBAL {
    const SIZE_T size = bytes == 0 ? 1 : bytes;
    return (flags & GMEM_ZEROINIT) ? std::calloc(size, 1) : std::malloc(size);
  };
  platform.GlobalFree = [](HGLOBAL block) -> HGLOBAL {
    std::free(block);
    return nullptr;
  };
  platform.RtlMoveMemory = [](void* destination, const void* source, SIZE_T bytes) {
    std::memmove(destination, source, bytes);
  };
  // The window thread's waiting events; other threads have no queue of their own.
  platform.PumpMessages = [] {
    if (qt::OnWindowThread()) QCoreApplication::processEvents();
  };
  return platform;
}

}  // namespace

const DialogPlatform& SystemDialogPlatform() {
  static const DialogPlatform platform = MakeQtDialogPlatform();
  return platform;
}

}  // namespace chenglan
