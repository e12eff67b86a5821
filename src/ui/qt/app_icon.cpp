#include "app_icon.h"

#include <QString>

namespace chenglan::qt {

QIcon AppIcon() {
  QIcon icon;
  // The sizes the build drew from the one SVG (resources under :/icons).
  for (int size : {16, 24, 32, 48, 64, 128, 256}) {
    icon.addFile(QStringLiteral(":/icons/chenglan-dedup-%1.png").arg(size), QSize(size, size));
  }
  return icon;
}

}  // namespace chenglan::qt
