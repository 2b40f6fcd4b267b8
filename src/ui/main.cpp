// kelvora: the desktop program.
#include <QApplication>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "ui/AppIcon.h"
#include "ui/ControlApp.h"
#include "version/Version.h"

int main(int argc, char** argv) {
  // Answered before Qt starts, so it works without a display.
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--version") == 0) {
      const std::string_view version = kelvora::ProgramVersion();
      std::printf("kelvora %.*s\n", static_cast<int>(version.size()), version.data());
      return 0;
    }
  }
  QApplication app(argc, argv);
  QApplication::setApplicationName("Kelvora");
  QApplication::setOrganizationName("Kelvora");
  QApplication::setApplicationVersion(QString::fromUtf8(kelvora::ProgramVersion()));
  // Ties the windows to the menu entry (icon and name in docks and task switchers).
  QGuiApplication::setDesktopFileName("org.kelvora.Kelvora");
  QApplication::setWindowIcon(kelvora::ui::ApplicationIcon());
  kelvora::ui::CControlApp control(kelvora::ui::ParseArguments(QApplication::arguments().mid(1)));
  if (!control.InitInstance()) return control.exitCode();
  const int rc = QApplication::exec();
  control.ExitInstance();
  return rc == 0 ? control.exitCode() : rc;
}
