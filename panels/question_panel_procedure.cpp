// The question panel's dialog procedure.
#include "panels/app_state.h"
#include "panels/control_ids.h"
#include "panels/media_clips.h"
#include "panels/question_panel.h"
#include "panels/question_panel_pictures.h"
#include "platform/win_api.h"
#include "quiz/quiz_state.h"

namespace {

// WM_CLOSE and WM_DESTROY both call this, so the brush is nulled after deletion: the second call
// then finds nothing to delete.
void ReleasePanel() {
  QuestionPanelValues& values = PanelValues();
  if (values.bravoBrush != nullptr) DeleteObject(values.bravoBrush);
  values.bravoBrush = nullptr;
  DeleteClipFile();
}

// The bitmaps the picture cells still hold go with the panel.
void ReleaseCellBitmaps(QuizState* quiz, HWND panel) {
  // Cells are numbered from 1 to questionCount. STM_SETIMAGE with a null bitmap detaches the
  // cell's bitmap and returns it, and the panel deletes it because it created it in
  // PlaceFinishedPictures.
  for (int n = 1; n <= quiz->questionCount; ++n) {
    HWND cell = GetDlgItem(panel, PICTURE_CELL_ID + n);
    if (cell == nullptr) continue;
    auto bitmap = reinterpret_cast<HGDIOBJ>(SendMessageA(cell, STM_SETIMAGE, IMAGE_BITMAP, 0));
    if (bitmap != nullptr) DeleteObject(bitmap);
  }
}

}  // namespace

// Most cases return FALSE so that the dialog manager still does its default handling after the
// panel's own.
INT_PTR QuestionPanelProc(HWND panel, UINT message, WPARAM wParam, LPARAM lParam) {
  QuizState* quiz = TheQuizState();
  switch (message) {
    case WM_INITDIALOG:
      return BuildQuestionPanel(panel);
    case WM_SIZE:
      // The scroll ranges are fixed first, so that the questions built and the cells promoted are
      // judged against the new view.
      KeepView(quiz, panel);
      BuildQuestionsInView(panel);
      PromoteCellsInView(panel);
      return FALSE;
    case WM_VSCROLL:
      VerticalScroll(panel, LOWORD(wParam));
      BuildQuestionsInView(panel);
      PromoteCellsInView(panel);
      return FALSE;
    case WM_HSCROLL:
      // Horizontal scrolling builds no questions: only vertical scrolling brings new ones into
      // view.
      HorizontalScroll(panel, LOWORD(wParam));
      PromoteCellsInView(panel);
      return FALSE;
    case WM_PAINT:
      // Only the first paint starts anything: StartHeldPictureWorkers zeroes the waiting count, so
      // later paints find none.
      StartHeldPictureWorkers();
      PostRemainingQuestions(panel);
      return FALSE;  // the dialog paints itself
    case WM_BUILD_REMAINING_QUESTIONS:
      BuildRemainingQuestions(panel);
      return FALSE;
    case WM_CELL_PICTURES_READY:
      PlaceFinishedPictures(panel);
      return FALSE;
    case WM_MOUSEWHEEL:
      ForwardMouseWheel(panel, wParam);
      return FALSE;  // not handled: the main window hears of it too
    case WM_CTLCOLORDLG:
      return reinterpret_cast<INT_PTR>(quiz->themeBrush);
    case WM_CTLCOLORSTATIC:
      return ColourPanelLabel(quiz, reinterpret_cast<HDC>(wParam), reinterpret_cast<HWND>(lParam));
    case WM_COMMAND:
      if (quiz->quizKind == KIND_SOUND || quiz->quizKind == KIND_VIDEO) HandleClipCommand(quiz, panel, wParam);
      return FALSE;
    case WM_CLOSE:
      ReleasePanel();
      return FALSE;
    case WM_DESTROY:
      // The queue is stopped before the bitmaps are released, so no finished picture can be placed
      // in a cell after its bitmap was taken.
      DropRemainingQuestions();
      ReleasePanel();
      StopCellPictures();
      ReleaseCellBitmaps(quiz, panel);
      return FALSE;
    default:
      return FALSE;
  }
}
