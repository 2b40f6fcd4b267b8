// kelvora: the desktop program.
#include <QApplication>
#include <QMainWindow>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName("Kelvora");
  QApplication::setOrganizationName("Kelvora");
  QMainWindow window;
  window.setWindowTitle("Kelvora");
  window.resize(1024, 700);
  window.show();
  return app.exec();
}
