// The byte work of the file dialogs, apart from any dialog: the filter list that
// the system expects and the result of a dialog that allows several files.
#pragma once
#include <functional>
#include <string>
#include <string_view>

namespace chenglan {

// What separates a directory from a name in the paths that the dialogs report.
#ifdef _WIN32
inline constexpr char kPathSeparator = '\\';
#else
inline constexpr char kPathSeparator = '/';
#endif

// The bytes of `text` before its first NUL; all of them when it has none.
std::string BytesBeforeNul(std::string_view text);

// "name|pattern|..." as the list of NUL-terminated strings closed by an empty
// one: every "|" becomes a NUL and two NULs are appended. Nothing is trimmed and
// no pairing is checked, so "" gives two NULs and "*.*|" gives "*.*" and three.
std::string ConvertFilter(std::string_view filter);

// The paths in the buffer of a dialog that allows several files: the bytes before
// the first pair of adjacent NULs (none when there is no such pair) are either one
// full path, or a directory and names separated by NULs. The result is the paths
// separated by CR LF, with `separator` added to the directory where it does not
// already end in one. `afterEachPath` runs after each path has been added.
std::string JoinSelectedFiles(std::string_view buffer, char separator,
                              const std::function<void()>& afterEachPath = {});

}  // namespace chenglan
