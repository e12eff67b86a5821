/*
 * Picks the folder the Linux open-file dialog starts in: the working folder, unless it is the
 * executable's own folder, in which case $HOME is used, and the executable's folder when $HOME is
 * empty. ThisDialogStartFolder gathers the three paths from the process, and DialogStartFolder
 * only compares strings.
 */
#include "start_folder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <cstdlib>

namespace chenglan::qt {
namespace {

// A lone "/" is kept so that the root stays a path: "/a/b//" becomes "/a/b" and "/" stays "/".
std::string WithoutTrailingSlash(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

}  // namespace

std::string DialogStartFolder(const std::string& startedFrom, const std::string& programFolder,
                              const std::string& home) {
  const std::string from = WithoutTrailingSlash(startedFrom);
  const std::string own = WithoutTrailingSlash(programFolder);
  if (!from.empty() && from != own) return from;
  const std::string homeFolder = WithoutTrailingSlash(home);
  return homeFolder.empty() ? own : homeFolder;
}

std::string ThisDialogStartFolder() {
  const char* home = std::getenv("HOME");
  // Both canonical, so that a link to the program's folder counts as that folder.
  const std::string startedFrom = QFile::encodeName(QDir::current().canonicalPath()).toStdString();
  const std::string programFolder =
      QFile::encodeName(QDir(QCoreApplication::applicationDirPath()).canonicalPath()).toStdString();
  return DialogStartFolder(startedFrom, programFolder, home != nullptr ? home : "");
}

}  // namespace chenglan::qt
