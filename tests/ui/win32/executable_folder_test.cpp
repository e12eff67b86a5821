// The executable folder: the executable's folder, without a trailing backslash
// (its cut by characters is tested with the path's cut, path_parts_test.cpp).
#include <gtest/gtest.h>

#include <string>

#include "executable_folder.h"
#include "temp_dir.h"

namespace chenglan {
namespace {

TEST(ExecutableFolder, IsTheDirectoryThatHoldsThisProgram) {
  const std::string directory = win32::ExecutableFolder();
  ASSERT_FALSE(directory.empty());
  EXPECT_NE(directory.back(), '\\');
  EXPECT_TRUE(testing::Exists(directory + "\\win32_window_tests.exe")) << directory;
}

}  // namespace
}  // namespace chenglan
