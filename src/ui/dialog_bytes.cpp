/*
 * Turns the file dialogs' texts into the forms the system works with, and back again. A
 * "name|pattern" filter is split into FilterPairs and then written as a NUL-separated list. The
 * result buffer of a dialog that allows several files is split into full paths, which JoinPaths
 * joins with CR LF.
 */
#include "dialog_bytes.h"

namespace chenglan {

std::string BytesBeforeNul(std::string_view text) {
  // When there is no NUL, find gives npos and substr(0, npos) keeps the whole text.
  return std::string(text.substr(0, text.find('\0')));
}

std::string CutAtCharacter(std::string_view text, std::size_t limit) {
  if (text.size() <= limit) return std::string(text);
  // `end` starts on the first byte past the cut and steps back while that byte continues a
  // character. For example, "aé" (61 C3 A9) with limit 2 has A9 at index 2, so `end` becomes 1 and
  // only "a" is kept.
  std::size_t end = limit;
  // UTF-8 continuation bytes are 10xxxxxx.
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return std::string(text.substr(0, end));
}

std::vector<FilterPair> FilterPairs(std::string_view filter) {
  std::vector<FilterPair> pairs;
  // Items alternate between name and pattern. "A|*.a|B" gives {A, *.a} and {B, no pattern}.
  // `back()` is reached only after a push, so the vector is never empty there.
  bool name = true;
  for (;;) {
    const std::size_t bar = filter.find('|');
    const std::string item(filter.substr(0, bar));
    if (name) {
      pairs.push_back({item, std::nullopt});
    } else {
      pairs.back().pattern = item;
    }
    name = !name;
    // The last item has no "|" after it, so even "" yields one item before the loop ends.
    if (bar == std::string_view::npos) return pairs;
    filter.remove_prefix(bar + 1);
  }
}

std::string FilterList(const std::vector<FilterPair>& pairs) {
  std::string list;
  for (const FilterPair& pair : pairs) {
    list += pair.name;
    list += '\0';
    if (pair.pattern) {
      list += *pair.pattern;
      list += '\0';
    }
  }
  // The empty string that closes the list.
  list += '\0';
  return list;
}

std::string ConvertFilter(std::string_view filter) { return FilterList(FilterPairs(filter)); }

std::vector<std::string> SplitSelectedFiles(std::string_view buffer, char separator,
                                            const std::function<void()>& afterEachPath) {
  // Only the bytes before the first double NUL count. A buffer without one gives no paths.
  const std::size_t listEnd = buffer.find(std::string_view("\0\0", 2));
  if (listEnd == std::string_view::npos) return {};
  const std::string_view list = buffer.substr(0, listEnd);

  std::size_t nameStart = list.find('\0');
  if (nameStart == std::string_view::npos) return {std::string(list)};  // one full path

  std::string directory(list.substr(0, nameStart));
  // When the directory is empty it becomes the separator alone.
  if (directory.empty() || directory.back() != separator) directory += separator;

  // The names are split at the NULs themselves, not at a stand-in byte: where the
  // file system allows "|" in a name, that name stays whole.
  std::vector<std::string> paths;
  while (nameStart != std::string_view::npos) {
    // The last name has no NUL after it within `list`: nameEnd is npos, substr takes the rest, and
    // the loop ends. "C:\d\0a\0b" gives "C:\d\a" and "C:\d\b".
    const std::size_t nameEnd = list.find('\0', nameStart + 1);
    paths.push_back(directory + std::string(list.substr(nameStart + 1, nameEnd - (nameStart + 1))));
    if (afterEachPath) afterEachPath();
    nameStart = nameEnd;
  }
  return paths;
}

std::string JoinSelectedFiles(std::string_view buffer, char separator,
                              const std::function<void()>& afterEachPath) {
  return JoinPaths(SplitSelectedFiles(buffer, separator, afterEachPath));
}

std::string JoinPaths(const std::vector<std::string>& paths) {
  std::string joined;
  for (std::size_t i = 0; i < paths.size(); ++i) {
    // No CR LF is added before the first path or after the last one; an empty vector gives "".
    if (i > 0) joined += "\r\n";
    joined += paths[i];
  }
  return joined;
}

}  // namespace chenglan
