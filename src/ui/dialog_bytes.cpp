#include "dialog_bytes.h"

namespace chenglan {

std::string BytesBeforeNul(std::string_view text) {
  return std::string(text.substr(0, text.find('\0')));
}

std::string ConvertFilter(std::string_view filter) {
  std::string list(filter);
  for (char& byte : list) {
    if (byte == '|') byte = '\0';
  }
  list.append(2, '\0');
  return list;
}

std::string JoinSelectedFiles(std::string_view buffer, char separator,
                              const std::function<void()>& afterEachPath) {
  const std::size_t listEnd = buffer.find(std::string_view("\0\0", 2));
  if (listEnd == std::string_view::npos) return {};
  const std::string_view list = buffer.substr(0, listEnd);

  std::size_t nameStart = list.find('\0');
  if (nameStart == std::string_view::npos) return std::string(list);  // one full path

  std::string directory(list.substr(0, nameStart));
  if (directory.empty() || directory.back() != separator) directory += separator;

  // The names are split at the NULs themselves, not at a stand-in byte: where the
  // file system allows "|" in a name, that name stays whole.
  std::string paths;
  while (nameStart != std::string_view::npos) {
    const std::size_t nameEnd = list.find('\0', nameStart + 1);
    paths += directory;
    paths += list.substr(nameStart + 1, nameEnd - (nameStart + 1));
    if (nameEnd != std::string_view::npos) paths += "\r\n";
    if (afterEachPath) afterEachPath();
    nameStart = nameEnd;
  }
  return paths;
}

}  // namespace chenglan
