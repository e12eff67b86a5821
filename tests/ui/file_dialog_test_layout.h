// What the tests of FileDialog expect of the structures, written out by hand.
#pragma once
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "dialog_recorder.h"

namespace chenglan::testing {

// The sizes handed over: the 32-bit layouts on a 32-bit build, and the same
// members laid out with 64-bit pointers on a 64-bit one.
inline constexpr DWORD kOpenFileNameSize = sizeof(void*) == 4 ? 76 : 136;
inline constexpr DWORD kChooseFontSize = sizeof(void*) == 4 ? 60 : 104;

struct ExpectedOpenFileName {
  std::string function;
  std::string filter;  // up to and including the first pair of NULs
  std::string file;    // every byte of the buffer
  std::optional<std::string> fileTitle;
  DWORD nMaxFileTitle = 0;
  std::optional<std::string> initialDir;
  std::optional<std::string> title;
  std::optional<std::string> defExt;
  DWORD flags = 0;
};

// Every member of the structure as the dialog function saw it.
inline void ExpectOpenFileName(const OpenFileNameRecord& seen, const ExpectedOpenFileName& expected,
                               HWND owner) {
  const OPENFILENAMEA& m = seen.members;
  EXPECT_EQ(seen.function, expected.function);
  EXPECT_EQ(m.lStructSize, kOpenFileNameSize);
  EXPECT_EQ(m.hwndOwner, owner);
  EXPECT_EQ(m.hInstance, nullptr);
  EXPECT_EQ(seen.filter, expected.filter);
  EXPECT_EQ(m.lpstrCustomFilter, nullptr);
  EXPECT_EQ(m.nMaxCustFilter, 0u);
  EXPECT_EQ(m.nFilterIndex, 0u);
  EXPECT_EQ(seen.file, expected.file);
  EXPECT_EQ(m.nMaxFile, expected.file.size());
  EXPECT_EQ(seen.fileTitle, expected.fileTitle);
  EXPECT_EQ(m.nMaxFileTitle, expected.nMaxFileTitle);
  EXPECT_EQ(seen.initialDir, expected.initialDir);
  EXPECT_EQ(seen.title, expected.title);
  EXPECT_EQ(m.Flags, expected.flags);
  EXPECT_EQ(m.nFileOffset, 0u);
  EXPECT_EQ(m.nFileExtension, 0u);
  EXPECT_EQ(seen.defExt, expected.defExt);
  EXPECT_EQ(m.lCustData, 0);
  EXPECT_EQ(m.lpfnHook, nullptr);
  EXPECT_EQ(m.lpTemplateName, nullptr);
  EXPECT_EQ(m.pvReserved, nullptr);
  EXPECT_EQ(m.dwReserved, 0u);
  EXPECT_EQ(m.FlagsEx, 0u);
}

}  // namespace chenglan::testing
