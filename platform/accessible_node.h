// The accessible node of one layer window (see accessible.h): a Qt accessible
// interface over the window's frame widget that reads the window's record.
#pragma once

#include <QAccessibleObject>
#include <string_view>
#include <vector>

#include "platform/win_types.h"

namespace ploxa::win {

struct Window;

// A window scroll bar (WS_VSCROLL, WS_HSCROLL), drawn by its window's frame: a
// node without an object of its own, after the window's children.
class ScrollBarNode : public QAccessibleInterface, public QAccessibleValueInterface {
 public:
  ScrollBarNode(HWND hwnd, bool vertical) : hwnd_(hwnd), vertical_(vertical) {}

  bool isValid() const override;
  QObject* object() const override { return nullptr; }
  QWindow* window() const override;
  QAccessibleInterface* parent() const override;
  QAccessibleInterface* child(int) const override { return nullptr; }
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }
  int childCount() const override { return 0; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }
  QString text(QAccessible::Text) const override { return {}; }
  void setText(QAccessible::Text, const QString&) override {}
  QRect rect() const override;
  QAccessible::Role role() const override { return QAccessible::ScrollBar; }
  QAccessible::State state() const override;
  void* interface_cast(QAccessible::InterfaceType type) override;

  // The position, within the platform's range (the largest is max - page + 1).
  QVariant currentValue() const override;
  void setCurrentValue(const QVariant& value) override;
  QVariant maximumValue() const override;
  QVariant minimumValue() const override;
  QVariant minimumStepSize() const override { return 1; }

  bool Vertical() const { return vertical_; }

 private:
  HWND hwnd_;
  bool vertical_;
};

class WindowNode : public QAccessibleObject,
                   public QAccessibleTextInterface,
                   public QAccessibleEditableTextInterface,
                   public QAccessibleActionInterface {
 public:
  WindowNode(QObject* frame, HWND hwnd);

  bool isValid() const override;
  QWindow* window() const override;
  QAccessibleInterface* parent() const override;
  QAccessibleInterface* child(int index) const override;
  QAccessibleInterface* childAt(int x, int y) const override;
  QAccessibleInterface* focusChild() const override;
  int childCount() const override;
  int indexOfChild(const QAccessibleInterface* child) const override;
  QString text(QAccessible::Text t) const override;
  void setText(QAccessible::Text t, const QString& text) override;
  QRect rect() const override;
  QAccessible::Role role() const override;
  QAccessible::State state() const override;
  void* interface_cast(QAccessible::InterfaceType type) override;

  // Text: the window's text; an edit control's caret and selection.
  void selection(int selectionIndex, int* startOffset, int* endOffset) const override;
  int selectionCount() const override;
  void addSelection(int startOffset, int endOffset) override;
  void removeSelection(int selectionIndex) override;
  void setSelection(int selectionIndex, int startOffset, int endOffset) override;
  int cursorPosition() const override;
  void setCursorPosition(int position) override;
  QString text(int startOffset, int endOffset) const override;
  int characterCount() const override;
  QRect characterRect(int offset) const override;
  int offsetAtPoint(const QPoint& point) const override;
  void scrollToSubstring(int startIndex, int endIndex) override;
  QString attributes(int offset, int* startOffset, int* endOffset) const override;

  // Editing, for edit controls that are not read-only.
  void deleteText(int startOffset, int endOffset) override;
  void insertText(int offset, const QString& text) override;
  void replaceText(int startOffset, int endOffset, const QString& text) override;

  // Press for buttons and check boxes, set focus for controls that take it.
  QStringList actionNames() const override;
  void doAction(const QString& actionName) override;
  QStringList keyBindingsForAction(const QString& actionName) const override;

  HWND Handle() const { return hwnd_; }
  // Code page 1252 text as this window shows it ('&' prefixes of labels and buttons removed).
  QString Displayed(std::string_view bytes) const;

 private:
  Window* Win() const;
  QString DisplayedText() const;  // the window's own text, Displayed
  bool Editable() const;
  std::vector<QAccessibleInterface*> ScrollBars() const;  // the visible ones, vertical first

  HWND hwnd_;
  mutable QAccessible::Id bars_[2] = {0, 0};  // vertical, horizontal; made when first asked for
};

// The node of a window (its frame widget's interface); null for a stale handle.
WindowNode* NodeOf(HWND hwnd);

}  // namespace ploxa::win
