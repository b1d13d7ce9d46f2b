/*
 * Implements the import command: it reads a CSV or TSV table as UTF-8, with or without a
 * byte-order mark, or as code page 1252, guesses the separator from the header line, and turns the
 * rows into a quiz description draft. Importer maps the header's column names to their places,
 * picks the quiz kind from whether a picture or clip column exists, with the clips' extensions
 * choosing sound or video, then adds one question per row, recording the line each field came
 * from. Every problem goes into one Diagnostics; PackQuiz checks the draft only when there are no
 * errors so far, and all findings are printed before SaveCheckedDraft is called.
 */
#include "tools/pack/import_table.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>

#include "platform/cp1252.h"
#include "quiz/quiz_state.h"
#include "tools/pack/csv_table.h"
#include "tools/pack/input_file.h"
#include "tools/pack/messages.h"
#include "tools/pack/pack_commands.h"
#include "tools/pack/quiz_draft.h"
#include "tools/pack/quiz_description.h"
#include "tools/pack/quiz_pack.h"

namespace fs = std::filesystem;

const char* const IMPORT_HELP =
    "Usage: ploxa-pack import TABLE.csv [-o QUIZ.toml] [--encoding windows-1252]\n"
    "Makes a quiz description from a table saved by a spreadsheet as CSV or TSV: a\n"
    "header row naming the columns, in any order, then one question per row.\n"
    "Columns: prompt, answer (required), answer2, reveal_text, picture, reveal_picture,\n"
    "clip, code. A picture column makes a picture quiz, a clip column a sound or video\n"
    "quiz (by the clips' extensions), neither a text quiz. File names are relative to\n"
    "the table's folder. The separator (comma, semicolon or tab) is told from the\n"
    "header row. Every problem is reported with the line its row starts on; when there\n"
    "is any, nothing is written.\n"
    "\n"
    "  -o QUIZ.toml              the description to write (default: beside TABLE,\n"
    "                            named after it: capitales.csv gives capitales.toml)\n"
    "  --encoding windows-1252   the table is in code page 1252, as older spreadsheets\n"
    "                            save it (default: UTF-8, with or without a byte-order mark)\n"
    "\n"
    "An existing file is never replaced: remove it, or name another with -o.\n";

namespace {

// The only header names accepted, compared after trimming spaces and lowercasing; ColumnList lists
// them in this order.
const std::vector<std::string> COLUMNS = {"prompt",         "answer", "answer2", "reveal_text",
                                          "picture",        "reveal_picture", "clip", "code"};
constexpr const char* UTF8_BOM = "\xEF\xBB\xBF";

enum class Encoding { Utf8, Windows1252 };

// Lowercased first, so "UTF-8" and "CP1252" match; on false *encoding is left as it was.
bool EncodingFromName(std::string name, Encoding* encoding) {
  for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (name == "utf-8" || name == "utf8") {
    *encoding = Encoding::Utf8;
  } else if (name == "windows-1252" || name == "cp1252" || name == "1252") {
    *encoding = Encoding::Windows1252;
  } else {
    return false;
  }
  return true;
}

int LineAt(const std::string& text, std::size_t offset) {
  int line = 1;
  for (std::size_t i = 0; i < offset && i < text.size(); ++i) {
    if (text[i] == '\n' || (text[i] == '\r' && (i + 1 >= text.size() || text[i + 1] != '\n'))) ++line;
  }
  return line;
}

// The table's bytes as UTF-8 without a byte-order mark, or false with the line
// and the problem.
bool TableText(std::string bytes, Encoding encoding, std::string* text, int* line, std::string* problem) {
  const bool bom = bytes.rfind(UTF8_BOM, 0) == 0;
  if (bom && encoding == Encoding::Windows1252) {
    *line = 1;
    *problem = Say("starts with a UTF-8 byte-order mark, so it is UTF-8: leave out --encoding");
    return false;
  }
  // Removed so the first header name does not begin with the mark's three bytes.
  if (bom) bytes.erase(0, 3);
  if (encoding == Encoding::Windows1252) {
    *text = ploxa::cp1252::ToUtf8(bytes);
    return true;
  }
  // The first invalid byte is shown in hex, and its line is counted in the bytes as they stand,
  // mark already removed.
  if (const std::size_t bad = FirstNonUtf8Byte(bytes); bad != std::string::npos) {
    char hex[8];
    std::snprintf(hex, sizeof hex, "0x%02X", static_cast<unsigned char>(bytes[bad]));
    *line = LineAt(bytes, bad);
    *problem = Say("is not UTF-8 (byte {1}); save the table as UTF-8, or say its encoding with --encoding "
                   "windows-1252",
                   {hex});
    return false;
  }
  *text = std::move(bytes);
  return true;
}

// A cell's line breaks as one space each: a quiz text is one line.
bool Unbroken(std::string& cell) {
  bool broken = false;
  std::string out;
  for (std::size_t i = 0; i < cell.size(); ++i) {
    if (cell[i] == '\r' || cell[i] == '\n') {
      if (cell[i] == '\r' && i + 1 < cell.size() && cell[i + 1] == '\n') ++i;
      out += ' ';
      broken = true;
    } else {
      out += cell[i];
    }
  }
  cell = std::move(out);
  return broken;
}

std::string ColumnList() {
  std::string out;
  for (const std::string& c : COLUMNS) out += (out.empty() ? "" : ", ") + c;
  return out;
}

// Turns a parsed table into questions; it holds references to the file's table and diagnostics, so
// both must outlive it. Run reads the header first, which fills index_ for Has and Cell.
class Importer {
 public:
  Importer(std::string file, const Table& table, Diagnostics& d) : file_(std::move(file)), table_(table), d_(d) {}

