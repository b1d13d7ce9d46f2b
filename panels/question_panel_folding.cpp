// Folding of solved questions while the header panel's hide box is ticked: a
// solved question's controls move up out of sight, a row of three solved
// questions collapses and the rows below it move up; unticking undoes both.
#include <algorithm>
#include <cstddef>

#include "answers/matcher.h"
#include "panels/control_ids.h"
#include "panels/question_panel.h"
#include "platform/win_api.h"
#include "quiz/quiz_state.h"

namespace {

constexpr int REVEAL_LABEL_HEIGHT = 65;

void MoveBy(HWND panel, int id, int dy) {
  HWND control = GetDlgItem(panel, id);
  if (control == nullptr) return;
  MoveControlBy(control, dy);
}

// Whether question n, unfolding, shows its reveal label again.
bool RewardEarned(QuizState* quiz, HWND panel, int n) {
  const RevealMode mode = RevealModeOf(*quiz);
  if (mode == RevealMode::TextsWhenAllSolved) return quiz->allSolved != 0;
  if (mode != RevealMode::Text && mode != RevealMode::TextAndPicture) return false;
  const int answers = AnswersPerQuestion(quiz->answersPerQuestion);
  for (int k = 1; k <= answers; ++k) {
    char text[ANSWER_TEXT_SIZE];
    GetDlgItemTextA(panel, VerdictLabelId(AnswerFieldId(n, k, answers)), text, sizeof text);
    if (lstrcmpA(text, VERDICT_RIGHT) != 0) return false;
  }
  return true;
}

// The two answer labels of row r (from 0) of a two-answer cell layout.
void MoveAnswerLabels(int r, int dy) {
  const auto& rows = PanelValues().answerLabels;
  if (r < 0 || static_cast<std::size_t>(r) >= rows.size()) return;
  for (HWND label : rows[static_cast<std::size_t>(r)]) {
    if (label != nullptr) MoveControlBy(label, dy);
  }
}

}  // namespace

void MoveControlBy(HWND control, int dy) {
  RECT r{};
  GetWindowRect(control, &r);
  POINT topLeft{r.left, r.top + dy};
  HWND parent = GetParent(control);
  if (parent != nullptr && parent != GetDesktopWindow()) ScreenToClient(parent, &topLeft);
  SetWindowPos(control, nullptr, topLeft.x, topLeft.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
}

void ShowRevealLabel(QuizState* quiz, HWND panel, int n) {
  if (n >= 1 && n <= MAX_QUESTIONS && FoldOf(*quiz, n) != FoldState::Shown) return;
  ShowWindow(GetDlgItem(panel, REVEAL_LABEL_ID + n), SW_SHOWNORMAL);
}

void ShiftQuestion(QuizState* quiz, HWND panel, int n, Visibility visibility, int dy) {
  if (visibility == Visibility::Unchanged) {
    MoveBy(panel, PICTURE_CELL_ID + n, dy);
    // The row's reveal label and answer labels travel with it when rows move up.
    MoveBy(panel, REVEAL_LABEL_ID + n, dy);
    if ((n - 1) % 3 == 0) MoveAnswerLabels((n - 1) / 3, dy);
  } else {
    const int command = visibility == Visibility::Hide ? SW_HIDE : SW_SHOWNORMAL;
    ShowWindow(GetDlgItem(panel, PICTURE_CELL_ID + n), command);
    if (visibility == Visibility::Hide) ShowWindow(GetDlgItem(panel, REVEAL_LABEL_ID + n), SW_HIDE);
  }
  const int answers = AnswersPerQuestion(quiz->answersPerQuestion);
  for (int k = 1; k <= answers; ++k) {
    const int field = AnswerFieldId(n, k, answers);
    MoveBy(panel, field, dy);
    MoveBy(panel, VerdictLabelId(field), dy);
  }
  MoveBy(panel, NUMBER_LABEL_ID + n, dy);
}

void ApplyHideSolved(QuizState* quiz) {
  HWND panel = quiz->questionPanel;
  // Folding moves every question below a fold: rows still waiting for the
  // first frame are built first (while they are built, none waits).
  if (panel != nullptr) BuildRemainingQuestions(panel);
  const int n = std::min(quiz->questionCount, MAX_QUESTIONS);
  const int collapseExtra = RevealModeOf(*quiz) >= RevealMode::Text ? REVEAL_LABEL_HEIGHT : 0;
  auto rowHeight = [&](int r) { return r < MAX_ROWS ? quiz->rowHeights[r] : 0; };
  if (panel != nullptr && SendDlgItemMessageA(quiz->headerPanel, HIDE_BOX_ID, BM_GETCHECK, 0, 0) == BST_CHECKED) {
    int r = 0, folded = 0;
    for (int j = 1; j <= n; ++j) {
      const FoldState s = FoldOf(*quiz, j);
      if (s == FoldState::Folded) ++folded;
      const QuestionNode* node = FindQuestion(quiz, j - 1);
      if (node != nullptr && node->solved == 1 && s == FoldState::Shown) {
        ShiftQuestion(quiz, panel, j, Visibility::Hide, -rowHeight(r));
        ++folded;
        SetFold(*quiz, j, FoldState::Folded);
      }
      if (j % 3 == 0) {
        if (folded == 3) {
          const int d = rowHeight(r) + collapseExtra;
          // The collapsed row's fields went up by its height; its answer labels follow them.
          MoveAnswerLabels(r, -rowHeight(r));
          for (int m = j + 1; m <= n; ++m) ShiftQuestion(quiz, panel, m, Visibility::Unchanged, -d);
          quiz->contentHeight -= d;
          SetFold(*quiz, j, FoldState::RowCollapsed);
        }
        ++r;
        folded = 0;
      }
    }
  } else if (panel != nullptr) {
    int r = 0;
    for (int j = 1; j <= n; ++j) {
      const FoldState s = FoldOf(*quiz, j);
      if (s == FoldState::Folded || s == FoldState::RowCollapsed) {
        ShiftQuestion(quiz, panel, j, Visibility::Show, rowHeight(r));
      }
      if (s == FoldState::RowCollapsed) {
        const int d = rowHeight(r) + collapseExtra;
        MoveAnswerLabels(r, rowHeight(r));
        quiz->contentHeight += d;
        for (int m = j + 1; m <= n; ++m) ShiftQuestion(quiz, panel, m, Visibility::Unchanged, d);
      }
      SetFold(*quiz, j, FoldState::Shown);
      if (s != FoldState::Shown && RewardEarned(quiz, panel, j)) ShowRevealLabel(quiz, panel, j);
      if (j % 3 == 0) ++r;
    }
  }
  if (panel != nullptr) KeepView(quiz, panel);
}
