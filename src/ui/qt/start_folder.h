// Where the Linux window's open-file dialog starts.
#pragma once
#include <string>

namespace chenglan::qt {

// The folder the program was started from, unless that is the program's own
// folder (a build folder, /usr/bin): there the user's home, which is also
// where a menu starts it. Paths are compared as given, without a trailing
// slash; an empty home leaves the program's folder.
std::string DialogStartFolder(const std::string& startedFrom, const std::string& programFolder,
                              const std::string& home);

// DialogStartFolder for this process: its working folder, its executable's
// folder and $HOME.
std::string ThisDialogStartFolder();

}  // namespace chenglan::qt
