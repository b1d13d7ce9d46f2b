// An empty Qt window of the player's size, shown until it is closed: what
// bench/startup_xvfb.sh measures the player's start against.
#include <QApplication>
#include <QWidget>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QWidget window;
  window.setWindowTitle("Fenetre vide");
  window.resize(544, 375);
  window.show();
  return app.exec();
}
