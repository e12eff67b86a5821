// The loop both file-system adapters run to create a file new under a name of
// its own: fresh names are tried until one is free, so that creation stays
// exclusive and a name someone planted is skipped, never opened. The system
// calls stay in the adapters.
#pragma once
#include <functional>
#include <string>
#include <string_view>

#include "system/file_system.h"

namespace chenglan {

// What one try to create a file under a name gave.
enum class Creation { Made, NameTaken, Failed };

struct NewName {
  Creation result = Creation::Failed;  // of the last try; NameTaken when every name was
  std::string name;                    // the name tried last: the file's when Made
  int token = -1;                      // the watch's token of that name, when Made
};

// Tries up to 100 names from fresh() with create(name). With a watch, each
// name is told to it as InFolder(folder, name) before the try, so that an
// ending meanwhile finds it, and forgotten when the try made nothing.
NewName CreateUnderNewName(const std::function<std::string()>& fresh,
                           const std::function<Creation(const std::string&)>& create,
                           TemporaryWatch* watch = nullptr, const std::string& folder = "");

// The name of a scratch file: a prefix, 16 random hex digits, ".tmp".
std::string ScratchName();
// Whether name is one this program gives its temporary files: a replacement's
// (ReplacementName) or a scratch file's (ScratchName), lowercase hex digits.
bool IsTemporaryName(std::string_view name);
// Why no scratch file could be made in folder when every name tried was taken.
std::string ScratchNamesTaken(const std::string& folder);

}  // namespace chenglan
