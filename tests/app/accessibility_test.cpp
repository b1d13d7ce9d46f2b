// The player as a screen reader sees it, offscreen: the accessible tree of a
// quiz of each kind (roles, names, values, states, order), the events heard
// while a pupil types an answer, moves with Tab and folds with Cacher, and the
// actions an assistive tool plays with.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QTest>
#include <QWidget>
#include <string>
#include <vector>

#include "platform/accessible.h"
#include "tests/app/player_fixture.h"

namespace {

using namespace ploxa::test;
using ploxa::win::FrameWidgetOf;

// What the layer reported: the event, the widget it is about and its texts. (Qt itself
// passes no event on offscreen, where no assistive tool can listen.)
struct Heard {
  // The kind of accessibility event Listen received, compared with the asked type in Spoken's
  // event lookup.
  QAccessible::Event type;
  // The object the event is about; the lookup matches it against FrameWidgetOf of a window handle,
  // so only events about a frame widget can be found.
  QObject* object;
  QString text;  // the new text of a text update, or a value change's value
};

// A function-local static, because Listen is handed to the layer as a plain function pointer and
// can reach no fixture state; SetUp and Open clear it, so a test sees only the events of its own
// actions.
std::vector<Heard>& Log() {
  static std::vector<Heard> heard;
  return heard;
}

// Only TextUpdated and ValueChanged events carry text here, the inserted text or the new value as
// a string; every other event is logged with a null QString, which a lookup without text still
// matches.
void Listen(QAccessibleEvent* event) {
  QString text;
  if (event->type() == QAccessible::TextUpdated) text = static_cast<QAccessibleTextUpdateEvent*>(event)->textInserted();
  if (event->type() == QAccessible::ValueChanged) text = static_cast<QAccessibleValueChangeEvent*>(event)->value().toString();
  Log().push_back({event->type(), event->object(), text});
}

// Accented literals pass through here so that their bytes are read as UTF-8.
QString U(const char* utf8) { return QString::fromUtf8(utf8); }

// The layer maps a native handle to its frame widget, and Qt's accessible interface for that
// widget is what the rows check; ExpectRows asserts it is not null.
QAccessibleInterface* Node(HWND hwnd) { return QAccessible::queryAccessibleInterface(FrameWidgetOf(hwnd)); }

// The states a row of the table checks.
constexpr unsigned kFocused = 1, kFocusable = 2, kInvisible = 4, kReadOnly = 8, kCheckable = 16, kChecked = 32;

// Folds six of Qt's state flags into one mask so a row checks them in a single comparison; flags
// outside these six, such as disabled, do not count. A focused, focusable field gives 1 | 2 = 3.
unsigned Bits(const QAccessible::State& s) {
  return (s.focused ? kFocused : 0) | (s.focusable ? kFocusable : 0) | (s.invisible ? kInvisible : 0) |
         (s.readOnly ? kReadOnly : 0) | (s.checkable ? kCheckable : 0) | (s.checked ? kChecked : 0);
}

class Spoken : public Player {
 protected:
  // The tap is installed once the player is up, then the log is emptied of anything left by
  // earlier tests.
  void SetUp() override {
    Player::SetUp();
    ploxa::win::SetAccessibleEventTap(&Listen);
    Log().clear();
  }
  // The player is torn down while the tap is still set, and only then is the tap removed.
  void TearDown() override {
    Player::TearDown();
    ploxa::win::SetAccessibleEventTap(nullptr);
  }

  // SWP_NOMOVE and SWP_NOZORDER change only the size. The pump lets the layout settle, and the log
  // is cleared so the events of opening do not count.
  void Open(const TestQuiz& quiz) {
    Start(quiz);
    SetWindowPos(windows.main, nullptr, 0, 0, 1000, 600, SWP_NOMOVE | SWP_NOZORDER);
    PumpMessages(windows.questions);
    Log().clear();
  }

  // The point is in the control's own coordinates. The pump lets the click's effects, such as
  // focus and judging, happen before the test looks.
  void Click(HWND control, QPoint at = {4, 8}) {
    ClickAt(control, at);
    PumpMessages(windows.questions);
  }
  // The press carries the typed text and is handled before the release is sent; the release
  // carries none.
  void Stroke(HWND control, Qt::Key key, const QString& text = {}) {
    Key(control, QTest::Press, key, text);
    PumpMessages(windows.questions);
    Key(control, QTest::Release, key);
    PumpMessages(windows.questions);
  }

