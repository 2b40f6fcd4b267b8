// kelvora: the desktop program.
#include <QApplication>

#include "ui/AppIcon.h"
#include "ui/ControlApp.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName("Kelvora");
  QApplication::setOrganizationName("Kelvora");
  QApplication::setWindowIcon(kelvora::ui::ApplicationIcon());
  kelvora::ui::CControlApp control(kelvora::ui::ParseArguments(QApplication::arguments().mid(1)));
  if (!control.InitInstance()) return control.exitCode();
  const int rc = QApplication::exec();
  control.ExitInstance();
  return rc == 0 ? control.exitCode() : rc;
}