  bool Run(QuizDraft& draft);

 private:
  void Error(int line, const std::string& field, const std::string& message) { d_.Error(file_, line, field, message); }
  bool ReadHeader();
  bool Has(const char* column) const { return index_.count(column) != 0; }
  std::string Cell(const TableRow& row, const char* column) const;
  bool AnyCell(const char* column) const;
  int ClipKind();
  void AddQuestion(const TableRow& row, QuizDraft& draft);

  std::string file_;
  const Table& table_;
  Diagnostics& d_;
  std::map<std::string, std::size_t> index_;  // column name -> its place
  // The line the header row starts on, used for every finding about a column rather than a row.
  int headerLine_ = 1;
};

bool Importer::ReadHeader() {
  // Run has already ruled out an empty table.
  const TableRow& header = table_.rows.front();
  headerLine_ = header.line;
  bool ok = true;
  for (std::size_t i = 0; i < header.cells.size(); ++i) {
    std::string name = header.cells[i];
    // Only spaces are trimmed, then the name is lowercased: " Answer " becomes "answer".
    const std::size_t first = name.find_first_not_of(' ');
    name = first == std::string::npos ? "" : name.substr(first, name.find_last_not_of(' ') - first + 1);
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const std::string column = Say("column {1}", {std::to_string(i + 1)});
    if (name.empty()) {
      // An unnamed column is an error only when some row fills it, so trailing empty columns are
      // ignored.
      const bool used = std::any_of(table_.rows.begin() + 1, table_.rows.end(),
                                    [&](const TableRow& r) { return i < r.cells.size() && !r.cells[i].empty(); });
      if (used) Error(headerLine_, column, Say("has no name in the header row, and rows fill it"));
      ok = ok && !used;
    } else if (std::find(COLUMNS.begin(), COLUMNS.end(), name) == COLUMNS.end()) {
      Error(headerLine_, column, Say("\"{1}\" is not a column of a quiz; the columns are {2}", {name, ColumnList()}));
      ok = false;
    } else if (!index_.emplace(name, i).second) {
      Error(headerLine_, column, Say("\"{1}\" is named twice", {name}));
      ok = false;
    }
  }
  // Checked even after other header errors, so all header problems are reported together.
  if (!Has("answer")) {
    Error(headerLine_, "", Say("the header row names no \"answer\" column; the columns are {1}", {ColumnList()}));
    ok = false;
  }
  return ok;
}

std::string Importer::Cell(const TableRow& row, const char* column) const {
  const auto found = index_.find(column);
  // A missing column or a row shorter than the header gives an empty cell, not an error.
  if (found == index_.end() || found->second >= row.cells.size()) return "";
  return row.cells[found->second];
}

bool Importer::AnyCell(const char* column) const {
  // Skips the header row; only data rows are searched.
  return std::any_of(table_.rows.begin() + 1, table_.rows.end(),
                     [&](const TableRow& r) { return !Cell(r, column).empty(); });
}

// Sound or video, from the clips' extensions, which must all say the same.
int Importer::ClipKind() {
  int kind = -1;
  int kindLine = 0;
  // Every data row must hold a sound or video clip. The first valid row fixes the kind, and a row
  // of the other kind is reported against that row's line.
  for (auto row = table_.rows.begin() + 1; row != table_.rows.end(); ++row) {
    const std::string clip = Cell(*row, "clip");
    const int rowKind = MediaKindOf(fs::path(clip));
    if (rowKind != KIND_SOUND && rowKind != KIND_VIDEO) {
      Error(row->line, "clip", Say("\"{1}\" is not a clip the kind of quiz can be told from: sound {2}, video {3}",
                                   {clip, MediaExtensions(KIND_SOUND), MediaExtensions(KIND_VIDEO)}));
    } else if (kind < 0) {
      kind = rowKind, kindLine = row->line;
    } else if (rowKind != kind) {
      Error(row->line, "clip",
            Say("\"{1}\" is a {2} clip, and the clip on line {3} a {4} one; a quiz is of one kind",
                {clip, Say(KindName(rowKind)), std::to_string(kindLine), Say(KindName(kind))}));
    }
  }
  // With no valid clip the errors are already recorded; sound is returned so the import can go on.
  return kind < 0 ? KIND_SOUND : kind;
}

void Importer::AddQuestion(const TableRow& row, QuizDraft& draft) {
  QuizDescription& quiz = draft.quiz;
  QuestionDescription q;
  q.line = row.line;
  // A row longer than the header is an error but is still added; shorter rows just read as empty
  // cells.
  if (row.cells.size() > table_.rows.front().cells.size()) {
    Error(row.line, "", Say("the row has {1} cells and the header row names {2} columns",
                            {std::to_string(row.cells.size()), std::to_string(table_.rows.front().cells.size())}));
  }
  // Takes a column only if the header names it, turns line breaks into spaces with a warning, and
  // records the row's line for that field.
  auto take = [&](const char* column, std::string& field) {
    if (!Has(column)) return;
    field = Cell(row, column);
    if (Unbroken(field)) {
      d_.Warning(file_, row.line, column, Say("its line breaks became spaces: a text in a quiz is one line"));
    }
    q.lines[column] = row.line;
  };
  take("prompt", q.prompt);
  take("answer", q.answer);
  // Only when Run chose two answers per question; hasAnswer2 is then set even if this row's cell
  // is empty.
  if (quiz.answersPerQuestion == 2) {
    take("answer2", q.answer2);
    q.hasAnswer2 = true;
  }
  take("reveal_text", q.revealText);
  if (quiz.kind == KIND_PICTURES) {
    take("picture", q.picture);
    // Taken only if some row fills the column; a row whose own cell is empty drops its line entry.
    if (AnyCell("reveal_picture")) {
      take("reveal_picture", q.revealPicture);
      if (q.revealPicture.empty()) q.lines.erase("reveal_picture");
    }
  }
  if (quiz.kind == KIND_SOUND || quiz.kind == KIND_VIDEO) take("clip", q.clip);
  // The code column is optional, but every question still gets a code and a code line, so both
  // lists stay aligned with the questions.
  std::string code;
  take("code", code);
  quiz.codes.push_back(code);
  quiz.codeLines.push_back(row.line);
  quiz.questions.push_back(std::move(q));
}

bool Importer::Run(QuizDraft& draft) {
  if (table_.rows.empty()) {
    Error(0, "", Say("the table is empty; its first row names the columns ({1})", {ColumnList()}));
    return false;
  }
  if (!ReadHeader()) return false;
  if (table_.rows.size() == 1) {
    Error(headerLine_, "", Say("the table has no row under its header row"));
    return false;
  }
  QuizDescription& quiz = draft.quiz;
  // The codes are reported against the header row; the title has no line, being made from the file
  // name.
  quiz.lines["codes"] = headerLine_;
  quiz.lines["title"] = 0;
  const bool pictures = Has("picture");
  const bool clips = Has("clip");
  // Both columns at once is the only kind conflict that stops the import here.
  if (pictures && clips) {
    Error(headerLine_, "", Say("the header row names both a picture and a clip column; a quiz has pictures or clips"));
    return false;
  }
  // Reported, but the import goes on so that the rows' problems are found too.
  if (Has("reveal_picture") && !pictures) {
    Error(headerLine_, "reveal_picture", Say("reveal pictures belong to picture quizzes: add a picture column"));
  }
  // For example, a header of prompt, answer and clip with .mp3 clips makes a sound quiz.
  quiz.kind = pictures ? KIND_PICTURES : clips ? ClipKind() : KIND_TEXT;
  if (Has("answer2")) {
    if (quiz.kind == KIND_TEXT) {
      Error(headerLine_, "answer2",
            Say("a text quiz has one answer per question; two answers need a picture or clip column"));
    } else {
      quiz.answersPerQuestion = 2;
    }
  }
  // A text quiz with reveal texts keeps them only as comments; otherwise the reveal mode follows
  // which of reveal texts and reveal pictures any row fills.
  const bool revealTexts = AnyCell("reveal_text");
  const bool revealPictures = pictures && AnyCell("reveal_picture");
  if (revealTexts && quiz.kind == KIND_TEXT) {
    d_.Warning(file_, headerLine_, "reveal_text",
               Say("a text quiz never shows reveal texts; they are kept in the description as comments"));
    draft.keepRevealTextsAsComments = true;
  } else if (revealTexts) {
    quiz.reveal = revealPictures ? Reveal::TextAndPicture : Reveal::Text;
  } else if (revealPictures) {
    quiz.reveal = Reveal::Picture;
  }
  // One question per row after the header, in table order.
  for (auto row = table_.rows.begin() + 1; row != table_.rows.end(); ++row) AddQuestion(*row, draft);
  return true;
}

int ImportUsage(std::ostream& err, const std::string& problem) { return UsageProblem(err, problem, IMPORT_HELP); }

}  // namespace

