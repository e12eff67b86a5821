// MainWindow as it stands after start-up: size and place, every control's
// rectangle, class, text, style and state.
#include <string>

#include "window_fixture.h"

namespace chenglan {
namespace {

using testing::ClassOf;
using testing::WindowText;
using WindowTest = testing::WindowTest;

// The texts in the code page the program's users run (936).
const std::string kCaptionStart =
    "\xb3\xce\xe1\xb0\xc8\xa5\xd6\xd8\x76\x31\x2e\x30\x20";  // 澄岚去重v1.0 + blank
const std::string kNote =
    "\xb2\xbf\xb7\xd6\xcb\xe3\xb7\xa8\xc0\xb4\xd7\xd4\xcd\xf8\xc2\xe7"  // 部分算法来自网络
    "\r\n"
    // 此算法仍有部分优化空间 包括改成多线程 部分操作改成汇编优化等等
    "\xb4\xcb\xcb\xe3\xb7\xa8\xc8\xd4\xd3\xd0\xb2\xbf\xb7\xd6\xd3\xc5\xbb\xaf\xbf\xd5\xbc\xe4\x20"
    "\xb0\xfc\xc0\xa8\xb8\xc4\xb3\xc9\xb6\xe0\xcf\xdf\xb3\xcc\x20\xb2\xbf\xb7\xd6\xb2\xd9\xd7\xf7"
    "\xb8\xc4\xb3\xc9\xbb\xe3\xb1\xe0\xd3\xc5\xbb\xaf\xb5\xc8\xb5\xc8";
const std::string kOpenFile = "\xb4\xf2\xbf\xaa\xce\xc4\xbc\xfe";  // 打开文件
const std::string kGroup =
    "\xc8\xa5\xd6\xd8\xb3\xc9\xd4\xb1\xc9\xbe\xb3\xfd\xb7\xbd\xca\xbd";  // 去重成员删除方式
const std::string kMode1 = "\xb7\xbd\xca\xbd\x31";                       // 方式1
const std::string kMode2 = "\xb7\xbd\xca\xbd\x32";                       // 方式2

// The rectangle of a control relative to the client area of its holder.
RECT PlaceIn(HWND holder, HWND control) {
  // The control's rectangle in screen coordinates, including any border, since GetWindowRect
  // reports the whole window.
  RECT r{};
  GetWindowRect(control, &r);
  // A RECT holds left/top and right/bottom as two POINTs in a row, so mapping two points converts
  // both corners from screen coordinates to the holder's client coordinates. For the radios the
  // holder is the group box, so their places are measured inside it.
  MapWindowPoints(HWND_DESKTOP, holder, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

// Gives "left,top widthxheight" so that a failed comparison prints both rectangles readably; for
// example {0, 104, 272, 224} becomes "0,104 272x120".
std::string Describe(const RECT& r) {
  return std::to_string(r.left) + "," + std::to_string(r.top) + " " +
         std::to_string(r.right - r.left) + "x" + std::to_string(r.bottom - r.top);
}

TEST_F(WindowTest, WindowIs607By372CentredOnThePrimaryScreen) {
  Open();
  RECT r{};
  ASSERT_TRUE(GetWindowRect(c.window, &r));
  const int width = GetSystemMetrics(SM_CXSCREEN), height = GetSystemMetrics(SM_CYSCREEN);
  // The frame is expected to be centred by integer halving: on a 1024x768 screen, left =
  // (1024-607)/2 = 208 and top = (768-372)/2 = 198.
  EXPECT_EQ(Describe(r), Describe({(width - 607) / 2, (height - 372) / 2, (width - 607) / 2 + 607,
                                   (height - 372) / 2 + 372}));
}

TEST_F(WindowTest, WindowHasASizingFrameAMinimizeBoxAndNoMaximizeBoxNoMenuNoOwner) {
  Open();
  // Only the bits in this mask are compared. Caption, system menu, sizing frame, minimize box and
  // visible must be set; popup, child, maximize box, disabled and scroll bars must be clear. Bits
  // outside the mask may be anything.
  const DWORD mask = WS_POPUP | WS_CHILD | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME |
                     WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_VISIBLE | WS_DISABLED | WS_HSCROLL |
                     WS_VSCROLL;
  EXPECT_EQ(GetWindowLongA(c.window, GWL_STYLE) & mask,
            WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_VISIBLE);
  EXPECT_EQ(GetWindowLongA(c.window, GWL_EXSTYLE) & (WS_EX_TOPMOST | WS_EX_TOOLWINDOW), 0);
  EXPECT_EQ(GetWindow(c.window, GW_OWNER), nullptr);
  EXPECT_EQ(GetParent(c.window), nullptr);
  EXPECT_EQ(GetMenu(c.window), nullptr);
  // A class background given as a system colour index plus one, which is the class convention for
  // a colour brush.
  EXPECT_EQ(GetClassLongPtrA(c.window, GCLP_HBRBACKGROUND), COLOR_BTNFACE + 1)
      << "the face colour of dialogs and buttons";
  const std::string caption = WindowText(c.window);
  EXPECT_EQ(caption.substr(0, kCaptionStart.size()), kCaptionStart);
  // The caption must be longer than kCaptionStart, so a text must follow the prefix.
  EXPECT_GT(caption.size(), kCaptionStart.size()) << "a text follows the blank";
}

TEST_F(WindowTest, ControlsAreTheTabledOnes) {
  Open();
  using C = win32::MainWindowControls;
  // Member pointers into MainWindowControls let one loop fetch each control and its holder from c.
  struct Case {
    const char* name;
    HWND C::*control;
    HWND C::*holder;
    RECT place;
    const char* className;
    std::string text;
    DWORD styleMask, style;
    DWORD exStyleMask, exStyle;
  };
  // In each case styleMask picks the bits that are checked, and style says which of those must be
  // set. Every other bit inside the mask must be clear.
  const DWORD common = WS_CHILD | WS_VISIBLE | WS_DISABLED | WS_TABSTOP | WS_GROUP | WS_HSCROLL |
                       WS_VSCROLL | WS_BORDER;
  const DWORD buttonBits =
      common | BS_TYPEMASK | BS_LEFTTEXT | BS_CENTER | BS_VCENTER | BS_MULTILINE;
  const Case cases[] = {
      {"note box 编辑框1",
       &C::noteBox,
       &C::window,
       {0, 0, 472, 104},
       "Edit",
       kNote,
       common | ES_MULTILINE | ES_AUTOVSCROLL | ES_AUTOHSCROLL | ES_WANTRETURN | ES_NOHIDESEL |
           ES_READONLY | ES_CENTER | ES_RIGHT | ES_PASSWORD | ES_NUMBER,
       WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_GROUP | ES_MULTILINE | ES_AUTOVSCROLL |
           ES_WANTRETURN,
       WS_EX_CLIENTEDGE | WS_EX_STATICEDGE,
       WS_EX_CLIENTEDGE},
      {"button 按钮1",
       &C::openButton,
       &C::window,
       {0, 104, 272, 224},
       "Button",
       kOpenFile,
       buttonBits,
       WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_PUSHBUTTON | BS_CENTER | BS_VCENTER,
       0,
       0},
      {"group box 分组框1",
       &C::modeGroup,
       &C::window,
       {288, 112, 440, 212},
       "Button",
       kGroup,
       buttonBits & ~BS_VCENTER,
       WS_CHILD | WS_VISIBLE | BS_GROUPBOX | BS_LEFT,
       0,
       0},
      {"radio 单选框_方式1",
       &C::mode1Radio,
       &C::modeGroup,
       {16, 24, 96, 48},
       "Button",
       kMode1,
       buttonBits,
       WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_AUTORADIOBUTTON | BS_LEFT | BS_VCENTER,
       0,
       0},
      {"radio 单选框_方式2",
       &C::mode2Radio,
       &C::modeGroup,
       {16, 56, 96, 80},
       "Button",
       kMode2,
       buttonBits,
       WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTORADIOBUTTON | BS_LEFT | BS_VCENTER,
       0,
       0},
  };
  // WM_GETFONT returns the font handle the control was given. A stock object has one shared
  // handle, so equality means the control was set to that font.
  const auto font = reinterpret_cast<LRESULT>(GetStockObject(DEFAULT_GUI_FONT));
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    const HWND control = c.*k.control;
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(GetParent(control), c.*k.holder);
    EXPECT_EQ(Describe(PlaceIn(c.*k.holder, control)), Describe(k.place));
    // Case-insensitive, because window class names are matched without regard to case.
    EXPECT_STRCASEEQ(ClassOf(control).c_str(), k.className);
    EXPECT_EQ(WindowText(control), k.text);
    EXPECT_EQ(GetWindowLongA(control, GWL_STYLE) & k.styleMask, k.style)
        << std::hex << GetWindowLongA(control, GWL_STYLE);
    EXPECT_EQ(GetWindowLongA(control, GWL_EXSTYLE) & k.exStyleMask, k.exStyle);
    EXPECT_EQ(SendMessageA(control, WM_GETFONT, 0, 0), font) << "the default GUI font";
    EXPECT_TRUE(IsWindowVisible(control));
    EXPECT_TRUE(IsWindowEnabled(control));
  }
}

TEST_F(WindowTest, Mode1IsCheckedAndTheNoteHasItsCaretAtTheStart) {
  Open();
  EXPECT_EQ(SendMessageA(c.mode1Radio, BM_GETCHECK, 0, 0), BST_CHECKED);
  EXPECT_EQ(SendMessageA(c.mode2Radio, BM_GETCHECK, 0, 0), BST_UNCHECKED);
  // A value of 99 that survives would show that EM_GETSEL wrote nothing.
  DWORD start = 99, end = 99;
  SendMessageA(c.noteBox, EM_GETSEL, reinterpret_cast<WPARAM>(&start),
               reinterpret_cast<LPARAM>(&end));
  EXPECT_EQ(start, 0u);
  EXPECT_EQ(end, 0u) << "nothing selected";
}

// In the table above, only radio 1 carries WS_GROUP, so radio 2 joins the group radio 1 starts.
// That is why checking one auto radio button unchecks the other.
TEST_F(WindowTest, TheRadioButtonsFormOneGroupInsideTheGroupBox) {
  Open();
  struct Step {
    HWND win32::MainWindowControls::*clicked;
    LRESULT mode1, mode2;
  } steps[] = {
      {&win32::MainWindowControls::mode2Radio, BST_UNCHECKED, BST_CHECKED},
      {&win32::MainWindowControls::mode2Radio, BST_UNCHECKED, BST_CHECKED},  // again: no change
      {&win32::MainWindowControls::mode1Radio, BST_CHECKED, BST_UNCHECKED},
      {&win32::MainWindowControls::mode1Radio, BST_CHECKED, BST_UNCHECKED},
  };
  for (const auto& step : steps) {
    // The pump handles whatever the click queued before the check states are read.
    SendMessageA(c.*step.clicked, BM_CLICK, 0, 0);
    testing::PumpPending(c.window);
    EXPECT_EQ(SendMessageA(c.mode1Radio, BM_GETCHECK, 0, 0), step.mode1);
    EXPECT_EQ(SendMessageA(c.mode2Radio, BM_GETCHECK, 0, 0), step.mode2);
    for (HWND radio : {c.mode1Radio, c.mode2Radio})
      EXPECT_TRUE(GetWindowLongA(radio, GWL_STYLE) & WS_TABSTOP) << "checked or not, a tab stop";
  }
  // Clicking the radios must leave the button enabled and must not call the dialog table.
  EXPECT_TRUE(ButtonEnabled()) << "only 按钮1 starts a job";
  EXPECT_TRUE(recorder.calls.empty());
}

TEST_F(WindowTest, ResizingMovesNoControl) {
  Open();
  const HWND all[] = {c.noteBox, c.openButton, c.modeGroup, c.mode1Radio, c.mode2Radio};
  std::vector<std::string> before;
  // Places are recorded relative to each control's own parent, so the radios are measured within
  // the group box.
  for (HWND control : all) before.push_back(Describe(PlaceIn(GetParent(control), control)));
  ASSERT_TRUE(SetWindowPos(c.window, nullptr, 0, 0, 900, 640, SWP_NOMOVE | SWP_NOZORDER));
  testing::PumpPending(c.window);
  RECT r{};
  GetWindowRect(c.window, &r);
  // Confirms the resize took effect, so unchanged places below cannot come from a refused resize.
  ASSERT_EQ(r.right - r.left, 900) << "the frame can be sized";
  // before was filled in the order of all, so index i pairs each control with its earlier place.
  for (std::size_t i = 0; i < std::size(all); ++i)
    EXPECT_EQ(Describe(PlaceIn(GetParent(all[i]), all[i])), before[i]);
}

}  // namespace
}  // namespace chenglan