  // Whether the handler heard `type` about `hwnd`, with `text` when one is given.
  static bool Heard(QAccessible::Event type, HWND hwnd, const QString& text = {}) {
    // A null `text`, the default, accepts any text. An empty but non-null one asks for an event
    // whose text is empty.
    for (const auto& h : Log()) {
      if (h.type == type && h.object == FrameWidgetOf(hwnd) && (text.isNull() || h.text == text)) return true;
    }
    return false;
  }
};

// One expected node: its label for failure traces, its window, role, name, value and state mask.
struct Row {
  const char* what;
  HWND hwnd;
  QAccessible::Role role;
  QString name;
  QString value;
  // A mask of kFocused, kFocusable and the others; 0 means none of the six is set.
  unsigned states;
};

void ExpectRows(const std::vector<Row>& rows) {
  for (const Row& r : rows) {
    // Failures are labelled with the row's name. An ASSERT below ends this helper, not the test.
    SCOPED_TRACE(r.what);
    QAccessibleInterface* node = Node(r.hwnd);
    ASSERT_NE(node, nullptr);
    ASSERT_TRUE(node->isValid());
    EXPECT_EQ(node->role(), r.role);
    EXPECT_EQ(node->text(QAccessible::Name), r.name);
    EXPECT_EQ(node->text(QAccessible::Value), r.value);
    EXPECT_EQ(Bits(node->state()), r.states);
    // Zeroed, so a failed GetWindowRect compares as an empty rectangle. The screen RECT becomes x,
    // y, width and height: left 10 and right 110 give width 100.
    RECT rect{};
    GetWindowRect(r.hwnd, &rect);
    EXPECT_EQ(node->rect(), QRect(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top));
  }
}

// Every node below `node` is its parent's child at the index the parent gives,
// and the answer fields come in Tab order, named as the table says.
void WalkTree(QAccessibleInterface* node, int* count, std::vector<QString>* fieldNames) {
  // The node counts itself, so the top node is included in the total.
  ++*count;
  for (int i = 0; i < node->childCount(); ++i) {
    QAccessibleInterface* child = node->child(i);
    // An ASSERT here returns only from this level of the recursion; the caller's loop goes on with
    // its next child.
    ASSERT_NE(child, nullptr) << "child " << i << " of " << node->text(QAccessible::Name).toStdString();
    EXPECT_EQ(child->parent(), node);
    EXPECT_EQ(node->indexOfChild(child), i);
    // Only writable text fields are gathered, so the read-only code line is left out. Children are
    // visited depth-first in index order, so the list follows Tab order only when the tree does.
    if (child->role() == QAccessible::EditableText && !child->state().readOnly) {
      fieldNames->push_back(child->text(QAccessible::Name));
    }
    WalkTree(child, count, fieldNames);
  }
}

// ---- The tree of each kind of quiz ---------------------------------------------------

TEST_F(Spoken, ATextQuizNamesEachFieldByItsPrompt) {
  Open(TextQuiz(3));
  const HWND main = windows.main;
  // After Open the first answer field holds the focus. The counter's text starts with a space.
  ExpectRows({
      {"main window", main, QAccessible::Window, "Quiz d'essai", "", 0},
      {"header panel", windows.header, QAccessible::Pane, "", "", 0},
      {"title", H(TITLE_LABEL_ID), QAccessible::StaticText, "Quiz d'essai", "", kReadOnly},
      {"counter", H(COUNTER_LABEL_ID), QAccessible::StaticText, " 0 / 3", "", kReadOnly},
      {"code line", H(CODE_FIELD_ID), QAccessible::EditableText, "Code", "", kFocusable | kReadOnly},
      {"save", H(SAVE_BUTTON_ID), QAccessible::PushButton, "Sauver", "", kFocusable},
      {"first prompt", Q(QUESTION_LABEL_ID), QAccessible::StaticText, U("Ville numéro 1 ?"), "", kReadOnly},
      {"first field", Q(4001), QAccessible::EditableText, U("Ville numéro 1 ?"), "", kFocused | kFocusable},
      {"second field", Q(4002), QAccessible::EditableText, U("Ville numéro 2 ?"), "", kFocusable},
      {"first verdict", Q(5001), QAccessible::StaticText, "?", "", kReadOnly},
  });
  QAccessibleInterface* top = Node(main);
  // The main window's parent is the application's own interface.
  EXPECT_EQ(top->parent(), QAccessible::queryAccessibleInterface(qApp));
  EXPECT_EQ(top->focusChild(), Node(Q(4001)));
  int count = 0;
  std::vector<QString> fields;
  WalkTree(top, &count, &fields);
  const std::vector<QString> prompts = {U("Ville numéro 1 ?"), U("Ville numéro 2 ?"), U("Ville numéro 3 ?")};
  // The count must exceed 3 × 4 + 14 = 26, the rows plus the header's controls.
  EXPECT_EQ(fields, prompts);
  // Header (14 controls), question panel (4 a row), the footer and the panels themselves.
  EXPECT_GT(count, 3 * 4 + 14);
}

TEST_F(Spoken, CellQuizzesNameFieldsByQuestionAndAnswerLabel) {
  struct Kind {
    const char* name;
    // 2 for pictures, 3 for sound and 4 for video, as the cases' names say.
    int kindByte;
    int answers;
    std::vector<QString> fields;
  };
  const std::vector<Kind> kinds = {
      {"pictures, one answer", 2, 1, {"Question 1", "Question 2", "Question 3"}},
      {"pictures, two answers", 2, 2,
       {"Question 1, Nom", "Question 1, Lieu", "Question 2, Nom", "Question 2, Lieu", "Question 3, Nom",
        "Question 3, Lieu"}},
      {"sound", 3, 1, {"Question 1", "Question 2", "Question 3"}},
      {"video", 4, 2,
       {"Question 1, Nom", "Question 1, Lieu", "Question 2, Nom", "Question 2, Lieu", "Question 3, Nom",
        "Question 3, Lieu"}},
  };
  for (const Kind& k : kinds) {
    SCOPED_TRACE(k.name);
    // Pictures are set anew each time, since each pass ends with Close.
    Pictures({{401, {100, 80}}, {402, {100, 80}}, {403, {100, 80}}});
    Open(CellQuiz(k.kindByte, 3, k.answers, 2));
    int count = 0;
    std::vector<QString> fields;
    WalkTree(Node(windows.main), &count, &fields);
    EXPECT_EQ(fields, k.fields);
    // The first question's reveal label exists but is invisible until the question is solved.
    ExpectRows({{"reveal label, not earned", Q(REVEAL_LABEL_ID + 1), QAccessible::StaticText, "Bravo Paris", "",
                 kReadOnly | kInvisible}});
    // Picture quizzes show a graphic and a Cacher box; sound and video quizzes show play and stop
    // buttons.
    if (k.kindByte == 2) {
      ExpectRows({{"picture", Q(PICTURE_CELL_ID + 1), QAccessible::Graphic, "", "", 0},
                  {"Cacher", H(HIDE_BOX_ID), QAccessible::CheckBox, "Cacher", "", kFocusable | kCheckable}});
    } else {
      ExpectRows({{"play", Q(PLAY_BUTTON_ID + 2), QAccessible::PushButton, "Lire l'extrait 2", "", kFocusable},
                  {"stop", Q(STOP_BUTTON_ID + 2), QAccessible::PushButton, U("Arrêter l'extrait 2"), "", kFocusable}});
    }
    Close();
  }
}

TEST_F(Spoken, TheQuestionPanelsScrollBarSaysAndTakesItsPosition) {
  Open(TextQuiz(40));
  QAccessibleInterface* panel = Node(windows.questions);
  QAccessibleInterface* bar = nullptr;
  // The loop walks from the last child to the first, so the last match kept is the lowest-indexed
  // scroll bar.
  for (int i = panel->childCount() - 1; i >= 0; --i) {
    if (panel->child(i)->role() == QAccessible::ScrollBar) bar = panel->child(i);  // the vertical one comes first
  }
  ASSERT_NE(bar, nullptr) << "the panel of 40 questions scrolls";
  EXPECT_EQ(bar->parent(), panel);
  EXPECT_EQ(panel->child(panel->indexOfChild(bar)), bar);
  int count = 0;
  std::vector<QString> fields;
  WalkTree(Node(windows.main), &count, &fields);
  // All 40 fields are in the tree, even those scrolled out of view.
  EXPECT_EQ(fields.size(), 40u);
  SCROLLINFO info{};
  info.cbSize = sizeof info;
  info.fMask = SIF_ALL;
  GetScrollInfo(windows.questions, SB_VERT, &info);
  QAccessibleValueInterface* value = bar->valueInterface();
  ASSERT_NE(value, nullptr);
  EXPECT_EQ(value->currentValue().toInt(), info.nPos);
  EXPECT_EQ(value->minimumValue().toInt(), info.nMin);
  // The maximum is the highest position the thumb can take: nMax 999 with nPage 500 gives 500.
  EXPECT_EQ(value->maximumValue().toInt(), info.nMax - static_cast<int>(info.nPage) + 1);
  RECT panelRect{};
  GetWindowRect(windows.questions, &panelRect);
  // QRect::right() is inclusive, so it is one less than the exclusive RECT edge, and one more is
  // taken off for the border.
  EXPECT_EQ(bar->rect().right(), panelRect.right - 1 - 1) << "inside the panel's border, at its right";
  value->setCurrentValue(100);
  EXPECT_EQ(GetScrollPos(windows.questions, SB_VERT), 100) << "the panel scrolled as for a drag of the thumb";
  EXPECT_EQ(value->currentValue().toInt(), 100);
  EXPECT_LT(At(Q(4001)).y, 0) << "the first row went up out of view";
}

// ---- Events ----------------------------------------------------------------------------

TEST_F(Spoken, ATypedAnswerIsHeardAsTextThenVerdictThenCounter) {
  Open(TextQuiz(3));
  // The log is cleared after the focus check, so the checks below hear only the typing.
  Click(Q(4002), {3, 3});
  EXPECT_TRUE(Heard(QAccessible::Focus, Q(4002))) << "a click moves the focus";
  Log().clear();
  TypeText(Q(4002), U("Lyon"), windows.questions);
  EXPECT_TRUE(Heard(QAccessible::TextUpdated, Q(4002), "Lyon"));
  EXPECT_TRUE(Heard(QAccessible::ValueChanged, Q(4002), "Lyon"));
  EXPECT_TRUE(Heard(QAccessible::TextCaretMoved, Q(4002)));
  // The caret sits after the four letters of "Lyon".
  EXPECT_EQ(Node(Q(4002))->textInterface()->cursorPosition(), 4);
  // Return judges the answer. The verdict label, the counter and the code line all announce their
  // new texts.
  Stroke(Q(4002), Qt::Key_Return, "\r");
  EXPECT_TRUE(Heard(QAccessible::NameChanged, Q(5002)));
  EXPECT_TRUE(Heard(QAccessible::TextUpdated, Q(5002), "BRAVO"));
  EXPECT_EQ(Node(Q(5002))->text(QAccessible::Name), "BRAVO");
  EXPECT_TRUE(Heard(QAccessible::TextUpdated, H(COUNTER_LABEL_ID), " 1 / 3"));
  EXPECT_EQ(Node(H(COUNTER_LABEL_ID))->text(QAccessible::Name), " 1 / 3");
  EXPECT_TRUE(Heard(QAccessible::ValueChanged, H(CODE_FIELD_ID), "code 1")) << "the code line";

  Log().clear();
  // Tab from the answered field moves the focus to the next field.
  Stroke(Q(4002), Qt::Key_Tab, "\t");
  EXPECT_EQ(GetFocus(), Q(4003));
  EXPECT_TRUE(Heard(QAccessible::Focus, Q(4003))) << "Tab moves the focus";
  EXPECT_TRUE(Node(Q(4003))->state().focused);
  EXPECT_FALSE(Node(Q(4002))->state().focused);
}

TEST_F(Spoken, CacherIsHeardHidingAndShowingTheSolvedQuestion) {
  Pictures({{401, {100, 80}}, {402, {100, 80}}, {403, {100, 80}}, {404, {100, 80}}});
  Open(CellQuiz(2, 4, 1, 0));
  // Question 1 is solved, so only its picture responds to Cacher.
  Answer(4001, "Paris");
  Log().clear();
  Click(H(HIDE_BOX_ID));
  // Without the box checked, the hide events below would mean nothing.
  ASSERT_EQ(SendMessageA(H(HIDE_BOX_ID), BM_GETCHECK, 0, 0), BST_CHECKED);
  EXPECT_TRUE(Heard(QAccessible::StateChanged, H(HIDE_BOX_ID)));
  EXPECT_TRUE(Node(H(HIDE_BOX_ID))->state().checked);
  EXPECT_TRUE(Heard(QAccessible::ObjectHide, Q(PICTURE_CELL_ID + 1)));
  EXPECT_TRUE(Node(Q(PICTURE_CELL_ID + 1))->state().invisible);
  // Question 2 is unsolved, so its picture stays shown.
  EXPECT_FALSE(Heard(QAccessible::ObjectHide, Q(PICTURE_CELL_ID + 2))) << "question 2 is not solved";
  Log().clear();
  Click(H(HIDE_BOX_ID));
  EXPECT_TRUE(Heard(QAccessible::ObjectShow, Q(PICTURE_CELL_ID + 1)));
  EXPECT_FALSE(Node(Q(PICTURE_CELL_ID + 1))->state().invisible);
}

// ---- Actions ---------------------------------------------------------------------------

TEST_F(Spoken, AnAssistiveToolPlaysThroughActionsAndText) {
  Pictures({{401, {100, 80}}, {402, {100, 80}}, {403, {100, 80}}});
  Open(CellQuiz(2, 3, 1, 0));
  QAccessibleInterface* field = Node(Q(4002));
  ASSERT_TRUE(field->actionInterface());
  // Focus given through the action is announced just as a click's focus is.
  field->actionInterface()->doAction(QAccessibleActionInterface::setFocusAction());
  EXPECT_EQ(GetFocus(), Q(4002));
  EXPECT_TRUE(Heard(QAccessible::Focus, Q(4002)));

  // Set as Unicode, kept in the code page; characters it lacks are left out.
  field->setText(QAccessible::Value, U("Lyon é Ł"));
  // Text returns the control's narrow text, where the accented letter is one code-page byte.
  // QAccessible::Value gives it back as Unicode; the dropped letter's space stays.
  EXPECT_EQ(Text(Q(4002)), "Lyon \xE9 ");
  EXPECT_EQ(field->text(QAccessible::Value), U("Lyon é "));
  // Removes everything from offset 4, the space after "Lyon", to the end of the text.
  field->editableTextInterface()->replaceText(4, 8, {});
  EXPECT_EQ(Text(Q(4002)), "Lyon");
  // Leaving the field with Tab is enough to judge it.
  Stroke(Q(4002), Qt::Key_Tab, "\t");
  EXPECT_EQ(Text(Q(5002)), "BRAVO") << "an answer set by a tool is judged as a typed one";

  QAccessibleInterface* code = Node(H(CODE_FIELD_ID));
  // The shown text is kept so it can be compared after each attempted edit.
  const std::string shown = Text(H(CODE_FIELD_ID));
  code->setText(QAccessible::Value, U("triche"));
  EXPECT_EQ(Text(H(CODE_FIELD_ID)), shown) << "a read-only field keeps its text";
  // Inserting is refused too, not just replacing.
  code->editableTextInterface()->insertText(0, U("x"));
  EXPECT_EQ(Text(H(CODE_FIELD_ID)), shown);

  QAccessibleInterface* box = Node(H(HIDE_BOX_ID));
  ASSERT_TRUE(box->actionInterface()->actionNames().contains(QAccessibleActionInterface::toggleAction()));
  box->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
  // The pump lets the toggle's click reach the header before the check state is read.
  PumpMessages(windows.questions);
  EXPECT_EQ(SendMessageA(H(HIDE_BOX_ID), BM_GETCHECK, 0, 0), BST_CHECKED);
  // Question 2 was solved above through the tool, so Cacher hides its picture.
  EXPECT_FALSE(IsWindowVisible(Q(PICTURE_CELL_ID + 2))) << "the box's click reached the header";

  // A disabled field offers no actions and reports the disabled state.
  EnableWindow(Q(4003), FALSE);
  EXPECT_TRUE(Node(Q(4003))->actionInterface()->actionNames().isEmpty());
  EXPECT_TRUE(Node(Q(4003))->state().disabled);
}

}  // namespace