int ImportTable(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  std::string input, output;
  Encoding encoding = Encoding::Utf8;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // -o, --output and --encoding each take the next argument; one table argument is allowed.
    if (a == "-o" || a == "--output" || a == "--encoding") {
      if (i + 1 >= args.size()) return ImportUsage(err, Say("{1} needs a value", {a}));
      const std::string& value = args[++i];
      if (a != "--encoding") {
        output = value;
      } else if (!EncodingFromName(value, &encoding)) {
        return ImportUsage(err, Say("unknown encoding \"{1}\"; use utf-8 or windows-1252", {value}));
      }
    } else if (!a.empty() && a[0] == '-') {
      return ImportUsage(err, Say("unknown option {1}", {a}));
    } else if (input.empty()) {
      input = a;
    } else {
      return ImportUsage(err, Say("one table at a time"));
    }
  }
  if (input.empty()) return ImportUsage(err, Say("import needs a table saved as CSV or TSV"));
  const fs::path tablePath = input;
  // "capitales.csv" gives "capitales.toml"; a table already named .toml would map onto itself,
  // hence the check below, which compares the paths as written.
  const fs::path draftPath = output.empty() ? fs::path(tablePath).replace_extension(".toml") : fs::path(output);
  if (draftPath == tablePath) return ImportUsage(err, Say("say where to write with -o"));

  std::string problem;
  const std::optional<InputFile> file = InputFile::Open(tablePath, MAX_DESCRIPTION_SIZE, "a table may take", &problem);
  std::vector<std::uint8_t> bytes;
  if (!file || !file->ReadAll(bytes, &problem)) {
    err << "ploxa-pack: " << problem << '\n';
    return EXIT_QUIZ_ERROR;
  }
  Diagnostics diagnostics;
  std::string text;
  int line = 0;
  Table table;
  // Decoding and parsing failures are recorded with their line instead of returned, so they print
  // in the same sorted list.
  if (!TableText(std::string(bytes.begin(), bytes.end()), encoding, &text, &line, &problem)) {
    diagnostics.Error(input, line, "", problem);
  } else {
    // The header line alone, up to the first line break, is what the separator is guessed from.
    const std::string header = text.substr(0, text.find_first_of("\r\n"));
    if (!ReadTable(text, SniffSeparator(header, COLUMNS, tablePath.filename().string()), table, &line, &problem)) {
      diagnostics.Error(input, line, "", problem);
    }
  }

  QuizDraft draft;
  // A bare file name has no parent path, so its pictures and clips are looked for in the current
  // folder.
  const fs::path tableFolder = tablePath.has_parent_path() ? tablePath.parent_path() : fs::path(".");
  draft.sourceFolder = tableFolder;
  draft.quiz.title = TextFromName(tablePath.stem().string());
  draft.origin = Say("Made by ploxa-pack import from {1}.", {tablePath.filename().string()});
  // Importer runs only if the table was read without errors, and PackQuiz only if the import also
  // raised none, so its findings are not added on top of broken rows.
  if (!diagnostics.HasErrors() && Importer(input, table, diagnostics).Run(draft) && !diagnostics.HasErrors()) {
    // Checked as build will check it; reveal texts kept only as comments are not the quiz's.
    QuizDescription checked = draft.quiz;
    if (draft.keepRevealTextsAsComments) {
      for (QuestionDescription& q : checked.questions) q.revealText.clear();
    }
    PackedQuiz packed;
    PackQuiz(checked, input, tableFolder, packed, diagnostics);
  }
  // Everything found is printed before saving, warnings included.
  diagnostics.Print(err);
  return SaveCheckedDraft(draft, draftPath, diagnostics, out, err) ? 0 : EXIT_QUIZ_ERROR;
}
