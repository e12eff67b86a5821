// The keys: Esc closes the window from anywhere, the note box keeps Enter,
// Tab visits the four tab stops, the arrows move within the radio group, and
// Enter never presses 按钮1 while Space does.
#include <atomic>
#include <set>
#include <string>
#include <thread>

#include "window_fixture.h"

namespace chenglan {
namespace {

using testing::PressKey;
using testing::PumpPending;
using testing::WindowText;
using WindowTest = testing::WindowTest;
using C = win32::MainWindowControls;

TEST_F(WindowTest, EscWithoutModifiersClosesTheWindowFromItAndFromEveryControl) {
  // A pointer to member walks the window and each control. Each pass opens a fresh window, because
  // Escape destroys the previous one.
  for (HWND C::*target :
       {&C::window, &C::noteBox, &C::openButton, &C::mode1Radio, &C::mode2Radio}) {
    Open();
    SCOPED_TRACE(testing::ClassOf(c.*target) + " " + WindowText(c.*target));
    SetFocus(c.*target);
    PressKey(c.*target, VK_ESCAPE);
    // Handles the messages the key produced before the window is checked.
    PumpPending(c.window);
    EXPECT_FALSE(IsWindow(c.window));
  }
}

TEST_F(WindowTest, EscWithCtrlShiftOrAltClosesNothingAndLeavesTheNoteAlone) {
  for (int modifier : {VK_CONTROL, VK_SHIFT, VK_MENU}) {
    SCOPED_TRACE(modifier);
    Open();
    const std::string note = WindowText(c.noteBox);
    for (HWND target : {c.noteBox, c.openButton, c.window}) {
      SetFocus(target);
      {
        // The modifier is held only within this scope, so it is released before the next target
        // and the assertion.
        const testing::HeldKeys held{modifier};
        PressKey(target, VK_ESCAPE);
        PumpPending(c.window);
      }
      ASSERT_TRUE(IsWindow(c.window));
    }
    EXPECT_EQ(WindowText(c.noteBox), note);
    // Resets the fixture's window before the next modifier opens another.
    window.reset();
  }
}

TEST_F(WindowTest, TheCloseBoxAndTheSystemMenuCloseTheWindow) {
  Open();
  SendMessageA(c.window, WM_SYSCOMMAND, SC_CLOSE, 0);
  PumpPending(c.window);
  EXPECT_FALSE(IsWindow(c.window));
}

TEST_F(WindowTest, EnterInTheNoteBoxStartsANewLine) {
  Open();
  const std::string note = WindowText(c.noteBox);
  SetFocus(c.noteBox);
  // The caret moves to the start, so Enter must insert "\r\n" before the note.
  SendMessageA(c.noteBox, EM_SETSEL, 0, 0);
  PressKey(c.noteBox, VK_RETURN);
  PumpPending(c.window);
  EXPECT_EQ(WindowText(c.noteBox), "\r\n" + note);
  EXPECT_TRUE(IsWindow(c.window));
  EXPECT_TRUE(ButtonEnabled());
}

TEST_F(WindowTest, EnterDoesNotPressTheButtonSpaceDoes) {
  // Should a job start, its file dialog answers cancelled at once; recorder.calls would show it.
  recorder.fileAnswer = {0, ""};
  Open();
  for (HWND focus : {c.openButton, c.mode1Radio, c.window}) {
    SetFocus(focus);
    PressKey(focus, VK_RETURN);
    PumpPending(c.window);
    EXPECT_TRUE(ButtonEnabled()) << "no job started";
  }
  EXPECT_TRUE(recorder.calls.empty());

  SetFocus(c.openButton);
  PressKey(c.openButton, VK_SPACE);
  // Waits until a job has both asked for a file and given the button back.
  ASSERT_TRUE(testing::PumpUntil(c.window, [&] {
    return ButtonEnabled() && !recorder.calls.empty();
  })) << "a job ran and ended";
  EXPECT_EQ(recorder.fileDialogs.size(), 1u);
}

TEST_F(WindowTest, TabVisitsTheFourTabStopsAndNotTheGroupBox) {
  Open();
  const std::string note = WindowText(c.noteBox);
  for (int shift : {0, 1}) {
    SCOPED_TRACE(shift ? "Shift+Tab" : "Tab");
    SetFocus(c.noteBox);
    std::set<HWND> visited;
    std::vector<HWND> order;
    // Four presses from the note box: with four tab stops, the fourth lands back on the note box.
    for (int i = 0; i < 4; ++i) {
      {
        // An empty HeldKeys gives plain Tab.
        const testing::HeldKeys held = shift ? testing::HeldKeys{VK_SHIFT} : testing::HeldKeys{};
        PressKey(GetFocus(), VK_TAB);
        PumpPending(c.window);
      }
      visited.insert(GetFocus());
      order.push_back(GetFocus());
    }
    EXPECT_EQ(visited, (std::set<HWND>{c.noteBox, c.openButton, c.mode1Radio, c.mode2Radio}));
    EXPECT_EQ(order.back(), c.noteBox) << "round and back";
  }
  EXPECT_EQ(WindowText(c.noteBox), note) << "Tab typed nothing into the note";
}

TEST_F(WindowTest, ArrowKeysMoveWithinTheRadioGroupAndCheckAsTheyGo) {
  Open();
  SetFocus(c.mode1Radio);
  PressKey(c.mode1Radio, VK_DOWN);
  PumpPending(c.window);
  EXPECT_EQ(GetFocus(), c.mode2Radio);
  EXPECT_EQ(SendMessageA(c.mode2Radio, BM_GETCHECK, 0, 0), BST_CHECKED);
  EXPECT_EQ(SendMessageA(c.mode1Radio, BM_GETCHECK, 0, 0), BST_UNCHECKED);
  PressKey(c.mode2Radio, VK_DOWN);  // the group wraps
  PumpPending(c.window);
  EXPECT_EQ(GetFocus(), c.mode1Radio);
  EXPECT_EQ(SendMessageA(c.mode1Radio, BM_GETCHECK, 0, 0), BST_CHECKED);
  EXPECT_EQ(SendMessageA(c.mode2Radio, BM_GETCHECK, 0, 0), BST_UNCHECKED);
}

TEST_F(WindowTest, TheLoopRunsUntilTheWindowIsGoneAndNotAtAllWithoutOne) {
  // Without a window there is nothing to wait for.
  win32::PumpMessages(nullptr);  // returns at once

  Open();
  // The key waits in the queue until PumpMessages below handles it.
  PressKey(c.noteBox, VK_ESCAPE);
  // Should the loop not end, close the window from outside so the test fails instead of hanging.
  std::atomic<bool> rescued{false};
  const HWND target = c.window;
  std::thread watchdog([&] {
    // Waits up to 3000 × 10 ms, about 30 s, for the window to go.
    for (int i = 0; i < 3000 && IsWindow(target); ++i) Sleep(10);
    if (IsWindow(target)) {
      rescued = true;
      // Closing from outside lets the loop end; rescued marks that Escape did not end it.
      PostMessageA(target, WM_CLOSE, 0, 0);
    }
  });
  win32::PumpMessages(c.window);
  watchdog.join();
  EXPECT_FALSE(rescued) << "Esc in the note box ended the loop";
  EXPECT_FALSE(IsWindow(c.window));
}

}  // namespace
}  // namespace chenglan
