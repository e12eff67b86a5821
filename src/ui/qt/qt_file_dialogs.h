// The file dialogs of the Qt backend, over QFileDialog. Safe to call from any
// thread: the dialog runs on the window thread while the caller waits.
#pragma once
#include <QStringList>
#include <optional>
#include <string>
#include <vector>

#include "dialog_request.h"

namespace chenglan::qt {

// The chosen paths ('/'-separated, absolute); nullopt when the user cancelled,
// the dialog could not be shown or a path is longer than the request allows.
std::optional<std::vector<std::string>> AskForFilesOverQt(const FileRequest& request);

// The filter as QFileDialog's name filters, read as a filter list is read on
// Windows: up to the first empty item; a name with no pattern after it is its
// own pattern list; patterns are separated by ';'; "*.*" is every name.
QStringList NameFilters(const std::vector<FilterPair>& filter);

}  // namespace chenglan::qt
