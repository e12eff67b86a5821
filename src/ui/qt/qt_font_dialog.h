// The font dialog of the Qt backend, over QFontDialog. Safe to call from any
// thread: the dialog runs on the window thread while the caller waits.
#pragma once
#include <optional>

#include "dialog_request.h"

namespace chenglan::qt {

// The chosen font, its face name cut to kMaxFaceNameBytes at a character;
// nullopt when the user cancelled or the dialog could not be shown.
std::optional<FontChoice> AskForFontOverQt(const FontRequest& request);

}  // namespace chenglan::qt
