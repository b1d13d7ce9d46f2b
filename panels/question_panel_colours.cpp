// Colours of the question panel's labels: the theme behind numbers, answer
// labels and reveal texts, a colour for each verdict, pale yellow questions.
#include "answers/matcher.h"
#include "panels/control_ids.h"
#include "panels/question_panel.h"
#include "platform/win_api.h"
#include "quiz/quiz_state.h"

namespace {

bool Between(int id, int first, int last) { return id >= first && id <= last; }

// Matches the label's text exactly against the three verdicts. VERDICT_NOTHING returns FALSE,
// which leaves the dialog's default colouring. Any other text counts as a hint and gets
// yellow-orange with hintBrush.
INT_PTR VerdictColour(QuizState* quiz, HDC dc, HWND label) {
  char text[ANSWER_TEXT_SIZE];
  GetWindowTextA(label, text, sizeof text);
  if (lstrcmpA(text, VERDICT_ANAGRAM) == 0) {
    SetBkColor(dc, RGB(255, 100, 0));
    return reinterpret_cast<INT_PTR>(quiz->anagramBrush);
  }
  if (lstrcmpA(text, VERDICT_RIGHT) == 0) {
    SetBkColor(dc, RGB(0, 255, 0));
    return reinterpret_cast<INT_PTR>(PanelValues().bravoBrush);
  }
  if (lstrcmpA(text, VERDICT_WRONG) == 0) {
    SetBkColor(dc, RGB(255, 0, 0));
    return reinterpret_cast<INT_PTR>(quiz->wrongBrush);
  }
  if (lstrcmpA(text, VERDICT_NOTHING) == 0) return FALSE;
  SetBkColor(dc, RGB(255, 203, 38));
  return reinterpret_cast<INT_PTR>(quiz->hintBrush);
}

}  // namespace

INT_PTR ColourPanelLabel(QuizState* quiz, HDC dc, HWND control) {
  const auto id = static_cast<int>(GetWindowLongA(control, GWL_ID));
  const int n = quiz->questionCount;
  const int fields = n * AnswersPerQuestion(quiz->answersPerQuestion);
  // Number labels, the shared answer label id and reveal labels 1 to n all get the theme brush.
  // Their background is transparent so the text sits on the theme colour.
  if (Between(id, NUMBER_LABEL_ID, NUMBER_LABEL_ID + n) || id == ANSWER_LABEL_ID ||
      Between(id, REVEAL_LABEL_ID + 1, REVEAL_LABEL_ID + n)) {
    SetBkMode(dc, TRANSPARENT);
    // The text is black when red or green exceeds 69. For example, a theme of (70, 0, 0) gives
    // black text and (60, 60, 255) gives white.
    const bool light = quiz->themeRed > 69 || quiz->themeGreen > 69;
    SetTextColor(dc, light ? RGB(0, 0, 0) : RGB(255, 255, 255));
    return reinterpret_cast<INT_PTR>(quiz->themeBrush);
  }
  // Verdict ids run from the first answer field's to the last field's; 10 questions of 2 answers
  // give fields = 20.
  if (Between(id, VerdictLabelId(NthAnswerFieldId(1)), VerdictLabelId(NthAnswerFieldId(fields)))) {
    return VerdictColour(quiz, dc, control);
  }
  if (id == QUESTION_LABEL_ID) {
    SetBkColor(dc, RGB(255, 255, 192));
    return reinterpret_cast<INT_PTR>(quiz->questionBrush);
  }
  return FALSE;
}
