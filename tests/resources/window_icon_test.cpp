// The window's class takes the program's icon from the module it runs in: this
// test program carries the same icon resource as the real one.
#include <gtest/gtest.h>

#include "resource_ids.h"
#include "window_fixture.h"

namespace chenglan {
namespace {

HICON ModuleIcon(int widthMetric, int heightMetric) {
  // LR_SHARED gives back the handle the window's class was given, if it loaded the same.
  return static_cast<HICON>(
      LoadImageA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(CHENGLAN_ICON_RESOURCE), IMAGE_ICON,
                 GetSystemMetrics(widthMetric), GetSystemMetrics(heightMetric), LR_SHARED));
}

using WindowIconTest = testing::WindowTest;

TEST_F(WindowIconTest, TheWindowShowsTheProgramsIconAtBothSizes) {
  Open();
  const HICON large = ModuleIcon(SM_CXICON, SM_CYICON);
  const HICON small = ModuleIcon(SM_CXSMICON, SM_CYSMICON);
  ASSERT_NE(large, nullptr);
  ASSERT_NE(small, nullptr);
  EXPECT_NE(large, LoadIconA(nullptr, reinterpret_cast<LPCSTR>(IDI_APPLICATION)));
  EXPECT_EQ(reinterpret_cast<HICON>(GetClassLongPtrA(c.window, GCLP_HICON)), large);
  EXPECT_EQ(reinterpret_cast<HICON>(GetClassLongPtrA(c.window, GCLP_HICONSM)), small);
}

}  // namespace
}  // namespace chenglan
