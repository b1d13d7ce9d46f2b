// The scrollable panel of questions. Built in question_panel.cpp; its dialog
// procedure, scrolling, colours and folding each have a file of that name.
#pragma once

#include <string>
#include <vector>

#include "platform/win_types.h"

struct QuizState;

INT_PTR QuestionPanelProc(HWND panel, UINT message, WPARAM wParam, LPARAM lParam);
// Builds the controls of the questions the window can show and of every
// question up to the last restored answer; returns TRUE as a dialog's
// WM_INITDIALOG does. The scroll ranges already cover every question.
INT_PTR BuildQuestionPanel(HWND panel);
// Once the first frame is painted: asks for the waiting questions to be built
// (WM_BUILD_REMAINING_QUESTIONS), once.
void PostRemainingQuestions(HWND panel);
// Builds every question still waiting, where the content stands now.
void BuildRemainingQuestions(HWND panel);
// Builds the waiting questions at once when the view reaches them.
void BuildQuestionsInView(HWND panel);
// Forgets the waiting questions of a panel that goes.
void DropRemainingQuestions();
// Posted by the panel to itself once its first frame is painted.
inline constexpr UINT WM_BUILD_REMAINING_QUESTIONS = WM_APP + 2;

// Both scroll bars from contentWidth, contentHeight and the panel's client size.
void UpdateScrollRanges(QuizState* state, HWND panel);
// The scroll ranges follow the content; the content stays where the view was.
void KeepView(QuizState* state, HWND panel);
// A scroll bar request: a standard SB_ code or one of the panel's private
// SCROLL_ requests (control_ids.h).
void VerticalScroll(HWND panel, int code);
void HorizontalScroll(HWND panel, int code);
// One notch of the wheel (120 or -120 in the high word) asks the panel to
// scroll a step; any other delta is ignored.
void ForwardMouseWheel(HWND questionPanel, WPARAM wheelParameter);

// The brush and colours of a static control of the panel (WM_CTLCOLORSTATIC).
INT_PTR ColourPanelLabel(QuizState* state, HDC dc, HWND control);
// Folds solved questions while the header panel's Cacher box is ticked, unfolds
// them otherwise, then refreshes the scroll bars keeping the view; questions
// still waiting to be built are built first.
void ApplyHideSolved(QuizState* state);

enum class Visibility { Hide, Show, Unchanged };
// Moves question n's number label, answer fields and verdict labels by dy; when
// the visibility is unchanged (a row moving up or down) its cell, reveal label
// and, for a row's first question, the row's answer labels move too; otherwise
// its cell is hidden or shown, and its reveal label hidden (shown later, when
// earned).
void ShiftQuestion(QuizState* state, HWND panel, int n, Visibility visibility, int dy);

// Shows question n's reveal label unless the question is folded.
void ShowRevealLabel(QuizState* state, HWND panel, int n);
// Moves a control down by dy pixels (up when negative) within its parent.
void MoveControlBy(HWND control, int dy);

// The panel's own values.
struct QuestionPanelValues {
  HBRUSH bravoBrush = nullptr;
  WNDPROC baseEditProc = nullptr;
  int tabScrollTarget = 0;
  // Horizontal scroll position adopted on WM_HSCROLL SCROLL_TO_SIDE_TARGET: written
  // when an answer field out of view sideways takes the focus.
  int sideScrollTarget = 0;
  // The progress file's lines as read at start, one per answer field, so that
  // a save never drops the answer of a field that was not built.
  std::vector<std::string> restoredLines;
  // The two answer labels of each row of a two-answer cell layout (they share one id).
  std::vector<std::vector<HWND>> answerLabels;
};
QuestionPanelValues& PanelValues();
