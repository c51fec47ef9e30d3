#include "ui/common/AppIcon.h"

QIcon AppIcon() {
  static const QIcon icon = [] {
    Q_INIT_RESOURCE(tarnwell);  // the resources live in a static library
    QIcon builtIn;
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256})
      builtIn.addFile(QString(":/icons/tarnwell-%1.png").arg(size), QSize(size, size));
    return QIcon::fromTheme("tarnwell", builtIn);
  }();
  return icon;
}
