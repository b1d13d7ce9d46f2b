/*
 * Judges one typed answer against its question and carries out what a changed verdict sets off on
 * the question panel. EvaluateAnswer reads the field's old verdict label, finds the question node
 * from the field id and asks JudgeAnswer for a verdict. Only when the label's text changes does it
 * write the label, hide or show the reveal text and picture, and possibly mark the whole quiz
 * solved. The verdict labels are the shared state: the all-solved check and RefreshProgress count
 * labels that read VERDICT_RIGHT, not the nodes' solved flags, so a label must be written before
 * they run.
 */
#include "answers/verdict_effects.h"

#include <cstring>

#include "answers/matcher.h"
#include "panels/control_ids.h"
#include "panels/question_panel.h"
#include "panels/question_panel_pictures.h"
#include "pictures/picture_loading.h"
#include "platform/win_api.h"
#include "quiz/quiz_state.h"

namespace {

constexpr int VERDICT_TEXT_SIZE = 255;  // a verdict label is read up to 254 characters

// Reads the label into a fixed buffer, so longer text is cut off before the exact, case-sensitive
// comparison with word.
bool LabelSays(HWND panel, int id, const char* word) {
  char text[VERDICT_TEXT_SIZE];
  GetDlgItemTextA(panel, id, text, sizeof text);
  return lstrcmpA(text, word) == 0;
}

// A picture cell that exists takes the reveal picture in place of what it shows.
void ShowRevealPicture(HWND panel, int n) {
  HWND cell = GetDlgItem(panel, PICTURE_CELL_ID + n);
  // A question without a picture cell has nothing to replace.
  if (cell == nullptr) return;
  // While cell pictures are active, the reveal is handed to QueueRevealPicture instead of being
  // loaded here.
  if (CellPicturesActive()) {
    QueueRevealPicture(panel, n);
    return;
  }
  HBITMAP reveal = LoadPicture(GetModuleHandleA(nullptr), REVEAL_PICTURE_ID + n, "IMG", CELL_WIDTH, CELL_WIDTH);
  if (reveal == nullptr) return;
  // The bitmap the cell showed is deleted before the reveal takes its place, so it is not left
  // behind when replaced.
  auto shown = reinterpret_cast<HGDIOBJ>(SendMessageA(cell, STM_GETIMAGE, IMAGE_BITMAP, 0));
  if (shown != nullptr) DeleteObject(shown);
  SendMessageA(cell, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(reveal));
}

// Every answer field of the question holds its expected text as the matcher
// compares them: blanks around forgiven, a to z in capitals.
bool QuestionComplete(HWND panel, const QuestionNode* node, int n, int answers) {
  for (int i = 1; i <= answers; ++i) {
    char typed[ANSWER_TEXT_SIZE];
    GetDlgItemTextA(panel, AnswerFieldId(n, i, answers), typed, sizeof typed);
    // Index 1 compares with answer1 and every other index with answer2.
    const NormalisedAnswer expected = NormaliseAnswer(i == 1 ? node->answer1 : node->answer2);
    const NormalisedAnswer given = NormaliseAnswer(typed);
    // Lengths are compared first, so memcmp never reads past the shorter text.
    if (expected.length != given.length || std::memcmp(expected.text, given.text, expected.length) != 0) {
      return false;
    }
  }
  return true;
}

}  // namespace

void EvaluateAnswer(QuizState* state, HWND panel, int field) {
  // The old verdict is read first so that an unchanged verdict skips every effect below, except
  // solving by a long right answer.
  char old[VERDICT_TEXT_SIZE];
  GetDlgItemTextA(panel, VerdictLabelId(field), old, sizeof old);

  const int answers = AnswersPerQuestion(state->answersPerQuestion);
  const int n = QuestionOfField(field, answers);
  // Field ids that map outside 1..questionCount, or to no node, are ignored.
  if (n < 1 || n > state->questionCount) return;
  QuestionNode* node = FindQuestion(state, n - 1);
  if (node == nullptr) return;
  const char* expected = AnswerOfField(field, answers) == 1 ? node->answer1 : node->answer2;

  char typed[ANSWER_TEXT_SIZE];
  GetDlgItemTextA(panel, field, typed, sizeof typed);
  const char* verdict = JudgeAnswer(expected, typed);
  const bool right = lstrcmpA(verdict, VERDICT_RIGHT) == 0;
  // A right answer longer than 3 characters once normalised marks the question solved on its own,
  // even while its other answer is wrong, and before the unchanged-verdict return.
  if (right && NormaliseAnswer(expected).length > 3) node->solved = 1;
  if (lstrcmpA(verdict, old) == 0) return;

  SetDlgItemTextA(panel, VerdictLabelId(field), verdict);
  const RevealMode mode = RevealModeOf(*state);
  // A wrong verdict hides this question's reveal text and clears allSolved, so the all-solved
  // check below runs again later.
  if (!right) {
    ShowWindow(GetDlgItem(panel, REVEAL_LABEL_ID + n), SW_HIDE);
    state->allSolved = 0;
  } else if (QuestionComplete(panel, node, n, answers)) {
    node->solved = 1;
    if (mode == RevealMode::Text || mode == RevealMode::TextAndPicture) ShowRevealLabel(state, panel, n);
    if (mode == RevealMode::Picture || mode == RevealMode::TextAndPicture) ShowRevealPicture(panel, n);
  }

  // Counts right labels over questionCount × answers fields; with 10 questions of 2 answers, all
  // 20 labels must read right before every reveal text is shown at once.
  if (mode == RevealMode::TextsWhenAllSolved && state->allSolved == 0) {
    const int labels = state->questionCount * answers;
    int right_labels = 0;
    for (int i = 1; i <= labels; ++i) {
      right_labels += LabelSays(panel, VerdictLabelId(NthAnswerFieldId(i)), VERDICT_RIGHT);
    }
    if (right_labels == labels) {
      state->allSolved = 1;
      for (int m = 1; m <= state->questionCount; ++m) ShowRevealLabel(state, panel, m);
    }
  }
  RefreshProgress(state, panel);
}

void RefreshProgress(QuizState* state, HWND panel) {
  const int answers = AnswersPerQuestion(state->answersPerQuestion);
  int found = 0;
  for (int n = 1; n <= state->questionCount; ++n) {
    int right = 0;
    for (int k = 1; k <= answers; ++k) {
      right += LabelSays(panel, VerdictLabelId(AnswerFieldId(n, k, answers)), VERDICT_RIGHT);
    }
    // A question counts as found only when every one of its answer labels reads right.
    found += right == answers;
  }
  char counter[32];
  wsprintfA(counter, " %d / %d", found, state->questionCount);
  SetDlgItemTextA(state->headerPanel, COUNTER_LABEL_ID, counter);
  // Shows the code earned by the number found: 3 found shows codes[2], none found shows blanks.
  SetDlgItemTextA(state->headerPanel, CODE_FIELD_ID, found > 0 ? state->codes[found - 1] : "      ");
  ApplyHideSolved(state);
}
