// Signals and the session manager's end request, handed to the message loop.
#include "platform/termination.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QApplication>
#include <QMessageBox>
#include <QSocketNotifier>
#include <atomic>
#include <cerrno>
#include <memory>

#include "platform/win_api.h"
#include "platform/win_internal.h"

namespace {

constexpr int kSignals[] = {SIGTERM, SIGHUP, SIGINT};

// The pipe's writing end, the only thing the handler touches.
std::atomic<int> signalPipe{-1};
static_assert(std::atomic<int>::is_always_lock_free);

void OnSignal(int) {
  const int saved = errno;
  const char byte = 1;
  // A full pipe already holds a request; the loop needs no second one.
  [[maybe_unused]] const ssize_t n = ::write(signalPipe.load(std::memory_order_relaxed), &byte, 1);
  errno = saved;
}

// Dismisses the layer's open boxes: every message box of the program is one of them.
void DismissMessageBoxes() {
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (auto* box = qobject_cast<QMessageBox*>(widget); box != nullptr && box->isVisible()) box->done(QMessageBox::No);
  }
}

class EndSessionWatch {
 public:
  EndSessionWatch() {
    if (::pipe2(fds_, O_NONBLOCK | O_CLOEXEC) != 0) return;
    signalPipe.store(fds_[1]);
    notifier_ = std::make_unique<QSocketNotifier>(fds_[0], QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, notifier_.get(), [this] {
      char drain[64];
      while (::read(fds_[0], drain, sizeof drain) > 0) {
      }
      RequestEnd();
    });
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
      QObject::connect(app, &QGuiApplication::commitDataRequest, notifier_.get(), [this] { RequestEnd(); });
    }
    struct sigaction action {};
    action.sa_handler = &OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < std::size(kSignals); ++i) {
      // A signal the program was started ignoring stays ignored: nohup's SIGHUP, a
      // background job's SIGINT.
      ::sigaction(kSignals[i], nullptr, &previous_[i]);
      if (previous_[i].sa_handler != SIG_IGN) ::sigaction(kSignals[i], &action, nullptr);
    }
  }

  ~EndSessionWatch() {
    if (fds_[0] < 0) return;
    for (std::size_t i = 0; i < std::size(kSignals); ++i) ::sigaction(kSignals[i], &previous_[i], nullptr);
    notifier_.reset();
    signalPipe.store(-1);
    ::close(fds_[0]);
    ::close(fds_[1]);
  }

  EndSessionWatch(const EndSessionWatch&) = delete;
  EndSessionWatch& operator=(const EndSessionWatch&) = delete;

  HWND window = nullptr;

 private:
  void RequestEnd() {
    DismissMessageBoxes();
    PostMessageA(window, WM_ENDSESSION, TRUE, 0);
  }

  int fds_[2] = {-1, -1};
  std::unique_ptr<QSocketNotifier> notifier_;
  struct sigaction previous_[std::size(kSignals)] = {};
};

std::unique_ptr<EndSessionWatch>& Watch() {
  static auto* watch = new std::unique_ptr<EndSessionWatch>;
  return *watch;
}

}  // namespace

void SetEndSessionWindow(HWND window) {
  std::unique_ptr<EndSessionWatch>& watch = Watch();
  if (window == nullptr) {
    watch.reset();
    return;
  }
  ploxa::win::EnsureApplication();
  if (!watch) watch = std::make_unique<EndSessionWatch>();
  watch->window = window;
}
