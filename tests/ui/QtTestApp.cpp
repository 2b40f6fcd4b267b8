#include "QtTestApp.h"

#include <QApplication>

namespace kelvora::testing {

QApplication& TestApplication() {
  static int argc = 1;
  static char name[] = "test_ui";
  static char* argv[] = {name, nullptr};
  static QApplication app(argc, argv);
  return app;
}

}  // namespace kelvora::testing
