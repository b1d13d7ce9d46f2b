// Writing the answer fields into the progress file.
#pragma once

#include <string>

struct QuizState;

// The progress file's path: its name from the program's, in the current folder.
std::string ProgressFilePath();

// What a save request came to.
enum class SaveOutcome {
  Saved,
  NothingToSave,  // no quiz of its own, or no question panel (the window is closing)
  Failed,
};
struct SaveResult {
  SaveOutcome outcome = SaveOutcome::NothingToSave;
  int error = 0;  // when Failed: an errno value or a PROGRESS_* code of progress_file.h
};

// Saves every answer field's text, one CR LF line each; the lines the file
// holds past the quiz's own are kept. Nothing is saved for a quiz that did not
// load (the fallback test quiz or a failed decoding), so its answers are never
// wiped, nor once the question panel is gone, when the fields would only give
// back the lines read at start; a field that was not built keeps the line read
// for it at start.
SaveResult SaveProgress(QuizState* state);

// The message for a failed save, in code page 1252, naming the file and the reason:
// "Impossible d'enregistrer vos réponses dans « quiz.txt » : permission refusée."
std::string SaveFailureText(const SaveResult& result);

// The Sauver button's and F2's save: a failure is shown in a warning box.
void SaveProgressAndWarn(QuizState* state);
