#include <gtest/gtest.h>

#include <string>

#include "start_folder.h"

namespace chenglan::qt {
namespace {

TEST(DialogStartFolder, TheFolderStartedFromUnlessItIsTheProgramsOwn) {
  struct Case {
    const char* startedFrom;
    const char* programFolder;
    const char* home;
    const char* expected;
  };
  const Case cases[] = {
      // Started in a terminal from where the lists are.
      {"/home/li/lists", "/usr/bin", "/home/li", "/home/li/lists"},
      // Started from a menu, which starts programs in the home folder.
      {"/home/li", "/usr/bin", "/home/li", "/home/li"},
      // Started from its own folder (a build folder, /usr/bin): home instead.
      {"/usr/bin", "/usr/bin", "/home/li", "/home/li"},
      {"/src/build/linux/src/ui/qt", "/src/build/linux/src/ui/qt", "/root", "/root"},
      // A trailing slash names the same folder.
      {"/usr/bin/", "/usr/bin", "/home/li/", "/home/li"},
      // The root folder stays itself.
      {"/", "/usr/bin", "/home/li", "/"},
      // No home known: the program's folder, as before.
      {"/usr/bin", "/usr/bin", "", "/usr/bin"},
      // No working folder known (it was removed): home.
      {"", "/usr/bin", "/home/li", "/home/li"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DialogStartFolder(c.startedFrom, c.programFolder, c.home), c.expected)
        << "started from \"" << c.startedFrom << "\", program in \"" << c.programFolder
        << "\", home \"" << c.home << "\"";
  }
}

}  // namespace
}  // namespace chenglan::qt
