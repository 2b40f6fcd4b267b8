#include "QtTestApp.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <memory>

namespace kelvora::testing {
namespace {

std::unique_ptr<QApplication>& Application() {
  static std::unique_ptr<QApplication> app;
  return app;
}

// The application must go before static destruction: a window-system plugin torn down
// after its own statics crashes the program at exit (seen with xcb under Xvfb).
class QtApplicationEnvironment : public ::testing::Environment {
 public:
  void TearDown() override { Application().reset(); }
};

const auto* const kRegistered = ::testing::AddGlobalTestEnvironment(new QtApplicationEnvironment);

}  // namespace

QApplication& TestApplication() {
  static int argc = 1;
  static char name[] = "test_ui";
  static char* argv[] = {name, nullptr};
  if (!Application()) Application() = std::make_unique<QApplication>(argc, argv);
  return *Application();
}

}  // namespace kelvora::testing
