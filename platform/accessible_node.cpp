// The accessible node of a layer window: everything is read from the window's
// record, texts converted from code page 1252.
#include "platform/accessible_node.h"

#include <strings.h>

#include <QFontMetrics>
#include <QGuiApplication>
#include <QWindow>
#include <algorithm>

#include "platform/accessible.h"
#include "platform/cp1252.h"
#include "platform/qt_host.h"
#include "platform/win_internal.h"

namespace ploxa::win {
namespace {

// Every query on a node works this kind out again from the window's class name and style, and
// role, text, focus, actions and interfaces all follow from it.
enum class Kind { Label, Picture, Edit, PushButton, CheckBox, Dialog, TopLevel, Other };

// Class names are compared without regard to case; a window with no class record never matches, so
// it falls through to the dialog, top-level or other kinds.
bool ClassIs(const Window& w, const char* name) { return w.cls && strcasecmp(w.cls->name.c_str(), name) == 0; }

Kind KindOf(const Window& w) {
  // Only the SS_BITMAP static type counts as a picture; every other static type, aligned text
  // included, is a label.
  if (ClassIs(w, "Static")) return (w.style & SS_TYPEMASK) == SS_BITMAP ? Kind::Picture : Kind::Label;
  if (ClassIs(w, "Edit")) return Kind::Edit;
  if (ClassIs(w, "Button")) {
    const DWORD type = w.style & BS_TYPEMASK;
    // Only BS_CHECKBOX and BS_AUTOCHECKBOX make a check box; every other button type,
    // BS_DEFPUSHBUTTON among them, is reported as a push button.
    return type == BS_CHECKBOX || type == BS_AUTOCHECKBOX ? Kind::CheckBox : Kind::PushButton;
  }
  // The dialog test comes before the top-level test, so a top-level dialog gets the Dialog kind,
  // not TopLevel.
  if (w.isDialog) return Kind::Dialog;
  if (IsTopLevel(w)) return Kind::TopLevel;
  return Kind::Other;
}

// Only labels and edit controls offer the text interface; a button's text reaches a screen reader
// through its name instead.
bool HasText(Kind kind) { return kind == Kind::Label || kind == Kind::Edit; }
bool TakesFocus(Kind kind) { return kind == Kind::Edit || kind == Kind::PushButton || kind == Kind::CheckBox; }

bool Disabled(HWND hwnd) {
  // A window counts as disabled when it or any ancestor has WS_DISABLED; the walk ends when
  // FindWin finds no record for the next parent.
  for (Window* w = FindWin(hwnd); w; w = FindWin(w->parent)) {
    if (w->style & WS_DISABLED) return true;
  }
  return false;
}

// Text for the window's record: characters the code page lacks are left out, as when typing.
std::string ToCp1252(const QString& text) {
  std::string out;
  for (char32_t c : text.toStdU32String()) {
    unsigned char b = 0;
    // Code points below 0x20 are dropped along with those the code page cannot map, so "A\tB"
    // gives "AB".
    if (c >= 0x20 && cp1252::FromUnicode(c, &b)) out.push_back(static_cast<char>(b));
  }
  return out;
}

// The children that have a node, in creation order.
std::vector<HWND> NodeChildren(const Window& w) {
  std::vector<HWND> out;
  for (HWND child : w.children) {
    const Window* c = FindWin(child);
    // Children without a frame widget have no node and are skipped, so child indexes count only
    // framed children.
    if (c && c->frame) out.push_back(child);
  }
  return out;
}

// Where the window's text starts in its client area, as the controls draw it.
int TextLeft(const Window& w, int textWidth) {
  const int width = ClientRect(w).width();
  const bool edit = KindOf(w) == Kind::Edit;
  const int margin = edit ? 2 : 0;
  const DWORD align = edit ? (w.style & (ES_CENTER | ES_RIGHT)) : (w.style & SS_TYPEMASK);
  // Edit controls keep 2 pixels on each side. Text at least as wide as the room left starts at the
  // margin. For example, client width 100 and text width 40 give 58 for ES_RIGHT and 30 for
  // ES_CENTER, because centring ignores the margin.
  if (textWidth >= width - 2 * margin) return margin;
  if ((edit && align == ES_CENTER) || (!edit && align == SS_CENTER)) return (width - textWidth) / 2;
  if ((edit && align == ES_RIGHT) || (!edit && align == SS_RIGHT)) return width - margin - textWidth;
  return margin;
}

}  // namespace

// The node keeps the handle rather than the record and looks the record up again on each call, so
// it notices a window that is gone.
WindowNode::WindowNode(QObject* frame, HWND hwnd) : QAccessibleObject(frame), hwnd_(hwnd) {}

std::vector<QAccessibleInterface*> WindowNode::ScrollBars() const {
  std::vector<QAccessibleInterface*> out;
  Window* w = Win();
  if (!w) return out;
  // Index 0 is the vertical bar and index 1 the horizontal one, so a node's children end with the
  // vertical bar and then the horizontal one. A hidden bar is left out, but its cached id stays.
  for (int i = 0; i < 2; ++i) {
    const bool vertical = i == 0;
    if (!(vertical ? w->vbar : w->hbar).visible) continue;
    if (bars_[i] == 0) {
      // Each bar's node is registered with Qt once, and the id Qt returns is cached in bars_ for
      // later calls.
      const QAccessible::Id id = QAccessible::registerAccessibleInterface(new ScrollBarNode(hwnd_, vertical));
      bars_[i] = id;
      // Qt's cache owns it; it goes with the window's frame widget.
      QObject::connect(object(), &QObject::destroyed, [id] { QAccessible::deleteAccessibleInterface(id); });
    }
    out.push_back(QAccessible::accessibleInterface(bars_[i]));
  }
  return out;
}

// This gives null once the frame object is destroyed or the handle has no record; every method
// goes through it, so a dead window answers empty or invalid.
Window* WindowNode::Win() const { return QAccessibleObject::isValid() ? FindWin(hwnd_) : nullptr; }

bool WindowNode::isValid() const { return Win() != nullptr; }

QWindow* WindowNode::window() const {
  Window* w = Win();
  while (w && !IsTopLevel(*w)) w = FindWin(w->parent);
  return w && w->frame ? w->frame->windowHandle() : nullptr;
}

QAccessibleInterface* WindowNode::parent() const {
  Window* w = Win();
  if (!w) return nullptr;
  if (!IsTopLevel(*w)) return NodeOf(w->parent);
  // A top-level window's parent is the application's own interface; any other window's parent is
  // the node of its parent window.
  return QAccessible::queryAccessibleInterface(QCoreApplication::instance());
}

QAccessibleInterface* WindowNode::child(int index) const {
  Window* w = Win();
  if (!w || index < 0) return nullptr;
  const std::vector<HWND> children = NodeChildren(*w);
  const auto i = static_cast<std::size_t>(index);
  if (i < children.size()) return NodeOf(children[i]);
  const std::vector<QAccessibleInterface*> bars = ScrollBars();
  // Indexes past the framed children pick the scroll bars. With 3 children and both bars visible,
  // index 3 is the vertical bar, 4 the horizontal one and 5 gives null.
  return i - children.size() < bars.size() ? bars[i - children.size()] : nullptr;
}

int WindowNode::childCount() const {
  Window* w = Win();
  return w ? static_cast<int>(NodeChildren(*w).size() + ScrollBars().size()) : 0;
}

int WindowNode::indexOfChild(const QAccessibleInterface* child) const {
  Window* w = Win();
  if (!w || !child) return -1;
  const std::vector<HWND> children = NodeChildren(*w);
  const std::vector<QAccessibleInterface*> bars = ScrollBars();
  const auto bar = std::find(bars.begin(), bars.end(), child);
  // This mirrors child(): a bar's index is the number of framed children plus its place in the bar
  // list.
  if (bar != bars.end()) return static_cast<int>(children.size() + static_cast<std::size_t>(bar - bars.begin()));
  const auto* node = dynamic_cast<const WindowNode*>(child);
  if (!node) return -1;
  const auto found = std::find(children.begin(), children.end(), node->Handle());
  return found == children.end() ? -1 : static_cast<int>(found - children.begin());
}

QAccessibleInterface* WindowNode::childAt(int x, int y) const {
  Window* w = Win();
  if (!w) return nullptr;
  // Scroll bars are tested before the children. Only direct children are returned, never a deeper
  // descendant.
  for (QAccessibleInterface* bar : ScrollBars()) {
    if (bar->rect().contains(x, y)) return bar;
  }
  const std::vector<HWND> children = NodeChildren(*w);
  // Later siblings are drawn over earlier ones.
  for (auto it = children.rbegin(); it != children.rend(); ++it) {
    // Hidden children are skipped, so a hidden window drawn over a visible one does not hide it.
    if (!IsWindowVisible(*it)) continue;
    QAccessibleInterface* node = NodeOf(*it);
    if (node && node->rect().contains(x, y)) return node;
  }
  return nullptr;
}

QAccessibleInterface* WindowNode::focusChild() const {
  const HWND focus = GetFocus();
  // The window itself is never its own focus child. A focused descendant at any depth is returned
  // directly, not through the child that contains it.
  if (!focus || focus == hwnd_ || !IsAncestor(hwnd_, focus)) return nullptr;
  return NodeOf(focus);
}

QString WindowNode::DisplayedText() const {
  Window* w = Win();
  return w ? Displayed(w->text) : QString();
}

QString WindowNode::Displayed(std::string_view bytes) const {
  Window* w = Win();
  if (!w) return {};
  const QString text = FromCp1252(bytes);
  const Kind kind = KindOf(*w);
  // Labels without SS_NOPREFIX, push buttons and check boxes have the mnemonic prefix stripped as
  // it is drawn; edit controls and pictures show their bytes unchanged. AccessibleTextChanged also
  // passes the old text through here.
  const bool prefixed = (kind == Kind::Label && !(w->style & SS_NOPREFIX)) || kind == Kind::PushButton ||
                        kind == Kind::CheckBox;
  return prefixed ? StripPrefix(text) : text;
}

QString WindowNode::text(QAccessible::Text t) const {
  Window* w = Win();
  if (!w) return {};
  const Kind kind = KindOf(*w);
  switch (t) {
    case QAccessible::Name: {
      // A name the program gave wins; an edit control's text is its value, not its name.
      const QString given = w->frame->accessibleName();
      // For an edit control this gives the given name even when it is empty, so the control's text
      // never doubles as its name.
      if (!given.isEmpty() || kind == Kind::Edit) return given;
      return DisplayedText();
    }
    case QAccessible::Description: return w->frame->accessibleDescription();
    case QAccessible::Value: return kind == Kind::Edit ? DisplayedText() : QString();
    default: return {};
  }
}

bool WindowNode::Editable() const {
  Window* w = Win();
  // Read-only edit controls, and those that are disabled themselves or through an ancestor, refuse
  // both setText and replaceText.
  return w && KindOf(*w) == Kind::Edit && !(w->style & ES_READONLY) && !Disabled(hwnd_);
}

void WindowNode::setText(QAccessible::Text t, const QString& text) {
  if (t != QAccessible::Value || !Editable()) return;
  // Characters the code page lacks are dropped before the window text is set.
  const std::string bytes = ToCp1252(text);
  SetWindowTextA(hwnd_, bytes.c_str());
}

QRect WindowNode::rect() const {
  Window* w = Win();
  if (!w) return {};
  // The whole window's rectangle, frame included, placed at its origin on the screen.
  return {WindowOriginOnScreen(*w), w->rect.size()};
}

QAccessible::Role WindowNode::role() const {
  Window* w = Win();
  if (!w) return QAccessible::NoRole;
  switch (KindOf(*w)) {
    case Kind::Label: return QAccessible::StaticText;
    case Kind::Picture: return QAccessible::Graphic;
    case Kind::Edit: return QAccessible::EditableText;
    case Kind::PushButton: return QAccessible::PushButton;
    case Kind::CheckBox: return QAccessible::CheckBox;
    case Kind::Dialog: return QAccessible::Pane;
    case Kind::TopLevel: return QAccessible::Window;
    case Kind::Other: return QAccessible::Client;
  }
  // Reached only if the kind holds a value outside the enumeration.
  return QAccessible::NoRole;
}

QAccessible::State WindowNode::state() const {
  QAccessible::State s;
  Window* w = Win();
  if (!w) {
    s.invalid = true;
    return s;
  }
  const Kind kind = KindOf(*w);
  s.invisible = !IsWindowVisible(hwnd_);
  s.disabled = Disabled(hwnd_);
  // Disabled controls are never reported as focusable, even those that can take focus.
  s.focusable = TakesFocus(kind) && !s.disabled;
  s.focused = GetFocus() == hwnd_;
  if (kind == Kind::Edit) {
    s.readOnly = (w->style & ES_READONLY) != 0;
    s.editable = !s.readOnly;
    s.selectableText = true;
  }
  if (kind == Kind::Label) s.readOnly = true;
  if (kind == Kind::CheckBox) {
    s.checkable = true;
    // Only BST_CHECKED counts as checked; any other answer is reported as unchecked.
    s.checked = SendMessageA(hwnd_, BM_GETCHECK, 0, 0) == BST_CHECKED;
  }
  if (kind == Kind::PushButton) s.defaultButton = (w->style & BS_TYPEMASK) == BS_DEFPUSHBUTTON;
  if (kind == Kind::TopLevel) s.active = w->frame->isActiveWindow();
  return s;
}

void* WindowNode::interface_cast(QAccessible::InterfaceType type) {
  Window* w = Win();
  if (!w) return nullptr;
  const Kind kind = KindOf(*w);
  switch (type) {
    case QAccessible::TextInterface:
      return HasText(kind) ? static_cast<QAccessibleTextInterface*>(this) : nullptr;
    case QAccessible::EditableTextInterface:
      return kind == Kind::Edit ? static_cast<QAccessibleEditableTextInterface*>(this) : nullptr;
    // The action interface is offered for every kind; actionNames gives an empty list for kinds
    // that have no actions.
    case QAccessible::ActionInterface: return static_cast<QAccessibleActionInterface*>(this);
    default: return nullptr;
  }
}

// ---- Text ------------------------------------------------------------------------

void WindowNode::selection(int selectionIndex, int* startOffset, int* endOffset) const {
  *startOffset = *endOffset = 0;
  int anchor = 0, caret = 0;
  // Only selection 0 exists, only edit controls have one, and an empty selection reports 0 to 0.
  // The offsets are put in order, so anchor 7 and caret 3 give 3 to 7.
  if (selectionIndex != 0 || !EditSelection(hwnd_, &anchor, &caret) || anchor == caret) return;
  *startOffset = std::min(anchor, caret);
  *endOffset = std::max(anchor, caret);
}

int WindowNode::selectionCount() const {
  int anchor = 0, caret = 0;
  // There is at most one selection, and only a non-empty one counts.
  return EditSelection(hwnd_, &anchor, &caret) && anchor != caret ? 1 : 0;
}

void WindowNode::addSelection(int startOffset, int endOffset) { setSelection(0, startOffset, endOffset); }

void WindowNode::removeSelection(int selectionIndex) {
  // With -1 as the start, EM_SETSEL removes the current selection.
  if (selectionIndex == 0 && Win() && KindOf(*Win()) == Kind::Edit) SendMessageA(hwnd_, EM_SETSEL, static_cast<WPARAM>(-1), 0);
}

void WindowNode::setSelection(int selectionIndex, int startOffset, int endOffset) {
  if (selectionIndex != 0 || !Win() || KindOf(*Win()) != Kind::Edit) return;
  // Negative offsets are clamped to 0 before they are sent.
  SendMessageA(hwnd_, EM_SETSEL, static_cast<WPARAM>(std::max(0, startOffset)), std::max(0, endOffset));
}

int WindowNode::cursorPosition() const {
  int anchor = 0, caret = 0;
  // Non-edit windows report the cursor at 0.
  return EditSelection(hwnd_, &anchor, &caret) ? caret : 0;
}

void WindowNode::setCursorPosition(int position) { setSelection(0, position, position); }

QString WindowNode::text(int startOffset, int endOffset) const {
  const QString all = DisplayedText();
  const int start = std::clamp(startOffset, 0, static_cast<int>(all.size()));
  // An end of -1 means the end of the text, and an end before the start collapses to an empty
  // range. For "Hello", (1, -1) gives "ello" and (3, 2) gives "".
  const int end = endOffset < 0 ? static_cast<int>(all.size()) : std::clamp(endOffset, start, static_cast<int>(all.size()));
  return all.mid(start, end - start);
}

int WindowNode::characterCount() const { return static_cast<int>(DisplayedText().size()); }

QRect WindowNode::characterRect(int offset) const {
  Window* w = Win();
  const QString all = DisplayedText();
  // The text is treated as a single line: each character's box is as tall as the font and centred
  // vertically in the client area. A client height of 20 with a font height of 14 gives a top of
  // 3, never less than 0.
  if (!w || offset < 0 || offset >= all.size()) return {};
  const QFontMetrics metrics(FontOf(w->font));
  // Left edge = where the line starts (TextLeft) + the advance of the characters before the
  // offset.
  const int left = TextLeft(*w, metrics.horizontalAdvance(all)) + metrics.horizontalAdvance(all.left(offset));
  const QPoint client = ClientOriginOnScreen(*w);
  const int top = (ClientRect(*w).height() - metrics.height()) / 2;
  return {client.x() + left, client.y() + std::max(0, top), metrics.horizontalAdvance(all.at(offset)), metrics.height()};
}

int WindowNode::offsetAtPoint(const QPoint& point) const {
  const int count = characterCount();
  // A linear search over the character boxes; a point that falls in no box gives -1.
  for (int i = 0; i < count; ++i) {
    const QRect r = characterRect(i);
    if (point.x() >= r.left() && point.x() <= r.right() && point.y() >= r.top() && point.y() <= r.bottom()) return i;
  }
  return -1;
}

void WindowNode::scrollToSubstring(int, int) {}

QString WindowNode::attributes(int offset, int* startOffset, int* endOffset) const {
  const int count = characterCount();
  *startOffset = offset < 0 || offset > count ? -1 : 0;
  *endOffset = offset < 0 || offset > count ? -1 : count;
  return {};
}

// ---- Editing -----------------------------------------------------------------------

void WindowNode::deleteText(int startOffset, int endOffset) { replaceText(startOffset, endOffset, {}); }

// An insertion is a replacement of an empty range at the offset.
void WindowNode::insertText(int offset, const QString& text) { replaceText(offset, offset, text); }

void WindowNode::replaceText(int startOffset, int endOffset, const QString& text) {
  if (!Editable()) return;
  const std::string bytes = ToCp1252(text);
  // The range is selected first, because EM_REPLACESEL acts on the selection. TRUE makes the
  // change one that can be undone.
  SendMessageA(hwnd_, EM_SETSEL, static_cast<WPARAM>(std::max(0, startOffset)), std::max(0, endOffset));
  SendMessageA(hwnd_, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(bytes.c_str()));
}

// ---- Actions -----------------------------------------------------------------------

QStringList WindowNode::actionNames() const {
  Window* w = Win();
  // A disabled window offers no actions. A check box's toggle and press both end in the same
  // click.
  if (!w || Disabled(hwnd_)) return {};
  switch (KindOf(*w)) {
    case Kind::PushButton: return {pressAction(), setFocusAction()};
    case Kind::CheckBox: return {toggleAction(), pressAction(), setFocusAction()};
    case Kind::Edit: return {setFocusAction()};
    default: return {};
  }
}

void WindowNode::doAction(const QString& actionName) {
  // Checking the list first means unknown names, and any action on a disabled window or a kind
  // without actions, are ignored.
  if (!actionNames().contains(actionName)) return;
  if (actionName == setFocusAction()) {
    SetFocus(hwnd_);
  } else {
    // A click as the mouse or the space bar makes it: the check box toggles, the parent hears BN_CLICKED.
    SendMessageA(hwnd_, BM_CLICK, 0, 0);
  }
}

// No key bindings are reported for any action.
QStringList WindowNode::keyBindingsForAction(const QString&) const { return {}; }

// ---- Scroll bars ---------------------------------------------------------------------

namespace {

ScrollBarState* BarState(HWND hwnd, bool vertical) {
  Window* w = FindWin(hwnd);
  // Points into the window's record, so it must not be kept; null once the window is gone.
  return w ? &(vertical ? w->vbar : w->hbar) : nullptr;
}

}  // namespace

bool ScrollBarNode::isValid() const {
  const ScrollBarState* s = BarState(hwnd_, vertical_);
  // A bar's node is valid only while its window exists and the bar is shown.
  return s && s->visible;
}

QWindow* ScrollBarNode::window() const {
  WindowNode* owner = NodeOf(hwnd_);
  // Reports the same QWindow as its window's node.
  return owner ? owner->window() : nullptr;
}

QAccessibleInterface* ScrollBarNode::parent() const { return NodeOf(hwnd_); }

QRect ScrollBarNode::rect() const {
  Window* w = FindWin(hwnd_);
  if (!w) return {};
  // ScrollBarRect is relative to the window; it is moved to screen coordinates.
  return ScrollBarRect(*w, vertical_).translated(WindowOriginOnScreen(*w));
}

QAccessible::State ScrollBarNode::state() const {
  QAccessible::State st;
  const ScrollBarState* s = BarState(hwnd_, vertical_);
  if (!s) {
    st.invalid = true;
    return st;
  }
  // Invisible when the bar is hidden or its window is hidden.
  st.invisible = !s->visible || !IsWindowVisible(hwnd_);
  // Disabled when the bar itself is disabled, or when its window or an ancestor is.
  st.disabled = !BarEnabled(*s) || Disabled(hwnd_);
  return st;
}

void* ScrollBarNode::interface_cast(QAccessible::InterfaceType type) {
  return type == QAccessible::ValueInterface ? static_cast<QAccessibleValueInterface*>(this) : nullptr;
}

QVariant ScrollBarNode::currentValue() const {
  const ScrollBarState* s = BarState(hwnd_, vertical_);
  // These values are read from the record on each call, and are 0 once the window is gone.
  return s ? s->pos : 0;
}

QVariant ScrollBarNode::minimumValue() const {
  const ScrollBarState* s = BarState(hwnd_, vertical_);
  return s ? s->min : 0;
}

QVariant ScrollBarNode::maximumValue() const {
  const ScrollBarState* s = BarState(hwnd_, vertical_);
  // The largest position comes from LargestScrollPos, not straight from a field of the record.
  return s ? LargestScrollPos(*s) : 0;
}

void ScrollBarNode::setCurrentValue(const QVariant& value) {
  const ScrollBarState* s = BarState(hwnd_, vertical_);
  // Requests on hidden or disabled bars are ignored; otherwise the value is converted with toInt
  // before the drag.
  if (!s || !s->visible || !BarEnabled(*s) || Disabled(hwnd_)) return;
  // As a drag of the thumb to that place and its release: the window scrolls
  // itself on the messages, reading the thumb's place as during a drag.
  DragThumbTo(hwnd_, vertical_, value.toInt());
}

// ---- Nodes of windows ------------------------------------------------------------------

WindowNode* NodeOf(HWND hwnd) {
  // Asking Qt for the frame's interface makes the layer's factory build the WindowNode on first
  // use. The cast gives null if that interface is of another type.
  Window* w = FindWin(hwnd);
  if (!w || !w->frame) return nullptr;
  return dynamic_cast<WindowNode*>(QAccessible::queryAccessibleInterface(w->frame.data()));
}

}  // namespace ploxa::win
