// The icon drawn at build time is inside the program at every size.
#include <gtest/gtest.h>

#include <QImage>

#include "app_icon.h"

namespace chenglan::qt {
namespace {

TEST(AppIconTest, EverySizeIsInsideTheProgramAndIsThePicture) {
  const QIcon icon = AppIcon();
  const QList<QSize> sizes = icon.availableSizes();
  for (int size : {16, 24, 32, 48, 64, 128, 256}) {
    SCOPED_TRACE(size);
    EXPECT_TRUE(sizes.contains(QSize(size, size)));
    const QImage image = icon.pixmap(QSize(size, size)).toImage();
    ASSERT_EQ(image.size(), QSize(size, size));
    // Rounded corners, a blue-green face, white lines across the middle.
    EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);
    const QRgb face = image.pixel(size / 8, size / 2);
    EXPECT_EQ(qAlpha(face), 255);
    EXPECT_GT(qBlue(face), qRed(face));
    EXPECT_GT(qGreen(face), qRed(face));
    const QRgb line = image.pixel(size / 2, size * 128 / 256);
    EXPECT_GT(qRed(line), 200);
  }
}

}  // namespace
}  // namespace chenglan::qt
