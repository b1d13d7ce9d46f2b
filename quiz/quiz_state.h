// The one in-memory quiz and the display state the two panels share.
#pragma once

#include <cstdint>

#include "quiz/gdi_handles.h"

class QuizServices;

inline constexpr int MAX_QUESTIONS = 96;
inline constexpr int MAX_ROWS = 32;          // rows of three cells in the picture layout
inline constexpr int TEXT_FIELD_SIZE = 260;  // 259 characters and the terminator
inline constexpr int LINK_TEXT_SIZE = 25;
inline constexpr int FOOTER_TEXT_SIZE = 43;
inline constexpr int MEDIA_FOLDER_SIZE = 512;

// The names and theme colour a quiz has until its records give its own; the
// fallback quiz keeps them.
inline constexpr const char* DEFAULT_QUIZ_TITLE = "Nom du ploxa";
inline constexpr const char* DEFAULT_QUIZ_AUTHOR = "Createur ploxa";
inline constexpr std::uint32_t DEFAULT_THEME_COLOUR = 0xFF6633;  // red 51, green 102, blue 255

// Quiz kinds.
inline constexpr std::int32_t KIND_TEXT = 0;
inline constexpr std::int32_t KIND_PICTURES = 1;
inline constexpr std::int32_t KIND_SOUND = 2;
inline constexpr std::int32_t KIND_VIDEO = 3;

// What answering a question right shows (QuizState::revealMode). From
// RevealMode::Text on, every question has a reveal label.
enum class RevealMode : std::int32_t { Nothing = 0, Picture = 1, Text = 2, TextAndPicture = 3, TextsWhenAllSolved = 4 };
// Where a question stands while solved questions are hidden
// (QuizState::questionStates): its controls folded away, or, held by a row's
// last question, the whole row of three collapsed too.
enum class FoldState : std::int32_t { Shown = 0, Folded = 1, RowCollapsed = 2 };

struct QuestionNode {
  char answer1[TEXT_FIELD_SIZE];
  char answer2[TEXT_FIELD_SIZE];
  char prompt[TEXT_FIELD_SIZE];
  char revealText[TEXT_FIELD_SIZE];
  std::int32_t solved;
  QuestionNode* prev;
  QuestionNode* next;
};

struct QuestionList {
  QuestionNode* head;
  QuestionNode* tail;
};

struct QuizState {
  std::int32_t contentWidth;
  std::int32_t contentHeight;
  std::int32_t quizKind;
  char title[TEXT_FIELD_SIZE];
  char author[TEXT_FIELD_SIZE];
  char explanation[TEXT_FIELD_SIZE];
  char answerLabel1[TEXT_FIELD_SIZE];
  char answerLabel2[TEXT_FIELD_SIZE];
  std::int32_t questionCount;
  std::int32_t answersPerQuestion;
  char codes[MAX_QUESTIONS][TEXT_FIELD_SIZE];
  std::int32_t revealMode;
  HFONT answerFont;
  HFONT counterFont;
  HFONT titleFont;
  std::int32_t allSolved;
  HWND questionPanel;
  std::int32_t rowHeights[MAX_ROWS];
  // Indexed by question number from 1 to 96; entry 0 is never used.
  std::int32_t questionStates[MAX_QUESTIONS + 1];
  std::uint8_t themeRed;
  std::uint8_t themeBlue;
  std::uint8_t themeGreen;
  std::uint32_t themeColor;
  HBRUSH themeBrush;
  HBRUSH wrongBrush;
  HBRUSH anagramBrush;
  HBRUSH hintBrush;
  HBRUSH questionBrush;
  HWND headerPanel;
  char mediaFolder[MEDIA_FOLDER_SIZE];
  char linkText[LINK_TEXT_SIZE];
  char footerText[FOOTER_TEXT_SIZE];
  QuestionList questionList;
};

inline RevealMode RevealModeOf(const QuizState& state) { return static_cast<RevealMode>(state.revealMode); }
// Question n's fold state, n from 1 to MAX_QUESTIONS.
inline FoldState FoldOf(const QuizState& state, int n) {
  return static_cast<FoldState>(state.questionStates[n]);
}
inline void SetFold(QuizState& state, int n, FoldState fold) {
  state.questionStates[n] = static_cast<std::int32_t>(fold);
}

// Construction: every field zero or empty, then the defaults in their order,
// with the fonts and brushes of the appearance set made through the services.
void InitQuizState(QuizState* state, QuizServices& services);
// Appends a question at the tail (revealText "", solved 0).
void AddQuestion(QuizState* state, const char* answer1, const char* answer2, const char* prompt);
// The node at a 0-based index; past the end the last node, on an empty list none.
QuestionNode* FindQuestion(const QuizState* state, int index);
// Destruction: the appearance set, then every node.
void ReleaseQuizState(QuizState* state, QuizServices& services);

// Copies a text into a fixed field, cutting it to the field and terminating it.
void CopyField(char* field, int fieldSize, const char* text);
