#include "ui/ProgramIcon.h"

QIcon OrbitviewIcon() {
  // The icons are in the static ui library: its resources are registered by
  // hand (the linker keeps nothing that nobody calls).
  static const bool registered = [] {
    Q_INIT_RESOURCE(ProgramIcon);
    return true;
  }();
  (void)registered;
  QIcon icon;
  for (int size : {16, 32, 48, 64, 128, 256})
    icon.addFile(QString(":/icons/orbitview-%1.png").arg(size), QSize(size, size));
  return icon;
}
