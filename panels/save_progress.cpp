/*
 * Collects the text of each answer field of the question panel, in field order, and writes them as
 * lines to the progress file named after the program. A field not built yet falls back to the line
 * read for it at start, so a save never blanks answers it cannot see. A failed write becomes a
 * message in code page 1252, with the file name converted to match, shown in a warning box by
 * SaveProgressAndWarn.
 */
#include "panels/save_progress.h"

#include <vector>

#include "panels/app_state.h"
#include "panels/control_ids.h"
#include "panels/program_name.h"
#include "panels/progress_file.h"
#include "panels/question_panel.h"
#include "platform/cp1252.h"
#include "platform/win_api.h"
#include "quiz/quiz_state.h"

std::string ProgressFilePath() { return ProgressFileName(GetProgramFileName()); }

SaveResult SaveProgress(QuizState* state) {
  // A default SaveResult means NothingToSave with error 0.
  if (!QuizLoaded() || state == nullptr || !IsWindow(state->questionPanel)) return {};
  const int fields = state->questionCount * AnswersPerQuestion(state->answersPerQuestion);
  const std::vector<std::string>& restored = PanelValues().restoredLines;
  std::vector<std::string> texts;
  texts.reserve(static_cast<std::size_t>(fields));
  // Field ids are counted from 1, the restored lines from 0: field 5 takes restored[4], or an
  // empty line when fewer lines were read.
  for (int i = 1; i <= fields; ++i) {
    HWND field = GetDlgItem(state->questionPanel, NthAnswerFieldId(i));
    if (field == nullptr) {
      const auto k = static_cast<std::size_t>(i - 1);
      texts.push_back(k < restored.size() ? restored[k] : std::string());
      continue;
    }
    char text[ANSWER_TEXT_SIZE];
    // GetWindowTextA cuts a longer text to fit the buffer, terminator included.
    GetWindowTextA(field, text, sizeof text);
    texts.emplace_back(text);
  }
  const int error = SaveProgressLines(ProgressFilePath(), texts);
  return {error == 0 ? SaveOutcome::Saved : SaveOutcome::Failed, error};
}

namespace {

// A file name (UTF-8, as the desktop writes them) in code page 1252 for the
// player's texts; a name that is not UTF-8 or has characters beyond the code
// page is shown as its bytes.
std::string NameForDisplay(const std::string& name) {
  // Only sequences of 1 to 3 bytes are decoded: a 4-byte lead gives length 0 and the whole name
  // comes back as it was. For C3 A9, c is (0x03 << 6) | 0x29 = 0xE9, which FromUnicode turns into
  // one byte.
  std::string out;
  for (std::size_t i = 0; i < name.size();) {
    const auto lead = static_cast<unsigned char>(name[i]);
    const std::size_t length = lead < 0x80 ? 1 : (lead & 0xE0) == 0xC0 ? 2 : (lead & 0xF0) == 0xE0 ? 3 : 0;
    if (length == 0 || i + length > name.size()) return name;
    char32_t c = length == 1 ? lead : length == 2 ? (lead & 0x1F) : (lead & 0x0F);
    for (std::size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(name[i + k]);
      if ((next & 0xC0) != 0x80) return name;
      c = (c << 6) | (next & 0x3F);
    }
    unsigned char byte = 0;
    if (!ploxa::cp1252::FromUnicode(c, &byte)) return name;
    out += static_cast<char>(byte);
    i += length;
  }
  return out;
}

}  // namespace

std::string SaveFailureText(const SaveResult& result) {
  // The literal is already in code page 1252, which is why the file name is converted before it is
  // joined.
  return "Impossible d'enregistrer vos r\xE9ponses dans \xAB " + NameForDisplay(ProgressFilePath()) + " \xBB : " +
         ProgressErrorReason(result.error) + ".";
}

void SaveProgressAndWarn(QuizState* state) {
  const SaveResult result = SaveProgress(state);
  // Saved and NothingToSave stay silent; the box has no owner window.
  if (result.outcome != SaveOutcome::Failed) return;
  MessageBoxA(nullptr, SaveFailureText(result).c_str(), "Ploxa", MB_OK | MB_ICONWARNING);
}
