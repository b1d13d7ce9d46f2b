// Construction of the question panel: every control is made in code.
#include "panels/question_panel.h"

#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "answers/verdict_effects.h"
#include "panels/answer_field.h"
#include "panels/app_state.h"
#include "panels/child_controls.h"
#include "panels/control_ids.h"
#include "panels/media_clips.h"
#include "panels/progress_file.h"
#include "panels/question_panel_pictures.h"
#include "panels/save_progress.h"
#include "panels/text_room.h"
#include "pictures/picture_loading.h"
#include "platform/win_api.h"
#include "quiz/appearance_set.h"
#include "quiz/quiz_state.h"

namespace {

constexpr int FIRST_ROW_TOP = 5;
constexpr int TEXT_ROW_PITCH = 25;
constexpr int COLUMN_PITCH = 290;
constexpr int PICTURE_GAP = 10;
constexpr int FIELD_PITCH = 19;
constexpr int TEXT_CONTENT_WIDTH = 880;
constexpr int CELL_CONTENT_WIDTH = 890;
constexpr int CELL_ANSWER_LIMIT = 128;

int RowTail(const QuizState& quiz) { return RevealModeOf(quiz) >= RevealMode::Text ? 140 : 60; }

// The height of a row of cells above its answer fields.
int CellHeight(const QuizState& quiz, int rowHeight) {
  switch (quiz.quizKind) {
    case KIND_PICTURES: return rowHeight + PICTURE_GAP;
    case KIND_VIDEO: return 210;
    default: return 0;
  }
}

struct Builder {
  HWND panel = nullptr;
  QuizState* quiz = nullptr;
  int next = 1;          // the next question to build
  std::size_t line = 0;  // the next field's line in PanelValues().restoredLines
  int y = FIRST_ROW_TOP;
  int row = 0;
  // The content's width and height as far as it is built.
  int width = 0;
  int bottom = 0;
  // Where the content's top left corner stands in the panel: rows built after
  // the panel scrolled go where the content went.
  int originX = 0;
  int originY = 0;
  // Pictures decoded by the workers: the cells are placed from their headers.
  bool background = false;
  bool posted = false;  // WM_BUILD_REMAINING_QUESTIONS is on its way
  std::vector<std::array<PictureDimensions, 3>> headerSizes;  // every row's, when in the background
  HBITMAP rowPictures[3] = {};
  PictureDimensions rowSizes[3] = {};
  int rowHeight = 0;

  HWND Make(LPCSTR className, LPCSTR text, DWORD style, int x, int top, int w, int h, int id) const {
    return CreateControl(panel, className, text, style, x + originX, top + originY, w, h, id);
  }

  std::string NextLine() {
    const std::vector<std::string>& lines = PanelValues().restoredLines;
    return line < lines.size() ? lines[line++] : std::string();
  }

  // The field takes the answer field behaviour and is judged once.
  void Finish(HWND field, int id) {
    const auto base = reinterpret_cast<WNDPROC>(
        SetWindowLongA(field, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(&AnswerFieldProc)));
    if (base != nullptr && base != &AnswerFieldProc) PanelValues().baseEditProc = base;
    EvaluateAnswer(quiz, panel, id);
  }

  void TextRow(int n) {
    char number[16];
    wsprintfA(number, "%d.", n);
    Make("Static", number, SS_RIGHT, 26, y + 2, 19, 17, NUMBER_LABEL_ID);
    const QuestionNode* node = FindQuestion(quiz, n - 1);
    HWND label = Make("Static", node ? node->prompt : "", WS_BORDER | SS_CENTER | SS_CENTERIMAGE, 50, y,
                      PROMPT_LABEL_WIDTH, 20, QUESTION_LABEL_ID);
    SetFont(label, quiz->answerFont, FALSE);
    const int id = AnswerFieldId(n, 1, 1);  // a text quiz has one answer per question
    const std::string text = NextLine();
    HWND field = Make("Edit", text.c_str(), WS_BORDER | WS_TABSTOP | ES_CENTER | ES_AUTOHSCROLL, 610, y,
                      TEXT_ANSWER_FIELD_WIDTH, 20, id);
    SetFont(field, quiz->answerFont, FALSE);
    // What a progress file can keep, so nothing typed is cut at the next save.
    SendMessageA(field, EM_LIMITTEXT, ANSWER_TEXT_SIZE - 1, 0);
    // A screen reader names the field by its question.
    SetWindowAccessibleName(field, node ? node->prompt : "");
    Make("Static", "?", WS_BORDER | SS_CENTER | SS_CENTERIMAGE, 790, y, 100, 20, VerdictLabelId(id));
    Finish(field, id);
    y += TEXT_ROW_PITCH;
    width = TEXT_CONTENT_WIDTH;
    bottom = y;
  }

