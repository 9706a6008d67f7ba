// The window tests run on Qt's offscreen platform unless told otherwise, so
// that they need no display and never show a window on one.
#include <gtest/gtest.h>

#include <QApplication>

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QApplication::setApplicationName("Vellumar");
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
