/*
 * Turns a drafted QuizDescription into commented TOML for its author and saves it only when the
 * checks found no error and the target does not exist yet. WriteDraft writes the header fields,
 * then the codes array, then one [[question]] table per question, rebasing each picture or clip
 * name from the draft's source folder to the folder the description goes to. The name helpers sort
 * files by extension, make answers from file names and give a file order that does not depend on
 * the locale. SaveCheckedDraft ties these together: it stops on diagnostics errors, writes through
 * WriteNewFile and then reports what it wrote.
 */
#include "tools/pack/quiz_draft.h"

#include <sys/stat.h>

#include <QChar>
#include <QList>
#include <QString>
#include <algorithm>
#include <cctype>
#include <optional>
#include <sstream>

#include "quiz/quiz_state.h"
#include "tools/pack/messages.h"
#include "tools/pack/output_file.h"

namespace fs = std::filesystem;

namespace {

// A lower-case extension, without its dot, and the quiz kind it serves; MediaKindOf takes the
// first entry that matches.
struct MediaExtension {
  const char* extension;
  int kind;
};

// These extensions are also spelled out by hand in MediaExtensions for messages, so the two lists
// are kept alike.
constexpr MediaExtension MEDIA[] = {
    {"jpg", KIND_PICTURES}, {"jpeg", KIND_PICTURES}, {"png", KIND_PICTURES}, {"gif", KIND_PICTURES},
    {"bmp", KIND_PICTURES}, {"ico", KIND_PICTURES},  {"wav", KIND_SOUND},    {"mp3", KIND_SOUND},
    {"avi", KIND_VIDEO},    {"wmv", KIND_VIDEO},     {"mpg", KIND_VIDEO},    {"mpeg", KIND_VIDEO}};

// Only bytes std::tolower changes are lowered; the cast to unsigned char keeps bytes above 0x7F
// from reaching tolower as negative values.
std::string AsciiLower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// The same set splits words in TextFromName and must follow a leading number in
// AnswerFromFileName.
bool IsSeparator(char c) { return c == '-' || c == '_' || c == '.' || c == ' ' || c == '\t'; }

// The word with its first character in title case (the capital a word starts
// with), the rest as written, so "NASA" stays "NASA".
std::string Capitalised(const std::string& word) {
  // Decoded to whole code points so that a first character of several UTF-8 bytes is title-cased
  // as one: "é" (two bytes) becomes "É", and no other character changes.
  const QList<uint> chars = QString::fromUtf8(word.data(), static_cast<qsizetype>(word.size())).toUcs4();
  // A word that decodes to nothing is returned unchanged.
  if (chars.isEmpty()) return word;
  QList<uint> out = chars;
  out[0] = QChar::toTitleCase(chars[0]);
  return QString::fromUcs4(reinterpret_cast<const char32_t*>(out.constData()), out.size()).toStdString();
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// -1, 0 or 1 as `a` sorts before, with or after `b`, digits by value and
// letters regardless of case; 0 when they differ only there.
int NaturalCompare(const std::string& a, const std::string& b) {
  // i walks `a` and j walks `b`; they can drift apart when digit runs of different lengths are
  // passed over.
  std::size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    // Both sides are at a digit: the whole runs are compared as numbers, not character by
    // character.
    if (IsDigit(a[i]) && IsDigit(b[j])) {
      std::size_t ei = i, ej = j;
      while (ei < a.size() && IsDigit(a[ei])) ++ei;
      while (ej < b.size() && IsDigit(b[ej])) ++ej;
      // Leading zeros are skipped but the last digit is always kept, so "007" compares as "7" and
      // "000" as "0".
      std::size_t si = i, sj = j;
      while (si + 1 < ei && a[si] == '0') ++si;
      while (sj + 1 < ej && b[sj] == '0') ++sj;
      // With the zeros gone, the longer run is the larger number: "10" sorts after "9" because it
      // has 2 digits against 1.
      if (ei - si != ej - sj) return ei - si < ej - sj ? -1 : 1;
      // Runs of the same length compare by their bytes, which for digits is numeric order.
      if (const int c = a.compare(si, ei - si, b, sj, ej - sj); c != 0) return c < 0 ? -1 : 1;
      // Both sides move past their runs; "a007" and "a7" come out equal here, and NameOrderLess
      // breaks that tie by bytes.
      i = ei, j = ej;
      continue;
    }
    // Letters compare regardless of case; any other byte, including each byte of a UTF-8 sequence,
    // compares by its value.
    const auto ca = static_cast<unsigned char>(std::tolower(static_cast<unsigned char>(a[i])));
    const auto cb = static_cast<unsigned char>(std::tolower(static_cast<unsigned char>(b[j])));
    if (ca != cb) return ca < cb ? -1 : 1;
    ++i, ++j;
  }
  // Equal as far as the shorter one goes: the longer sorts after, so "photo" comes before
  // "photo2".
  if (i < a.size()) return 1;
  if (j < b.size()) return -1;
  return 0;
}

// `name`, relative to `from`, as it is written in a description kept in `to`.
std::string Rebased(const std::string& name, const fs::path& from, const fs::path& to) {
  const fs::path path = fs::path(name);
  // An empty name or an absolute path is written exactly as given.
  if (name.empty() || path.is_absolute()) return name;
  std::error_code ec;
  // lexically_normal folds "." and ".." before the relative form is taken: with `from`
  // "/quiz/pics", `to` "/quiz" and the name "rome.jpg", the result is "pics/rome.jpg".
  const fs::path target = (fs::weakly_canonical(fs::absolute(from), ec) / path).lexically_normal();
  const fs::path base = fs::weakly_canonical(fs::absolute(to), ec);
  const fs::path relative = target.lexically_relative(base);
  // lexically_relative gives an empty path when there is no way from `base` to `target`, and the
  // absolute target is written instead.
  return (relative.empty() ? target : relative).string();
}

// Writes `text` as one TOML comment line.
void Comment(std::ostream& out, const std::string& text) { out << "# " << text << '\n'; }

void WriteHeader(std::ostream& out, const QuizDraft& draft, const fs::path& draftPath) {
  const QuizDescription& quiz = draft.quiz;
  // The comment lines come first: where the draft came from, then the build command naming
  // draftPath.
  Comment(out, draft.origin);
  Comment(out, Say("Check each answer, write the code lines, then: ploxa-pack build {1}", {draftPath.string()}));
  Comment(out, Say("The fields are described in docs/authoring.md."));
  out << "kind = " << QuotedText(KindName(quiz.kind)) << '\n';
  out << "title = " << QuotedText(quiz.title) << '\n';
  // An empty author or explanation is written commented out with a placeholder, so the author sees
  // the field without it being read as a value.
  if (quiz.author.empty()) {
    out << "# author = " << QuotedText(Say("Your name")) << "  # " << Say("shown after \"Par :\"") << '\n';
  } else {
    out << "author = " << QuotedText(quiz.author) << '\n';
  }
  if (quiz.explanation.empty()) {
    out << "# explanation = " << QuotedText(Say("What the players are to find")) << '\n';
  } else {
    out << "explanation = " << QuotedText(quiz.explanation) << '\n';
  }
  // Written only when it is not 1, which is the QuizDescription default.
  if (quiz.answersPerQuestion != 1) out << "answers_per_question = " << quiz.answersPerQuestion << '\n';
  out << "reveal = " << QuotedText(RevealName(quiz.reveal)) << '\n';
}

void WriteCodes(std::ostream& out, const QuizDescription& quiz) {
  // all_of is also true for an empty list, which gives the hint comment and an empty array.
  const bool toFill =
      std::all_of(quiz.codes.begin(), quiz.codes.end(), [](const std::string& code) { return code.empty(); });
  if (toFill) Comment(out, Say("One code line per question, yours to write: line k shows once k questions are found."));
  out << "codes = [\n";
  for (std::size_t i = 0; i < quiz.codes.size(); ++i) {
    out << "  " << QuotedText(quiz.codes[i]) << ",";
    // Each empty placeholder is labelled with the number of found questions that shows it: with
    // three questions the lines read "1 question found", "2 questions found", "3 questions found".
    if (toFill) out << "  # " << Count(i + 1, "{1} question found", "{1} questions found");
    out << '\n';
  }
  out << "]\n";
}

void WriteQuestion(std::ostream& out, const QuizDraft& draft, const QuestionDescription& q, const fs::path& folder) {
  // Quotes each media name after rebasing it from the draft's source folder to the description's
  // folder.
  auto file = [&](const std::string& name) { return QuotedText(Rebased(name, draft.sourceFolder, folder)); };
  out << "\n[[question]]\n";
  // A text quiz always gets a prompt line, even an empty one; the other kinds only when a prompt
  // exists.
  if (!q.prompt.empty() || draft.quiz.kind == KIND_TEXT) out << "prompt = " << QuotedText(q.prompt) << '\n';
  if (!q.picture.empty()) out << "picture = " << file(q.picture) << '\n';
  if (!q.clip.empty()) out << "clip = " << file(q.clip) << '\n';
  // The answer is always written, even when empty, since it is what the author is asked to check.
  out << "answer = " << QuotedText(q.answer) << '\n';
  if (q.hasAnswer2) out << "answer2 = " << QuotedText(q.answer2) << '\n';
  if (!q.revealText.empty()) {
    // A reveal text the quiz never shows is kept as a comment, so the author still has the text
    // but no field is read.
    if (draft.keepRevealTextsAsComments) {
      out << "# reveal_text = " << QuotedText(q.revealText) << "  # " << Say("a text quiz never shows it") << '\n';
    } else {
      out << "reveal_text = " << QuotedText(q.revealText) << '\n';
    }
  }
  if (!q.revealPicture.empty()) out << "reveal_picture = " << file(q.revealPicture) << '\n';
}

}  // namespace

