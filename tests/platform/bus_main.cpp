// The tests against a private bus run in the framework's own application object, which offers
// every key to a screen reader first.
#include "application.h"
#include "private_bus.h"

#include <cstdlib>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  TQtApplication App(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  const int Status = RUN_ALL_TESTS();
  PrivateBusTest::Stop();
  return Status;
}
