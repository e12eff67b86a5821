// The byte work of the file dialogs, apart from any dialog: the filter as pairs
// and as the list the system expects, and the result of a dialog that allows
// several files.
#pragma once
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "dialog_request.h"

namespace chenglan {

// The bytes of `text` before its first NUL; all of them when it has none.
std::string BytesBeforeNul(std::string_view text);

// UTF-8 text cut to at most `limit` bytes at a character boundary.
std::string CutAtCharacter(std::string_view text, std::size_t limit);

// "name|pattern|..." cut at every "|" and taken two items at a time; nothing is
// trimmed and no item is dropped, so "" gives one pair with an empty name.
std::vector<FilterPair> FilterPairs(std::string_view filter);

// The pairs' items as NUL-terminated strings, closed by one NUL more.
std::string FilterList(const std::vector<FilterPair>& pairs);

// "name|pattern|..." as the list of NUL-terminated strings closed by an empty
// one: every "|" becomes a NUL and two NULs are appended. Nothing is trimmed and
// no pairing is checked, so "" gives two NULs and "*.*|" gives "*.*" and three.
// The same as FilterList(FilterPairs(filter)).
std::string ConvertFilter(std::string_view filter);

// The paths in the buffer of a dialog that allows several files: the bytes before
// the first pair of adjacent NULs (none when there is no such pair) are either one
// full path, or a directory and names separated by NULs. The paths are the
// directory, with `separator` added where it does not already end in one, and each
// name. `afterEachPath` runs after each path made of a directory and a name.
std::vector<std::string> SplitSelectedFiles(std::string_view buffer, char separator,
                                            const std::function<void()>& afterEachPath = {});

// The same paths separated by CR LF.
std::string JoinSelectedFiles(std::string_view buffer, char separator,
                              const std::function<void()>& afterEachPath = {});

// Paths separated by CR LF, as OpenFiles reports them.
std::string JoinPaths(const std::vector<std::string>& paths);

}  // namespace chenglan
