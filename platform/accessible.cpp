// The layer's accessibility factory and the events a screen reader follows.
#include "platform/accessible.h"

#include <QAccessible>
#include <QAccessibleObject>
#include <QCoreApplication>

#include "platform/accessible_node.h"
#include "platform/qt_host.h"
#include "platform/win_internal.h"

namespace ploxa::win {
namespace {

// A client widget is part of its window's node, not a node of its own: Qt's own
// events about it (the focus, which Qt keeps there) are dropped, and the layer
// reports them on the window's node instead.
class ClientPart : public QAccessibleObject {
 public:
  explicit ClientPart(QObject* client) : QAccessibleObject(client) {}
  bool isValid() const override { return false; }
  QAccessibleInterface* parent() const override { return nullptr; }
  QAccessibleInterface* child(int) const override { return nullptr; }
  int childCount() const override { return 0; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }
  QString text(QAccessible::Text) const override { return {}; }
  QAccessible::Role role() const override { return QAccessible::NoRole; }
  QAccessible::State state() const override {
    QAccessible::State s;
    s.invalid = true;
    return s;
  }
};

QAccessibleInterface* Factory(const QString&, QObject* object) {
  if (auto* frame = dynamic_cast<FrameWidget*>(object)) return new WindowNode(frame, frame->Handle());
  if (auto* client = dynamic_cast<ClientWidget*>(object)) return new ClientPart(client);
  return nullptr;
}

AccessibleEventTap g_tap = nullptr;

// The node's frame widget when someone listens.
QObject* Listened(HWND hwnd) {
  if (!QAccessible::isActive() && !g_tap) return nullptr;
  Window* w = FindWin(hwnd);
  return w ? w->frame.data() : nullptr;
}

void Send(QAccessibleEvent&& event) {
  if (g_tap) g_tap(&event);
  if (QAccessible::isActive()) QAccessible::updateAccessibility(&event);
}

}  // namespace

void InstallAccessibility() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  QAccessible::installFactory(&Factory);
}

void AccessibleFocusMoved(HWND hwnd) {
  if (QObject* frame = Listened(hwnd)) Send(QAccessibleEvent(frame, QAccessible::Focus));
}

void AccessibleTextChanged(HWND hwnd, std::string_view before) {
  QObject* frame = Listened(hwnd);
  if (!frame || FindWin(hwnd)->text == before) return;  // the same text again says nothing new
  WindowNode* node = NodeOf(hwnd);
  if (!node) return;
  if (node->role() == QAccessible::EditableText) {
    const QString now = node->text(QAccessible::Value);
    Send(QAccessibleTextUpdateEvent(frame, 0, node->Displayed(before), now));
    Send(QAccessibleValueChangeEvent(frame, now));
    return;
  }
  // A name the program gave does not follow the text.
  if (static_cast<QWidget*>(frame)->accessibleName().isEmpty()) Send(QAccessibleEvent(frame, QAccessible::NameChanged));
  if (node->textInterface()) {
    Send(QAccessibleTextUpdateEvent(frame, 0, node->Displayed(before),
                                    node->textInterface()->text(0, -1)));
  }
}

void AccessibleCaretMoved(HWND hwnd) {
  QObject* frame = Listened(hwnd);
  int anchor = 0, caret = 0;
  if (!frame || !EditSelection(hwnd, &anchor, &caret)) return;
  if (anchor != caret) Send(QAccessibleTextSelectionEvent(frame, std::min(anchor, caret), std::max(anchor, caret)));
  Send(QAccessibleTextCursorEvent(frame, caret));
}

void AccessibleShown(HWND hwnd, bool shown) {
  if (QObject* frame = Listened(hwnd)) Send(QAccessibleEvent(frame, shown ? QAccessible::ObjectShow : QAccessible::ObjectHide));
}

void SetAccessibleEventTap(AccessibleEventTap tap) { g_tap = tap; }

void AccessibleCheckChanged(HWND hwnd) {
  QObject* frame = Listened(hwnd);
  if (!frame) return;
  QAccessible::State changed;
  changed.checked = true;
  Send(QAccessibleStateChangeEvent(frame, changed));
}

}  // namespace ploxa::win

using namespace ploxa::win;

BOOL SetWindowAccessibleName(HWND hwnd, LPCSTR name) {
  Window* w = FindWin(hwnd, "SetWindowAccessibleName");
  if (!w || !w->frame) return FALSE;
  // Qt keeps it with the widget and tells listeners of the new name.
  w->frame->setAccessibleName(FromCp1252(name ? name : ""));
  return TRUE;
}