  // The sizes of the row's three pictures (those past the last question too, as
  // a row is three cells), from their headers or, without workers, their bitmaps.
  void LoadRowPictures(int n) {
    rowHeight = 0;
    for (int c = 0; c < 3; ++c) {
      const int id = QUESTION_PICTURE_ID + n + c;
      if (background) {
        rowSizes[c] = headerSizes[static_cast<std::size_t>(row)][static_cast<std::size_t>(c)];
      } else {
        rowPictures[c] = LoadPicture(GetModuleHandleA(nullptr), id, "IMG", CELL_WIDTH, CELL_WIDTH);
        rowSizes[c] = PictureSize(rowPictures[c]);
      }
      rowHeight = std::max(rowHeight, rowSizes[c].height);
    }
    if (row < MAX_ROWS) quiz->rowHeights[row] = rowHeight;
    ++row;
    // A picture no cell will take is released now.
    for (int c = 0; c < 3; ++c) {
      if (n + c > quiz->questionCount && rowPictures[c] != nullptr) {
        DeleteObject(rowPictures[c]);
        rowPictures[c] = nullptr;
      }
    }
  }

  // The row's picture c into its cell, unless the cell already shows its reveal picture.
  void PutRowPicture(HWND cell, int c) {
    if (SendMessageA(cell, STM_GETIMAGE, IMAGE_BITMAP, 0) == 0) {
      SendMessageA(cell, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(rowPictures[c]));
    } else if (rowPictures[c] != nullptr) {
      DeleteObject(rowPictures[c]);
    }
    rowPictures[c] = nullptr;
  }

  // A screen reader names a cell's field "Question n", and by its answer's label
  // where a question has two answers.
  void NameCellField(HWND field, int n, int k, int answers) const {
    char name[32 + TEXT_FIELD_SIZE];
    const char* label = k == 1 ? quiz->answerLabel1 : quiz->answerLabel2;
    if (answers == 2 && label[0] != '\0') {
      wsprintfA(name, "Question %d, %s", n, label);
    } else {
      wsprintfA(name, "Question %d", n);
    }
    SetWindowAccessibleName(field, name);
  }

