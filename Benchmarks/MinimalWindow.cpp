// The yardstick of the application start-up benchmark (app_start.sh): the smallest Qt Widgets
// program with a window like the application's, titled "Minimal", 1040 by 720.
#include <QApplication>
#include <QMainWindow>

int main(int argc, char* argv[]) {
  QApplication application(argc, argv);
  QMainWindow window;
  window.setWindowTitle(QStringLiteral("Minimal"));
  window.resize(1040, 720);
  window.show();
  return QApplication::exec();
}
