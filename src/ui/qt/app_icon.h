// The program's icon, drawn into the program at every size the desktops ask for.
#pragma once
#include <QIcon>

namespace chenglan::qt {

QIcon AppIcon();

}  // namespace chenglan::qt