  // False when construction must stop (a media player that cannot be made).
  bool CellRow(int n) {
    const int answers = AnswersPerQuestion(quiz->answersPerQuestion);
    const int c = (n - 1) % 3;
    const int x = (answers == 2 ? 106 : 46) + COLUMN_PITCH * c;
    int dx = 0, fieldWidth = CELL_WIDTH;
    HWND cell = nullptr;
    if (quiz->quizKind == KIND_PICTURES) {
      if (c == 0) LoadRowPictures(n);
      const PictureDimensions size = rowSizes[c];
      cell = Make("Static", nullptr, WS_BORDER | SS_BITMAP | SS_CENTERIMAGE, x + (CELL_WIDTH - size.width) / 2,
                  y + (rowHeight - size.height) / 2, size.width, size.height, PICTURE_CELL_ID + n);
      // Queued before the answer fields, whose restored answers may ask for the reveal picture.
      if (background) QueueQuestionPicture(n);
    } else {
      const bool video = quiz->quizKind == KIND_VIDEO;
      cell = Make("Static", nullptr, WS_BORDER, x, y, video ? CELL_WIDTH : 0, video ? 200 : 0, PICTURE_CELL_ID + n);
      if (!CreateClipPlayer(quiz, cell, n)) return false;
      dx = 20;
      fieldWidth = SOUND_CELL_FIELD_WIDTH;
    }
    const int t = y + CellHeight(*quiz, rowHeight);

    const HGDIOBJ stock = GetStockObject(DEFAULT_GUI_FONT);
    if (answers == 2 && c == 0) {
      HWND first = Make("Static", quiz->answerLabel1, 0, 4, t + 2, 95, 20, ANSWER_LABEL_ID);
      HWND second = Make("Static", quiz->answerLabel2, 0, 3, t + 22, 95, 20, ANSWER_LABEL_ID);
      SetFont(first, stock, TRUE);
      SetFont(second, stock, TRUE);
      PanelValues().answerLabels.push_back({first, second});
    }
    char number[16];
    wsprintfA(number, "%d.", n);
    Make("Static", number, SS_RIGHT, x - 28, t + 2, 27, 17, NUMBER_LABEL_ID + n);
    if (RevealModeOf(*quiz) >= RevealMode::Text) {
      HWND reveal = Make("Static", "", SS_CENTER, x, t + 46, CELL_WIDTH, 65, REVEAL_LABEL_ID + n);
      SetFont(reveal, stock, TRUE);
      const QuestionNode* node = FindQuestion(quiz, n - 1);
      SetWindowTextA(reveal, node ? node->revealText : "");
      ShowWindow(reveal, SW_HIDE);
    }
    for (int k = 1; k <= answers; ++k) {
      const std::string text = NextLine();
      const int id = AnswerFieldId(n, k, answers);
      const DWORD fieldStyle = WS_BORDER | WS_TABSTOP | ES_CENTER | ES_AUTOHSCROLL;
      const DWORD verdictStyle = WS_BORDER | SS_CENTER | SS_CENTERIMAGE;
      HWND field = nullptr;
      if (answers == 1) {
        field = Make("Edit", text.c_str(), fieldStyle, x + dx, t, fieldWidth, 20, id);
        Make("Static", "?", verdictStyle, x + dx, t + FIELD_PITCH, fieldWidth, 20, VerdictLabelId(id));
      } else {
        const int top = t + FIELD_PITCH * (k - 1);
        field = Make("Edit", text.c_str(), fieldStyle, x + dx, top, fieldWidth - SECOND_ANSWER_VERDICT_ROOM, 20, id);
        HWND verdict = Make("Static", "?", verdictStyle, x + dx + fieldWidth - 60, top, 60, 20, VerdictLabelId(id));
        SetFont(verdict, stock, TRUE);
      }
      SetFont(field, quiz->answerFont, FALSE);
      SendMessageA(field, EM_LIMITTEXT, CELL_ANSWER_LIMIT, 0);
      NameCellField(field, n, k, answers);
      Finish(field, id);
    }

    if (quiz->quizKind == KIND_PICTURES) {
      if (!background) PutRowPicture(cell, c);  // the workers' picture comes later
    } else {
      const DWORD buttonStyle = WS_TABSTOP | BS_DEFPUSHBUTTON | BS_ICON;
      HWND play = Make("Button", "", buttonStyle, x, t, 20, 20, PLAY_BUTTON_ID + n);
      SendMessageA(play, BM_SETIMAGE, IMAGE_ICON,
                   reinterpret_cast<LPARAM>(LoadIconA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(PLAY_ICON_ID))));
      HWND stop = Make("Button", "", buttonStyle, x, t + 20, 20, 19, STOP_BUTTON_ID + n);
      SendMessageA(stop, BM_SETIMAGE, IMAGE_ICON,
                   reinterpret_cast<LPARAM>(LoadIconA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(STOP_ICON_ID))));
      // The buttons show icons only: a screen reader says what they do.
      char name[48];
      wsprintfA(name, "Lire l'extrait %d", n);
      SetWindowAccessibleName(play, name);
      wsprintfA(name, "Arr\xEAter l'extrait %d", n);
      SetWindowAccessibleName(stop, name);
    }

    if (n % 3 == 1) {
      width = CELL_CONTENT_WIDTH;
      bottom = t + RowTail(*quiz);
    } else if (n % 3 == 0) {
      y = t + RowTail(*quiz);
    }
    return true;
  }

  // Builds question `next`; false when construction must stop.
  bool NextQuestion() {
    const int n = next++;
    if (quiz->quizKind == KIND_TEXT) {
      TextRow(n);
      return true;
    }
    return quiz->quizKind < KIND_PICTURES || quiz->quizKind > KIND_VIDEO || CellRow(n);
  }

  bool AtRowStart() const { return quiz->quizKind == KIND_TEXT || next % 3 == 1; }

  // The height the rows from question `next` on will take.
  int RemainingHeight() const {
    const int left = quiz->questionCount - next + 1;
    if (left <= 0) return 0;
    if (quiz->quizKind == KIND_TEXT) return left * TEXT_ROW_PITCH;
    if (quiz->quizKind < KIND_PICTURES || quiz->quizKind > KIND_VIDEO) return 0;
    int height = 0;
    for (int r = row; r < row + (left + 2) / 3; ++r) {
      int tallest = 0;
      if (background) {
        for (const PictureDimensions& size : headerSizes[static_cast<std::size_t>(r)]) {
          tallest = std::max(tallest, size.height);
        }
      }
      height += CellHeight(*quiz, tallest) + RowTail(*quiz);
    }
    return height;
  }
};

// The rows still to build once the first frame is painted.
std::unique_ptr<Builder>& Remaining() {
  static std::unique_ptr<Builder> builder;
  return builder;
}

// The rows of `panel` waiting for its first frame, or null.
Builder* Waiting(HWND panel) {
  Builder* builder = Remaining().get();
  return builder != nullptr && builder->panel == panel ? builder : nullptr;
}

