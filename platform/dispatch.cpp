// The message queue, sending and dispatching, the default window procedure and the focus.
#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QIcon>
#include <QThread>
#include <algorithm>
#include <cstring>
#include <mutex>
#include <utility>

#include "platform/accessible.h"
#include "platform/qt_host.h"
#include "platform/win_internal.h"

namespace ploxa::win {
namespace {

// Keeps the window thread's message queue in the registry. Each entry gets a serial number, a time
// and a snapshot of the key modifiers; posts from other threads wait in a locked list until the
// window thread takes them. GetMessageA and PeekMessageA take the front entry, send focus-bound
// input to the current focus, drop entries whose window is gone, and run Qt's event loop when
// nothing waits. TranslateMessage finds a key-down's characters by serial and puts character
// messages at the queue's front. SendMessageA and DispatchMessageA call window procedures
// directly. Times are milliseconds since first use.
DWORD Now() {
  static QElapsedTimer timer;
  if (!timer.isValid()) timer.start();
  return static_cast<DWORD>(timer.elapsed());
}

bool IsMouseMessage(UINT msg) {
  // Relies on the message numbering: the client-area and non-client mouse messages each form one
  // range.
  return (msg >= WM_MOUSEMOVE && msg <= WM_RBUTTONUP) || (msg >= WM_NCMOUSEMOVE && msg <= WM_NCLBUTTONUP);
}

bool IsDisabled(HWND hwnd) {
  // A disabled ancestor disables its descendants too, since the walk covers the window and each
  // parent.
  for (Window* w = FindWin(hwnd); w; w = FindWin(w->parent)) {
    if (w->style & WS_DISABLED) return true;
  }
  return false;
}

// Messages posted from other threads wait here, under their lock, until the
// window thread moves them into the queue: the registry is the window thread's.
struct ForeignPost {
  HWND hwnd;
  UINT msg;
  WPARAM wParam;
  LPARAM lParam;
};

struct ForeignPosts {
  // The mutex guards only this list, so other threads never touch the registry.
  std::mutex mutex;
  std::deque<ForeignPost> posts;
};

ForeignPosts& Foreign() {
  static auto* posts = new ForeignPosts;  // lives for the process, like the registry
  return *posts;
}

// Whether the caller is another thread than the one that runs the windows.
bool OnOtherThread() {
  const QCoreApplication* app = QCoreApplication::instance();
  // With no application yet, every caller counts as the window thread.
  return app != nullptr && QThread::currentThread() != app->thread();
}

QueuedMessage MakeQueued(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

// Window thread: the messages other threads posted join the queue, in the
// order they were posted.
void TakeForeignPosts() {
  std::deque<ForeignPost> posts;
  {
    ForeignPosts& foreign = Foreign();
    const std::lock_guard lock(foreign.mutex);
    // The list is swapped out under the lock, so the registry work below runs unlocked; posts made
    // meanwhile wait for the next call.
    posts.swap(foreign.posts);
  }
  // Windows are not checked here; TakeMessage drops entries whose window is gone. Each entry's
  // time and serial are taken now, not when it was posted.
  for (const ForeignPost& p : posts) Reg().queue.push_back(MakeQueued(p.hwnd, p.msg, p.wParam, p.lParam));
}

// Takes the next message; input meant for the focus gets its window now.
bool TakeMessage(MSG* out, bool remove) {
  TakeForeignPosts();
  Registry& r = Reg();
  while (!r.queue.empty()) {
    QueuedMessage& q = r.queue.front();
    // Focus-bound input takes the focus of the moment it is taken. With no live focus, it keeps
    // the window it was posted to.
    if (q.toFocus && FindWin(r.focus)) q.msg.hwnd = r.focus;
    // A null hwnd marks a thread message and passes through.
    if (q.msg.hwnd && !FindWin(q.msg.hwnd)) {
      r.queue.pop_front();  // its window is gone
      continue;
    }
    *out = q.msg;
    // GetKeyState answers with the modifiers as they stood for this message.
    r.keyModifiers = q.modifiers;
    if (q.msg.message == WM_KEYDOWN || q.msg.message == WM_SYSKEYDOWN) {
      // Key-downs are kept by serial for TranslateMessage, up to 64. A key-down translated after
      // 64 newer ones gets only the characters derived from the key itself.
      r.recentKeys.emplace_back(q.msg.lPrivate, q);
      if (r.recentKeys.size() > 64) r.recentKeys.pop_front();
    }
    if (remove) r.queue.pop_front();
    return true;
  }
  // WM_QUIT comes only once the queue is empty, and a peek that does not remove it leaves the flag
  // set.
  if (r.quitPosted) {
    *out = MSG{};
    out->message = WM_QUIT;
    out->wParam = static_cast<WPARAM>(r.quitCode);
    out->time = Now();
    if (remove) r.quitPosted = false;
    return true;
  }
  return false;
}

void FlushDeferredDeletes() {
  // Qt's deferred deletes run only outside Qt events and window procedure calls, so objects still
  // in use on the stack are not freed.
  if (!InQtEvent() && Reg().callDepth == 0) {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

QueuedMessage MakeQueued(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  QueuedMessage q;
  q.msg.hwnd = hwnd;
  q.msg.message = msg;
  q.msg.wParam = wParam;
  q.msg.lParam = lParam;
  q.msg.time = Now();
  q.msg.lPrivate = Reg().nextSerial++;
  q.modifiers = Reg().keyModifiers;
  return q;
}

}  // namespace

void PostInput(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, bool toFocus, std::string chars,
               unsigned modifiers) {
  // Mouse input for a disabled window, or one under a disabled ancestor, is dropped when posted.
  // The given modifiers replace the snapshot.
  if (IsMouseMessage(msg) && IsDisabled(hwnd)) return;
  QueuedMessage q = MakeQueued(hwnd, msg, wParam, lParam);
  q.toFocus = toFocus;
  q.chars = std::move(chars);
  q.modifiers = modifiers;
  Reg().queue.push_back(std::move(q));
}

}  // namespace ploxa::win

using namespace ploxa::win;

LRESULT SendMessageA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (!FindWin(hwnd, "SendMessageA")) return 0;
  // Synchronous; an unknown window gives 0.
  return CallProc(hwnd, msg, wParam, lParam);
}

BOOL PostMessageA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  // Another thread only appends to the locked list and wakes the window thread's dispatcher.
  if (OnOtherThread()) {
    // The window is looked up when the window thread takes the message: one gone by then is skipped.
    {
      ForeignPosts& foreign = Foreign();
      const std::lock_guard lock(foreign.mutex);
      foreign.posts.push_back({hwnd, msg, wParam, lParam});
    }
    if (auto* dispatcher = QAbstractEventDispatcher::instance(QCoreApplication::instance()->thread())) {
      dispatcher->wakeUp();
    }
    return TRUE;
  }
  // A null hwnd is allowed as a thread message, which DispatchMessageA then ignores.
  if (hwnd && !FindWin(hwnd, "PostMessageA")) return FALSE;
  Reg().queue.push_back(MakeQueued(hwnd, msg, wParam, lParam));
  if (auto* dispatcher = QAbstractEventDispatcher::instance()) dispatcher->wakeUp();
  return TRUE;
}

void PostQuitMessage(int exitCode) {
  // Only a flag: a later call replaces the exit code, and WM_QUIT waits behind queued messages.
  Reg().quitPosted = true;
  Reg().quitCode = exitCode;
  if (auto* dispatcher = QAbstractEventDispatcher::instance()) dispatcher->wakeUp();
}

BOOL GetMessageA(MSG* msg, HWND, UINT, UINT) {
  // The filter arguments are ignored. This blocks in Qt's event loop until something arrives;
  // WM_QUIT gives FALSE and a null msg gives -1.
  if (!msg) return -1;
  EnsureApplication();
  for (;;) {
    if (TakeMessage(msg, true)) return msg->message == WM_QUIT ? FALSE : TRUE;
    FlushDeferredDeletes();
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    ReportFirstFrame();
  }
}

BOOL PeekMessageA(MSG* msg, HWND, UINT, UINT, UINT removeFlags) {
  if (!msg) return FALSE;
  EnsureApplication();
  TakeForeignPosts();
  // Qt events are processed only when no message is waiting.
  if (Reg().queue.empty()) {
    FlushDeferredDeletes();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    ReportFirstFrame();
  }
  return TakeMessage(msg, (removeFlags & PM_REMOVE) != 0) ? TRUE : FALSE;
}

BOOL TranslateMessage(const MSG* msg) {
  if (!msg || (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN)) return FALSE;
  Registry& r = Reg();
  auto it = std::find_if(r.recentKeys.begin(), r.recentKeys.end(),
                         [&](const auto& entry) { return entry.first == msg->lPrivate; });
  std::string chars;
  unsigned mods = r.keyModifiers;
  // A matched entry is removed, so translating the same key-down twice finds no stored characters
  // the second time.
  if (it != r.recentKeys.end()) {
    chars = it->second.chars;
    mods = it->second.modifiers;
    r.recentKeys.erase(it);
  }
  if (chars.empty()) {
    // Control characters come from the key itself, as the keyboard layout gives them.
    switch (msg->wParam) {
      case VK_BACK: chars = "\b"; break;
      case VK_TAB: chars = "\t"; break;
      case VK_RETURN: chars = "\r"; break;
      case VK_ESCAPE: chars = "\x1b"; break;
      default:
        // Ctrl with a letter and no Alt gives its control code; for example, Ctrl+C gives 3.
        if ((mods & kControl) && !(mods & kAlt) && msg->wParam >= 'A' && msg->wParam <= 'Z') {
          chars.push_back(static_cast<char>(msg->wParam - 'A' + 1));
        }
        break;
    }
  }
  const UINT charMsg = msg->message == WM_SYSKEYDOWN ? WM_SYSCHAR : WM_CHAR;
  // The characters come next, before any later input.
  for (auto c = chars.rbegin(); c != chars.rend(); ++c) {
    QueuedMessage q;
    q.msg = *msg;
    q.msg.message = charMsg;
    q.msg.wParam = static_cast<unsigned char>(*c);
    q.msg.lPrivate = r.nextSerial++;
    q.modifiers = mods;
    r.queue.push_front(std::move(q));
  }
  return TRUE;
}

LRESULT DispatchMessageA(const MSG* msg) {
  if (!msg || !msg->hwnd) return 0;
  if (!FindWin(msg->hwnd, "DispatchMessageA")) return 0;
  return CallProc(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

SHORT GetKeyState(int virtualKey) {
  unsigned bit = 0;
  switch (virtualKey) {
    case static_cast<int>(VK_SHIFT): bit = kShift; break;
    case static_cast<int>(VK_CONTROL): bit = kControl; break;
    case static_cast<int>(VK_MENU): bit = kAlt; break;
    default: return 0;
  }
  // Only the high bit is ever set, meaning the key is down; there is no toggle state.
  return (Reg().keyModifiers & bit) ? static_cast<SHORT>(0x8000) : 0;
}

HWND SetFocus(HWND hwnd) {
  Registry& r = Reg();
  if (hwnd && !FindWin(hwnd, "SetFocus")) return nullptr;
  // Focusing the desktop clears the focus.
  if (hwnd && FindWin(hwnd)->isDesktop) hwnd = nullptr;
  HWND old = FindWin(r.focus) ? r.focus : nullptr;
  // Nothing is sent when the focus does not change.
  if (hwnd == old) return old;
  r.focus = hwnd;
  if (old) CallProc(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hwnd), 0);
  // WM_KILLFOCUS may move the focus itself; clearing the focus also stops here.
  if (r.focus != hwnd || !hwnd) return old;  // the old window moved the focus elsewhere
  // Dialogs remember their focused control, to give it back later.
  for (Window* a = FindWin(FindWin(hwnd)->parent); a; a = FindWin(a->parent)) {
    if (a->isDialog) {
      a->dlgFocus = hwnd;
      break;
    }
  }
  if (Window* w = FindWin(hwnd); w && w->client) w->client->setFocus(Qt::OtherFocusReason);
  AccessibleFocusMoved(hwnd);
  // WM_SETFOCUS goes last, after Qt and accessibility have been told.
  CallProc(hwnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
  return old;
}

HWND GetFocus() { return FindWin(Reg().focus) ? Reg().focus : nullptr; }

LRESULT DefWindowProcA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  Window* w = FindWin(hwnd, "DefWindowProcA");
  if (!w) return 0;
  switch (msg) {
    case WM_NCCREATE: return TRUE;
    case WM_CLOSE: DestroyWindow(hwnd); return 0;
    case WM_SETTEXT: {
      const char* text = reinterpret_cast<const char*>(lParam);
      // A null text sets empty text, and a top-level window's title follows the new text.
      const std::string before = std::exchange(w->text, text ? text : "");
      if (IsTopLevel(*w) && w->frame) w->frame->setWindowTitle(FromCp1252(w->text));
      RepaintWindow(*w);
      AccessibleTextChanged(hwnd, before);
      return TRUE;
    }
    case WM_GETTEXT: {
      char* out = reinterpret_cast<char*>(lParam);
      if (!out || wParam == 0) return 0;
      // Truncates to the buffer size minus one and returns the count copied: "Hello" into a 3-byte
      // buffer gives "He" and returns 2.
      const std::size_t n = std::min<std::size_t>(w->text.size(), wParam - 1);
      std::memcpy(out, w->text.data(), n);
      out[n] = '\0';
      return static_cast<LRESULT>(n);
    }
    case WM_GETTEXTLENGTH: return static_cast<LRESULT>(w->text.size());
    case WM_SETFONT:
      w->font = reinterpret_cast<HFONT>(wParam);
      // A nonzero low word of lParam redraws the window.
      if (LOWORD(static_cast<ULONG_PTR>(lParam))) RepaintWindow(*w);
      return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(w->font);
    case WM_SETICON: {
      // Any wParam other than ICON_BIG uses the small slot; only the big icon reaches the frame.
      HICON& slot = wParam == ICON_BIG ? w->iconBig : w->iconSmall;
      HICON old = slot;
      slot = reinterpret_cast<HICON>(lParam);
      if (IsTopLevel(*w) && w->frame && wParam == ICON_BIG) {
        const QPixmap pixmap = IconPixmap(slot);
        w->frame->setWindowIcon(pixmap.isNull() ? QIcon() : QIcon(pixmap));
      }
      return reinterpret_cast<LRESULT>(old);
    }
    case WM_GETICON: return reinterpret_cast<LRESULT>(wParam == ICON_BIG ? w->iconBig : w->iconSmall);
    case WM_ERASEBKGND: {
      // Returns 0, meaning nothing was erased, when the class has no background brush.
      if (!w->cls || !w->cls->background) return 0;
      RECT rc;
      GetClientRect(hwnd, &rc);
      FillRect(reinterpret_cast<HDC>(wParam), &rc, w->cls->background);
      return 1;
    }
    case WM_PAINT: {
      PAINTSTRUCT ps;
      // An empty Begin/EndPaint pair validates the window without drawing.
      BeginPaint(hwnd, &ps);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
      return DefaultControlColors(reinterpret_cast<HDC>(wParam), msg);
    case WM_MOUSEWHEEL:
      // Not handled here: the parent may want it.
      if (!IsTopLevel(*w) && FindWin(w->parent)) return SendMessageA(w->parent, msg, wParam, lParam);
      return 0;
    case WM_SYSKEYDOWN:
      // Alt+F4 closes the top-level window the key was meant for.
      if (wParam == VK_F4 && (static_cast<ULONG_PTR>(lParam) & (ULONG_PTR{1} << 29))) {
        HWND root = hwnd;
        // Climbs parents until it reaches a top-level window.
        for (Window* r = FindWin(root); r && !IsTopLevel(*r); r = FindWin(root)) root = r->parent;
        SendMessageA(root, WM_SYSCOMMAND, SC_CLOSE, 0);
      }
      return 0;
    case WM_SYSCOMMAND:
      // The low four bits are masked off before comparing.
      if ((wParam & 0xFFF0) == SC_CLOSE) SendMessageA(hwnd, WM_CLOSE, 0, 0);
      return 0;
    case WM_NCLBUTTONDOWN:
    case WM_NCMOUSEMOVE:
    case WM_NCLBUTTONUP:
      // The repeat flag is stripped before the hit-test code is compared.
      if ((wParam & ~kScrollRepeatFlag) == HTVSCROLL || (wParam & ~kScrollRepeatFlag) == HTHSCROLL) {
        const QPoint p(static_cast<SHORT>(LOWORD(static_cast<ULONG_PTR>(lParam))),
                       static_cast<SHORT>(HIWORD(static_cast<ULONG_PTR>(lParam))));
        return ScrollBarMouse(*w, msg, wParam, p);
      }
      return 0;
    default: return 0;
  }
}
