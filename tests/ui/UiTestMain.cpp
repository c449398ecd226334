// Window tests need one QApplication for the whole run. The offscreen
// platform is the default so that the binary also lists its tests at build
// time, where no display is set up. The run has a temporary home of its
// own, made before the toolkit looks for its configuration folder.

#include <QApplication>
#include <gtest/gtest.h>

#include "support/TemporaryHome.h"

int main(int argc, char** argv) {
  testsupport::UseTemporaryHome();
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