// The highest question with a restored answer, 0 when none has one.
int LastAnsweredQuestion(const std::vector<std::string>& lines, int fieldsPerQuestion) {
  for (std::size_t i = lines.size(); i > 0; --i) {
    if (!lines[i - 1].empty()) return static_cast<int>((i - 1) / static_cast<std::size_t>(fieldsPerQuestion)) + 1;
  }
  return 0;
}

}  // namespace

QuestionPanelValues& PanelValues() {
  static QuestionPanelValues values;
  return values;
}

INT_PTR BuildQuestionPanel(HWND panel) {
  QuizState* quiz = TheQuizState();
  QuestionPanelValues& values = PanelValues();
  values.bravoBrush = CreateSolidBrush(RGB(0, 255, 0));
  values.restoredLines.clear();
  values.answerLabels.clear();
  values.tabScrollTarget = 0;
  quiz->contentWidth = 0;
  quiz->contentHeight = 0;
  Remaining().reset();

  // Every field's line is read now, so that a save keeps the lines of fields
  // not built yet, or never built when construction stops early. A text row
  // has one field whatever the quiz declares.
  const int answers = AnswersPerQuestion(quiz->answersPerQuestion);
  const int fieldsPerQuestion = quiz->quizKind == KIND_TEXT ? 1 : answers;
  {
    ProgressReader progress(ProgressFilePath());
    char line[PROGRESS_LINE_SIZE];
    for (int i = 0; i < quiz->questionCount * fieldsPerQuestion; ++i) {
      progress.NextLine(line);
      values.restoredLines.emplace_back(line);
    }
  }
  CreateAnswerFont(quiz, AppServices());

  auto builder = std::make_unique<Builder>();
  builder->panel = panel;
  builder->quiz = quiz;
  builder->background = quiz->quizKind == KIND_PICTURES && PicturesInBackground();
  if (builder->background) {
    // The whole layout comes from the pictures' headers, before any picture is decoded.
    for (int n = 1; n <= quiz->questionCount; n += 3) {
      std::array<PictureDimensions, 3> sizes{};
      for (int c = 0; c < 3; ++c) sizes[static_cast<std::size_t>(c)] = HeaderFittedSize(QUESTION_PICTURE_ID + n + c);
      builder->headerSizes.push_back(sizes);
    }
    StartCellPictures(panel);
  }

  // The first frame needs the rows the window can show and every restored
  // answer, which may count, reveal and fold; the rows below wait for it to be
  // painted when their layout is known without building them (pictures decoded
  // at once give their sizes only as they are built).
  const bool canWait = quiz->quizKind != KIND_PICTURES || builder->background;
  RECT window{};
  GetClientRect(GetParent(panel), &window);
  const int lastAnswered = LastAnsweredQuestion(values.restoredLines, fieldsPerQuestion);
  while (builder->next <= quiz->questionCount) {
    if (canWait && builder->AtRowStart() && builder->next > lastAnswered && builder->y >= window.bottom) break;
    if (!builder->NextQuestion()) {
      quiz->contentWidth = builder->width;
      quiz->contentHeight = builder->bottom;
      return TRUE;
    }
  }
  quiz->contentWidth = builder->width + (answers == 2 ? 80 : 20);
  quiz->contentHeight = builder->bottom + builder->RemainingHeight();
  if (builder->next <= quiz->questionCount) {
    Remaining() = std::move(builder);
  } else {
    FinishCellPicturesStart();
  }
  UpdateScrollRanges(quiz, panel);
  return TRUE;
}

void PostRemainingQuestions(HWND panel) {
  Builder* waiting = Waiting(panel);
  if (waiting == nullptr || std::exchange(waiting->posted, true)) return;
  PostMessageA(panel, WM_BUILD_REMAINING_QUESTIONS, 0, 0);
}

void BuildRemainingQuestions(HWND panel) {
  if (Waiting(panel) == nullptr) return;
  // Hundreds of controls, below the view when the first frame has been painted.
  const ControlsMadeOutOfSight outOfSight(panel);
  const std::unique_ptr<Builder> builder = std::move(Remaining());
  QuizState* quiz = builder->quiz;
  builder->originX = -GetScrollPos(panel, SB_HORZ);
  builder->originY = -GetScrollPos(panel, SB_VERT);
  while (builder->next <= quiz->questionCount) {
    if (!builder->NextQuestion()) {
      quiz->contentHeight = builder->bottom;
      KeepView(quiz, panel);
      return;
    }
  }
  FinishCellPicturesStart();
}

void BuildQuestionsInView(HWND panel) {
  const Builder* waiting = Waiting(panel);
  if (waiting == nullptr) return;
  RECT client{};
  GetClientRect(panel, &client);
  if (GetScrollPos(panel, SB_VERT) + client.bottom > waiting->y) BuildRemainingQuestions(panel);
}

void DropRemainingQuestions() { Remaining().reset(); }
