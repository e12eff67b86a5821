// The one way the program cuts a path into the folder that holds its last name
// and that name, and joins them again.
#pragma once
#include <functional>
#include <string>
#include <string_view>

namespace chenglan {

struct PathParts {
  // Everything before the last separator; "" when there is none. A root keeps
  // its separator ("/", and on Windows "\" and "C:\"), and "C:name" on Windows
  // has the folder "C:", the drive's current folder.
  std::string folder;
  std::string name;  // everything after it
};

// This system's rule. On Windows '\' and '/' separate, and the path is walked
// by characters of the ANSI code page, so that a double-byte character whose
// second byte is 0x5C (乗 is 81 5C in GBK) is never cut. Elsewhere only '/'.
PathParts SplitPath(std::string_view path);

// name in folder, with this system's separator between them unless folder
// already ends in one or is a drive alone; name alone when folder is "".
std::string InFolder(std::string_view folder, std::string_view name);

// The cut itself, so that either system's can be tested on both: at the last
// of the separators that is not the second byte of a character whose first
// byte isLeadByte accepts. A separator that begins the path stays as the folder.
PathParts SplitPathBy(std::string_view path, std::string_view separators,
                      const std::function<bool(unsigned char)>& isLeadByte);

}  // namespace chenglan