int MediaKindOf(const fs::path& file) {
  std::string extension = file.extension().string();
  // extension() keeps the dot, so a size under 2 means no extension or a bare "."; lowering makes
  // "PHOTO.JPG" match "jpg".
  if (extension.size() < 2) return -1;
  extension = AsciiLower(extension.substr(1));
  for (const MediaExtension& m : MEDIA) {
    if (extension == m.extension) return m.kind;
  }
  return -1;
}

const char* MediaExtensions(int quizKind) {
  // Each list repeats the MEDIA entries of that kind; any other kind, such as text, gets "".
  switch (quizKind) {
    case KIND_PICTURES:
      return "jpg, jpeg, png, gif, bmp, ico";
    case KIND_SOUND:
      return "wav, mp3";
    case KIND_VIDEO:
      return "avi, wmv, mpg, mpeg";
    default:
      return "";
  }
}

std::string TextFromName(std::string_view name) {
  std::string out;
  std::size_t i = 0;
  // Each pass skips separators, then takes the run up to the next one as a word; runs of
  // separators give one space and ones at either end give none: "__tour--eiffel." gives "Tour
  // Eiffel".
  while (i < name.size()) {
    while (i < name.size() && IsSeparator(name[i])) ++i;
    std::size_t end = i;
    while (end < name.size() && !IsSeparator(name[end])) ++end;
    if (end > i) {
      if (!out.empty()) out += ' ';
      out += Capitalised(std::string(name.substr(i, end - i)));
    }
    i = end;
  }
  return out;
}

