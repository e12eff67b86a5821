// The test run gives Wine a Chinese locale, as our users' machines have: its
// ANSI code page is 936, and lists of bytes that are no UTF-8 match as GBK.
#include "system/ansi_code_page.h"

#include <windows.h>

#include <gtest/gtest.h>

namespace chenglan {
namespace {

TEST(AnsiCodePage, ChineseSystemIsGbk) {
  ASSERT_EQ(GetACP(), 936u) << "the Windows tests run under a Chinese locale";
  EXPECT_TRUE(AnsiCodePageIsGbk());
}

}  // namespace
}  // namespace chenglan
