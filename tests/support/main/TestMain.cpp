// The main of every test program without one of its own: the tests run in a
// temporary home.

#include <gtest/gtest.h>

#include "support/TemporaryHome.h"

int main(int argc, char** argv) {
  testsupport::UseTemporaryHome();
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
