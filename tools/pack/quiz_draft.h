// A quiz description drafted for its author from files they already have (a
// folder of pictures or clips, a table saved by a spreadsheet): the answers
// made from what is there, what only the author knows left to fill, checked
// as `build` checks it before a byte is written.
#pragma once

#include <filesystem>
#include <ostream>
#include <string>
#include <string_view>

#include "tools/pack/diagnostics.h"
#include "tools/pack/quiz_description.h"

// What a file's extension makes it for a quiz: KIND_PICTURES, KIND_SOUND or
// KIND_VIDEO (as quizKind), or -1 for a file of none of those.
// Pictures: jpg, jpeg, png, gif, bmp, ico. Sound: wav, mp3. Video: avi, wmv,
// mpg, mpeg: the clips whose type the player names from their first bytes.
int MediaKindOf(const std::filesystem::path& file);
// "jpg, jpeg, png, gif, bmp, ico" and the like, for messages.
const char* MediaExtensions(int quizKind);

// A title or an expected answer made from a file name without its extension:
// "-", "_", "." and blanks become one space, and each word starts with its
// capital ("tour-eiffel" gives "Tour Eiffel", "élan_vital" "Élan Vital").
std::string TextFromName(std::string_view name);

// The expected answer drafted from a picture's or clip's name without its
// extension: as TextFromName, less a leading number followed by a separator,
// which orders the files ("02-rome" gives "Rome"; "1984" stays "1984").
std::string AnswerFromFileName(std::string_view stem);

// Whether `a` comes before `b` in the order a folder's files are drafted:
// letters a to z regardless of case, runs of digits by their value ("2" before
// "10"), other characters by their UTF-8 bytes; ties by the bytes themselves.
// The same on every machine, whatever its locale.
bool NameOrderLess(const std::string& a, const std::string& b);

struct QuizDraft {
  QuizDescription quiz;            // file names relative to `sourceFolder`
  std::filesystem::path sourceFolder;
  std::string origin;              // a comment line saying what it was drafted from
  bool keepRevealTextsAsComments = false;  // a text quiz shows none; kept for the author
};

// The description as TOML, with comments that tell the author what to fill:
// the code lines are empty placeholders, which build as they are. File names
// are written relative to the folder of `draftPath`, where the description goes.
std::string WriteDraft(const QuizDraft& draft, const std::filesystem::path& draftPath);

// Writes `text` to `path`, a file that must not exist yet: a draft is for
// editing, and an edited one is never replaced. False with `problem` otherwise.
bool WriteNewFile(const std::filesystem::path& path, const std::string& text, std::string* problem);

// "ploxa-pack: N errors; nothing written" after the diagnostics, when there are errors.
void PrintDiagnosticsSummary(const Diagnostics& diagnostics, std::ostream& err);

// The draft, checked as build checks it, written to `draftPath` when the
// checks found no error, then "wrote PATH: KIND quiz, N questions" on `out`.
// False, with the errors' summary or the write's problem on `err`, otherwise.
bool SaveCheckedDraft(const QuizDraft& draft, const std::filesystem::path& draftPath, const Diagnostics& diagnostics,
                      std::ostream& out, std::ostream& err);