std::string AnswerFromFileName(std::string_view stem) {
  std::size_t digits = 0;
  while (digits < stem.size() && IsDigit(stem[digits])) ++digits;
  // A leading number is dropped only when a separator follows it and a word remains: "02-rome"
  // gives "Rome", "1984" and "2024photo" keep their digits, and "3-" leaves nothing after the
  // number, so it gives "3".
  if (digits > 0 && digits < stem.size() && IsSeparator(stem[digits])) {
    const std::string rest = TextFromName(stem.substr(digits));
    if (!rest.empty()) return rest;
  }
  return TextFromName(stem);
}

bool NameOrderLess(const std::string& a, const std::string& b) {
  // Ties of the natural order (case, leading zeros) fall to plain byte order, so the order is
  // total: "Rome" and "rome" are naturally equal and "Rome" comes first by bytes.
  const int natural = NaturalCompare(a, b);
  return natural != 0 ? natural < 0 : a < b;
}

std::string WriteDraft(const QuizDraft& draft, const fs::path& draftPath) {
  // A bare file name places the draft in ".", so media names are rebased to the current directory.
  const fs::path draftFolder = draftPath.has_parent_path() ? draftPath.parent_path() : fs::path(".");
  std::ostringstream out;
  WriteHeader(out, draft, draftPath);
  WriteCodes(out, draft.quiz);
  for (const QuestionDescription& q : draft.quiz.questions) WriteQuestion(out, draft, q, draftFolder);
  return out.str();
}

bool WriteNewFile(const fs::path& path, const std::string& text, std::string* problem) {
  struct stat status {};
  // lstat, not stat, so any entry at the path, a dangling symbolic link included, counts as there
  // and is left alone.
  if (::lstat(path.c_str(), &status) == 0) {
    *problem = Say("\"{1}\" is already there and is kept; remove it or name another file with -o",
                   {path.string()});
    return false;
  }
  const fs::path folderPath = path.has_parent_path() ? path.parent_path() : fs::path(".");
  const std::optional<OutputFolder> folder = OutputFolder::Open(folderPath, problem);
  if (!folder) return false;
  std::optional<OutputFile> file =
      OutputFile::Create(*folder, path.filename().string(), OutputFile::Kind::Document, problem);
  // Written, then committed; && stops at the first step that fails, which has set `problem`.
  return file && file->Write({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()}, problem) &&
         file->Commit(problem);
}

void PrintDiagnosticsSummary(const Diagnostics& diagnostics, std::ostream& err) {
  if (!diagnostics.HasErrors()) return;
  err << "ploxa-pack: "
      << Say("{1}; nothing written", {Count(diagnostics.ErrorCount(), "{1} error", "{1} errors")}) << '\n';
}

bool SaveCheckedDraft(const QuizDraft& draft, const fs::path& draftPath, const Diagnostics& diagnostics,
                      std::ostream& out, std::ostream& err) {
  // The diagnostics come from checks the caller already ran; with errors, the draft text is not
  // even made.
  if (diagnostics.HasErrors()) {
    PrintDiagnosticsSummary(diagnostics, err);
    return false;
  }
  std::string problem;
  if (!WriteNewFile(draftPath, WriteDraft(draft, draftPath), &problem)) {
    err << "ploxa-pack: " << problem << '\n';
    return false;
  }
  // The kind's name goes through Say like the rest of the message, and the count chooses singular
  // or plural.
  out << Say("wrote {1}: {2} quiz, {3}", {draftPath.string(), Say(KindName(draft.quiz.kind)),
                                          Count(draft.quiz.questions.size(), "{1} question", "{1} questions")})
      << '\n';
  return true;
}
