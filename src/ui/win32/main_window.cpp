// Making MainWindow: its class, the window itself and its five controls.
#include "main_window.h"

#include <commctrl.h>

#include <utility>

#include "resource_ids.h"
#include "window_layout.h"

namespace chenglan::win32 {
namespace {

// The program's icon at the size the system asks for, or null where the module
// has none (test programs).
HICON ProgramIcon(HINSTANCE instance, int widthMetric, int heightMetric) {
  return static_cast<HICON>(LoadImageA(instance, MAKEINTRESOURCEA(CHENGLAN_ICON_RESOURCE),
                                       IMAGE_ICON, GetSystemMetrics(widthMetric),
                                       GetSystemMetrics(heightMetric), LR_SHARED));
}

bool RegisterMainWindowClass(HINSTANCE instance, WNDPROC procedure) {
  WNDCLASSEXA windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = procedure;
  windowClass.hInstance = instance;
  windowClass.hIcon = ProgramIcon(instance, SM_CXICON, SM_CYICON);
  if (windowClass.hIcon == nullptr) {
    windowClass.hIcon = LoadIconA(nullptr, reinterpret_cast<LPCSTR>(IDI_APPLICATION));
  }
  // Null lets the system shrink the large one.
  windowClass.hIconSm = ProgramIcon(instance, SM_CXSMICON, SM_CYSMICON);
  windowClass.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
  // The system's colour for dialog and button faces.
  windowClass.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_BTNFACE + 1));
  windowClass.lpszClassName = kMainWindowClassName;
  return RegisterClassExA(&windowClass) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

HWND MakeControl(HWND holder, DWORD exStyle, const char* className, const char* text, DWORD style,
                 const layout::Rect& rect, int id) {
  HWND control = CreateWindowExA(exStyle, className, text, WS_CHILD | WS_VISIBLE | style, rect.left,
                                 rect.top, rect.width, rect.height, holder,
                                 reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                                 GetModuleHandleA(nullptr), nullptr);
  SendMessageA(control, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)),
               FALSE);
  return control;
}

// Cut towards zero, as integer division does, also for a screen smaller than the window.
int Centred(int screen, int size) { return (screen - size) / 2; }

}  // namespace

MainWindow::MainWindow(JobSettings settings) : settings_(std::move(settings)) {
  // With the manifest, this loads the common controls' styled button and edit classes.
  INITCOMMONCONTROLSEX controlClasses{sizeof controlClasses, ICC_STANDARD_CLASSES};
  InitCommonControlsEx(&controlClasses);

  const HINSTANCE instance = GetModuleHandleA(nullptr);
  if (!RegisterMainWindowClass(instance, &MainWindow::Procedure)) return;
  // Outer size and position as given: no menu, the frame is inside the size.
  CreateWindowExA(0, kMainWindowClassName, layout::kWindowCaption,
                  WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX,
                  Centred(GetSystemMetrics(SM_CXSCREEN), layout::kWindowWidth),
                  Centred(GetSystemMetrics(SM_CYSCREEN), layout::kWindowHeight),
                  layout::kWindowWidth, layout::kWindowHeight, nullptr, nullptr, instance, this);
  // WM_NCCREATE has set controls_.window.
  if (controls_.window != nullptr) MakeControls();
}

MainWindow::~MainWindow() {
  if (controls_.window != nullptr && IsWindow(controls_.window)) DestroyWindow(controls_.window);
}

void MainWindow::MakeControls() {
  const HWND window = controls_.window;
  // The note box and the button each start a group of their own, so that the
  // arrow keys stay between the two radio buttons.
  // The note wraps at the box's width and scrolls only vertically; Enter makes
  // a new line; the selection hides while the box has no focus.
  controls_.noteBox =
      MakeControl(window, WS_EX_CLIENTEDGE, "EDIT", layout::kNoteText,
                  WS_GROUP | WS_TABSTOP | ES_LEFT | ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN,
                  layout::kNoteBox, kNoteBoxId);
  SendMessageA(controls_.noteBox, EM_SETSEL, 0, 0);  // caret at the start, nothing selected

  controls_.openButton = MakeControl(window, 0, "BUTTON", layout::kOpenButtonText,
                                     WS_GROUP | WS_TABSTOP | BS_PUSHBUTTON | BS_CENTER | BS_VCENTER,
                                     layout::kOpenButton, kOpenButtonId);

  // The radio buttons are the group box's children; the dialog keys reach
  // into it because it is a control parent.
  controls_.modeGroup = MakeControl(window, WS_EX_CONTROLPARENT, "BUTTON", layout::kModeGroupText,
                                    BS_GROUPBOX | BS_LEFT, layout::kModeGroup, kModeGroupId);
  // One group: it starts at the first, and the group box holds nothing else.
  constexpr DWORD kRadio = WS_TABSTOP | BS_AUTORADIOBUTTON | BS_LEFT | BS_VCENTER;
  controls_.mode1Radio = MakeControl(controls_.modeGroup, 0, "BUTTON", layout::kMode1Text,
                                     WS_GROUP | kRadio, layout::kMode1Radio, kMode1RadioId);
  controls_.mode2Radio = MakeControl(controls_.modeGroup, 0, "BUTTON", layout::kMode2Text, kRadio,
                                     layout::kMode2Radio, kMode2RadioId);
  KeepTabStop(controls_.mode1Radio);
  KeepTabStop(controls_.mode2Radio);
  SendMessageA(controls_.mode1Radio, BM_SETCHECK, BST_CHECKED, 0);
}

}  // namespace chenglan::win32
