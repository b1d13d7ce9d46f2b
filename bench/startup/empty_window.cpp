// An empty Qt window of the player's size, shown until it is closed: what
// bench/startup_xvfb.sh measures the player's start against. With
// PLOXA_TRACE_START set it says when its first frame is on the screen, as the
// player does: from a call queued by its first paint.
#include <QApplication>
#include <QWidget>
#include <cstdio>
#include <cstdlib>

namespace {

class EmptyWindow : public QWidget {
 protected:
  void paintEvent(QPaintEvent*) override {
    if (traced_) return;
    traced_ = true;
    if (std::getenv("PLOXA_TRACE_START") == nullptr) return;
    QMetaObject::invokeMethod(
        qApp, [] { std::fputs("ploxa: first frame painted\n", stderr); }, Qt::QueuedConnection);
  }

 private:
  bool traced_ = false;
};

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  EmptyWindow window;
  window.setWindowTitle("Fenetre vide");
  window.resize(544, 375);
  window.show();
  return app.exec();
}
