// The Qt tests run inside one QApplication on the offscreen platform, so widgets can be made,
// laid out and painted without a display, and in a home folder of their own (TestHome.h).
#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>

#include "TestHome.h"

int main(int argc, char** argv) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  const zephalt::test::TestHome home;
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
