// ploxa-pack new, import and play: descriptions drafted from a folder of
// pictures or clips and from spreadsheet tables, built as they stand with the
// stand-in player; every table problem named with the line its row starts on;
// a played quiz's temporary folder gone once the player ends.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QBuffer>
#include <QImage>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "quiz/quiz_state.h"
#include "tests/tools/pack_runner.h"
#include "tools/pack/csv_table.h"
#include "tools/pack/diagnostics.h"
#include "tools/pack/messages.h"
#include "tools/pack/pack_commands.h"
#include "tools/pack/quiz_description.h"
#include "tools/pack/quiz_draft.h"

namespace {

namespace fs = std::filesystem;

using Result = PackRun;

// Reads the whole file as bytes; a file that cannot be opened gives an empty string.
std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Writes the bytes exactly as given, replacing any earlier contents.
void WriteText(const fs::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

// A 32 by 24 picture of one colour, encoded by Qt in the named format and returned as the file's
// bytes.
std::string Picture(const char* format, QRgb colour) {
  QImage image(32, 24, QImage::Format_RGB32);
  image.fill(colour);
  QByteArray data;
  QBuffer buffer(&data);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, format);
  return std::string(data.begin(), data.end());
}

// Just enough of a RIFF file for its form tag (WAVE or AVI here) to be seen, followed by 32 filler
// bytes. The size field is fixed, not computed from the length.
std::string Riff(const char* form) {
  std::string b = std::string("RIFF") + std::string("\x24\0\0\0", 4) + form;
  for (int i = 0; i < 32; ++i) b += static_cast<char>(i * 3);
  return b;
}

// The description as the packer reads it back.
QuizDescription Described(const fs::path& path, std::string* problems) {
  // Problems are printed into a string, so a test can require it to be empty and show its text
  // otherwise.
  Diagnostics d;
  QuizDescription quiz = ReadDescription(ReadText(path), path.string(), d);
  std::ostringstream printed;
  d.Print(printed);
  *problems = printed.str();
  return quiz;
}

class DraftTest : public ::testing::Test {
 protected:
  // The folder is removed and remade, so each test starts from an empty one.
  void SetUp() override {
    dir_ = TestFolder("ploxa-draft-");
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    player_ = std::getenv("PLOXA_STAND_IN_PLAYER") != nullptr ? std::getenv("PLOXA_STAND_IN_PLAYER") : "";
    ASSERT_FALSE(player_.empty()) << "PLOXA_STAND_IN_PLAYER is not set";
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Builds `description` with the stand-in player and gives what show prints of it.
  std::string BuiltAndShown(const fs::path& description) {
    // The program is always written to dir_/built, so a second call rebuilds over the first. On a
    // failed build, the description's text is added to the message.
    const fs::path program = dir_ / "built";
    const Result built = Pack({"build", description.string(), "-o", program.string(), "--player", player_});
    EXPECT_EQ(built.status, 0) << built.err << ReadText(description);
    const Result shown = Pack({"show", program.string()});
    EXPECT_EQ(shown.status, 0) << shown.err;
    return shown.out;
  }

  fs::path dir_;
  std::string player_;
};

// --- names -------------------------------------------------------------------

TEST(TextFromName, WordsSeparatedAndCapitalised) {
  // Runs of dashes, underscores, dots and spaces become one space, and the edges are trimmed. Each
  // word's first letter is capitalised, accented ones too, while capitals already there stay, as
  // in NASA. A name made only of separators gives an empty text.
  const struct {
    const char* name;
    const char* text;
  } cases[] = {
      {"tour-eiffel", "Tour Eiffel"},
      {"\u00E9lan_vital", "\u00C9lan Vital"},
      {"\u0153uvre-d-art", "\u0152uvre D Art"},
      {"  mont--saint__michel..vu ", "Mont Saint Michel Vu"},
      {"NASA_photo", "NASA Photo"},
      {"10-big ben", "10 Big Ben"},
      {"---", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(TextFromName(c.name), c.text) << c.name;
}

// A leading number is dropped only when a separator follows it and words remain: 02-rome gives
// Rome. But 1984 has nothing after it, 3d-film's number is joined to letters, and 7- keeps its 7.
TEST(AnswerFromFileName, AnOrderingNumberIsLeftOut) {
  const struct {
    const char* stem;
    const char* answer;
  } cases[] = {
      {"02-rome", "Rome"}, {"10 big_ben", "Big Ben"}, {"1984", "1984"}, {"3d-film", "3d Film"}, {"7-", "7"},
  };
  for (const auto& c : cases) EXPECT_EQ(AnswerFromFileName(c.stem), c.answer) << c.stem;
}

// Each pair is checked both ways, so the order must be strict. Digits compare by value, so photo2
// comes before photo10; when values tie, as with 01 and 1, bytes decide. A letter beyond a to z,
// such as the é of été, compares by its bytes and comes after Z.
TEST(NameOrder, LettersRegardlessOfCaseAndNumbersByValue) {
  const struct {
    const char* before;
    const char* after;
  } cases[] = {
      {"photo2.jpg", "photo10.jpg"},  {"a.jpg", "B.jpg"},         {"B.jpg", "c.jpg"},
      {"photo02.jpg", "photo3.jpg"},  {"photo01.jpg", "photo1.jpg"},  // same value: by bytes
      {"Zoo.jpg", "\u00E9t\u00E9.jpg"},                                // beyond a to z: by bytes
  };
  for (const auto& c : cases) {
    EXPECT_TRUE(NameOrderLess(c.before, c.after)) << c.before << " before " << c.after;
    EXPECT_FALSE(NameOrderLess(c.after, c.before)) << c.after << " after " << c.before;
  }
}

// --- new ---------------------------------------------------------------------

struct FolderCase {
  const char* name;
  std::vector<std::pair<std::string, std::string>> files;  // name, contents
  // The KIND_ constant the drafted description must name.
  int kind;
  std::vector<std::string> answers;  // in the order drafted
};

// In the Pictures case, the text file and the dot-led hidden file get no question, and the
// upper-case .PNG extension still counts. The expected answers give the order: the 01-prefixed
// file first, photo2 before photo10, and élan_vital last. Sound uses a RIFF WAVE file and an ID3
// header; video uses two RIFF AVI files.
std::vector<FolderCase> FolderCases() {
  const std::string png = Picture("PNG", qRgb(10, 200, 30));
  const std::string jpeg = Picture("JPEG", qRgb(200, 60, 30));
  const std::string bmp = Picture("BMP", qRgb(0, 0, 200));
  return {
      {"Pictures",
       {{"tour-eiffel.jpg", jpeg},
        {"\u00E9lan_vital.PNG", png},
        {"photo10.bmp", bmp},
        {"photo2.jpg", jpeg},
        {"01-z\u00E8bre.jpg", jpeg},
        {"dit \"non\" \\ oui.png", png},
        {"notes.txt", "not a picture"},
        {".cache.jpg", "hidden"}},
       KIND_PICTURES,
       {"Z\u00E8bre", "Dit \"non\" \\ Oui", "Photo2", "Photo10", "Tour Eiffel", "\u00C9lan Vital"}},
      {"SoundClips", {{"chat.wav", Riff("WAVE")}, {"le_chien.mp3", std::string("ID3\3\0\0\0\0\0\0", 10)}},
       KIND_SOUND, {"Chat", "Le Chien"}},
      {"VideoClips", {{"mire.avi", Riff("AVI ")}, {"b-film.avi", Riff("AVI ")}}, KIND_VIDEO, {"B Film", "Mire"}},
  };
}

class NewFromFolder : public DraftTest, public ::testing::WithParamInterface<FolderCase> {};

TEST_P(NewFromFolder, DraftsOneQuestionPerFileInNameOrderAndBuildsAsItStands) {
  const FolderCase& c = GetParam();
  // The folder is named capitales, which must become the title Capitales.
  const fs::path folder = dir_ / "capitales";
  fs::create_directories(folder);
  for (const auto& [name, contents] : c.files) WriteText(folder / name, contents);

  // Without -o, new writes quiz.toml inside the folder itself.
  const Result drafted = Pack({"new", folder.string()});
  ASSERT_EQ(drafted.status, 0) << drafted.err;
  const fs::path description = folder / "quiz.toml";
  std::string problems;
  const QuizDescription quiz = Described(description, &problems);
  ASSERT_EQ(problems, "") << ReadText(description);
  EXPECT_EQ(quiz.kind, c.kind);
  EXPECT_EQ(quiz.title, "Capitales");
  ASSERT_EQ(quiz.questions.size(), c.answers.size());
  // A drafted quiz has one code per question, each of them empty.
  EXPECT_EQ(quiz.codes, std::vector<std::string>(c.answers.size(), ""));
  for (std::size_t i = 0; i < c.answers.size(); ++i) EXPECT_EQ(quiz.questions[i].answer, c.answers[i]) << i;

  // The description must build unchanged, and show must print each answer in its quoted form.
  const std::string shown = BuiltAndShown(description);
  for (const std::string& answer : c.answers) EXPECT_NE(shown.find("answer = " + QuotedText(answer)), std::string::npos) << shown;
}

INSTANTIATE_TEST_SUITE_P(Folders, NewFromFolder, ::testing::ValuesIn(FolderCases()),
                         [](const auto& row) { return std::string(row.param.name); });

// With -o in a sibling folder, the picture's path is written relative to the description, giving
// ../photos/lune.png.
TEST_F(DraftTest, NewWritesPathsRelativeToTheDescription) {
  const fs::path folder = dir_ / "photos";
  fs::create_directories(folder);
  WriteText(folder / "lune.png", Picture("PNG", qRgb(90, 90, 90)));
  fs::create_directories(dir_ / "quizzes");
  const fs::path description = dir_ / "quizzes" / "lune.toml";
  const Result drafted = Pack({"new", folder.string(), "-o", description.string()});
  ASSERT_EQ(drafted.status, 0) << drafted.err;
  std::string problems;
  const QuizDescription quiz = Described(description, &problems);
  ASSERT_EQ(quiz.questions.size(), 1u) << problems;
  EXPECT_EQ(quiz.questions[0].picture, "../photos/lune.png");
  EXPECT_NE(BuiltAndShown(description).find("Lune"), std::string::npos);
}

struct NewErrorCase {
  const char* name;
  std::vector<std::pair<std::string, std::string>> files;
  std::vector<std::string> said;  // each in the message
};

// In AnswerOutsideTheCodePage, the file name starts with a lower-case ō (U+014D) but the message
// names U+014C, its capital. So the answer is capitalised before its characters are checked.
std::vector<NewErrorCase> NewErrorCases() {
  const std::string png = Picture("PNG", qRgb(1, 2, 3));
  return {
      {"MixedKinds",
       {{"a.png", png}, {"b.png", png}, {"cri.wav", Riff("WAVE")}},
       {"mixes kinds of files", "pictures: a.png, b.png", "sound clips: cri.wav"}},
      {"NoMedia", {{"notes.txt", "x"}}, {"holds no picture", "jpg, jpeg, png, gif, bmp, ico", "wav, mp3"}},
      {"BrokenPicture", {{"a.png", png}, {"casse.jpg", "not a jpeg at all"}}, {"casse.jpg: error: picture:"}},
      {"AnswerOutsideTheCodePage", {{"\u014Dsaka.png", png}}, {"\u014Dsaka.png: error: answer:", "U+014C"}},
  };
}

class NewRefuses : public DraftTest, public ::testing::WithParamInterface<NewErrorCase> {};

// Each expected phrase must appear in the error output, the status must be EXIT_QUIZ_ERROR, and no
// quiz.toml may be left in the folder.
TEST_P(NewRefuses, WithTheFilesNamedAndNothingWritten) {
  const NewErrorCase& c = GetParam();
  const fs::path folder = dir_ / "dossier";
  fs::create_directories(folder);
  for (const auto& [name, contents] : c.files) WriteText(folder / name, contents);
  const Result r = Pack({"new", folder.string()});
  EXPECT_EQ(r.status, EXIT_QUIZ_ERROR);
  for (const std::string& said : c.said) EXPECT_NE(r.err.find(said), std::string::npos) << said << "\n" << r.err;
  EXPECT_FALSE(fs::exists(folder / "quiz.toml"));
}

INSTANTIATE_TEST_SUITE_P(Folders, NewRefuses, ::testing::ValuesIn(NewErrorCases()),
                         [](const auto& row) { return std::string(row.param.name); });

// A description already in the folder stops new with an error, and the file keeps its bytes
// untouched.
TEST_F(DraftTest, NewKeepsAnExistingDescription) {
  WriteText(dir_ / "a.png", Picture("PNG", qRgb(1, 2, 3)));
  WriteText(dir_ / "quiz.toml", "# edited by hand\n");
  const Result r = Pack({"new", dir_.string()});
  EXPECT_EQ(r.status, EXIT_QUIZ_ERROR);
  EXPECT_NE(r.err.find("is already there and is kept"), std::string::npos) << r.err;
  EXPECT_EQ(ReadText(dir_ / "quiz.toml"), "# edited by hand\n");
}

// --- import ------------------------------------------------------------------

struct ImportCase {
  const char* name;
  const char* file;
  std::string table;
  std::vector<std::string> options;
  int kind;
  std::vector<std::vector<std::string>> questions;  // prompt, answer, answer2, reveal text, picture or clip
  std::vector<std::string> codes;
  Reveal reveal;
};

// Quoted cells keep their commas, doubled quotes become one, and a CRLF inside a quoted cell
// becomes a space. The byte-order mark is skipped, and columns may come in any order. With
// --encoding windows-1252, the bytes come out as the UTF-8 letters listed, and a semicolon inside
// quotes stays text. The empty line and the line holding one bare comma give no question.
std::vector<ImportCase> ImportCases() {
  return {
      {"QuotesCommasAndLineBreaks", "capitales.csv",
       "prompt,answer,code\r\n"
       "\"Capitale de la France, dit-on ?\",Paris,P\r\n"
       "\"Il a dit \"\"Bruxelles\"\"\",Bruxelles,PB\r\n"
       "\"Sur\r\ndeux lignes\",\"Vienne\",PBV\r\n",
       {},
       KIND_TEXT,
       {{"Capitale de la France, dit-on ?", "Paris", "", "", ""},
        {"Il a dit \"Bruxelles\"", "Bruxelles", "", "", ""},
        {"Sur deux lignes", "Vienne", "", "", ""}},
       {"P", "PB", "PBV"},
       Reveal::Nothing},
      {"TabsColumnsInAnyOrderAndAByteOrderMark", "tableaux.tsv",
       "\xEF\xBB\xBF" "answer2\tpicture\tanswer\treveal_text\n"
       "Impression\tmedia/a.png\tMonet\t\"1872, Le Havre\"\n"
       "La Laiti\xC3\xA8re\tmedia/b.jpg\tVermeer\t\n",
       {},
       KIND_PICTURES,
       {{"", "Monet", "Impression", "1872, Le Havre", "media/a.png"},
        {"", "Vermeer", "La Laiti\u00E8re", "", "media/b.jpg"}},
       {"", ""},
       Reveal::Text},
      {"Windows1252AndSemicolons", "cris.csv",
       "Answer;Clip\n\"Ch\xE8vre; b\xEA\x65\";media/c.wav\n\x8Cuf;media/d.mp3\n",
       {"--encoding", "windows-1252"},
       KIND_SOUND,
       {{"", "Ch\u00E8vre; b\u00EAe", "", "", "media/c.wav"}, {"", "\u0152uf", "", "", "media/d.mp3"}},
       {"", ""},
       Reveal::Nothing},
      {"VideoClipsAndBlankRows", "films.csv", "answer,clip\n\nMire,media/e.avi\n,\n", {}, KIND_VIDEO,
       {{"", "Mire", "", "", "media/e.avi"}}, {""}, Reveal::Nothing},
  };
}

// A table's folder with the pictures and clips its rows name.
class TableFolder : public DraftTest {
 protected:
  // Writes the media files the import tables name, so their picture and clip paths resolve. Each
  // file holds the same bytes the folder cases use for its kind.
  void SetUp() override {
    DraftTest::SetUp();
    fs::create_directories(dir_ / "table" / "media");
    WriteText(dir_ / "table" / "media" / "a.png", Picture("PNG", qRgb(5, 5, 5)));
    WriteText(dir_ / "table" / "media" / "b.jpg", Picture("JPEG", qRgb(50, 5, 5)));
    WriteText(dir_ / "table" / "media" / "c.wav", Riff("WAVE"));
    WriteText(dir_ / "table" / "media" / "d.mp3", std::string("ID3\3\0\0\0\0\0\0", 10));
    WriteText(dir_ / "table" / "media" / "e.avi", Riff("AVI "));
  }
};

class Import : public TableFolder, public ::testing::WithParamInterface<ImportCase> {};

TEST_P(Import, ReadsEveryRowAndBuildsAsItStands) {
  const ImportCase& c = GetParam();
  const fs::path table = dir_ / "table" / c.file;
  WriteText(table, c.table);
  // Extra options, such as --encoding, follow the table path.
  std::vector<std::string> args = {"import", table.string()};
  args.insert(args.end(), c.options.begin(), c.options.end());
  const Result r = Pack(args);
  ASSERT_EQ(r.status, 0) << r.err;
  // import writes the description next to the table, under the table's name with .toml.
  const fs::path description = fs::path(table).replace_extension(".toml");
  std::string problems;
  const QuizDescription quiz = Described(description, &problems);
  ASSERT_EQ(problems, "") << ReadText(description);
  EXPECT_EQ(quiz.kind, c.kind);
  EXPECT_EQ(quiz.reveal, c.reveal);
  EXPECT_EQ(quiz.codes, c.codes);
  ASSERT_EQ(quiz.questions.size(), c.questions.size()) << ReadText(description);
  for (std::size_t i = 0; i < c.questions.size(); ++i) {
    const QuestionDescription& q = quiz.questions[i];
    const std::vector<std::string>& want = c.questions[i];
    EXPECT_EQ(q.prompt, want[0]) << i;
    EXPECT_EQ(q.answer, want[1]) << i;
    EXPECT_EQ(q.answer2, want[2]) << i;
    EXPECT_EQ(q.revealText, want[3]) << i;
    // The media column is compared with picture in a picture quiz and with clip otherwise; a text
    // quiz must have an empty clip.
    EXPECT_EQ(c.kind == KIND_PICTURES ? q.picture : q.clip, c.kind == KIND_TEXT ? "" : want[4]) << i;
  }
  // Every answer must appear quoted in what show prints of the built program.
  const std::string shown = BuiltAndShown(description);
  for (const std::vector<std::string>& q : c.questions) {
    EXPECT_NE(shown.find("answer = " + QuotedText(q[1])), std::string::npos) << shown;
  }
}

INSTANTIATE_TEST_SUITE_P(Tables, Import, ::testing::ValuesIn(ImportCases()),
                         [](const auto& row) { return std::string(row.param.name); });

TEST_F(DraftTest, ImportWarnsOfALineBreakInACellOnItsRowsLine) {
  WriteText(dir_ / "t.csv", "prompt,answer\nun,deux\n\"Sur\ndeux lignes\",trois\n");
  const Result r = Pack({"import", (dir_ / "t.csv").string()});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("t.csv:3: warning: prompt: its line breaks became spaces"), std::string::npos) << r.err;
}

TEST_F(DraftTest, ImportKeepsTheRevealTextsOfATextQuizAsComments) {
  WriteText(dir_ / "t.csv", "prompt,answer,reveal_text\nFrance,Paris,Sur la Seine\n");
  const Result r = Pack({"import", (dir_ / "t.csv").string()});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("t.csv:1: warning: reveal_text: a text quiz never shows reveal texts"), std::string::npos)
      << r.err;
  const std::string description = ReadText(dir_ / "t.toml");
  EXPECT_NE(description.find("# reveal_text = \"Sur la Seine\""), std::string::npos) << description;
  std::string problems;
  EXPECT_EQ(Described(dir_ / "t.toml", &problems).questions.at(0).revealText, "");
}

struct ImportErrorCase {
  const char* name;
  std::string table;
  std::vector<std::string> options;
  std::string said;  // "t.csv:LINE: error: ..." as printed
};

std::vector<ImportErrorCase> ImportErrorCases() {
  return {
      {"NoAnswerColumn", "prompt,answer2\nun,deux\n", {}, "t.csv:1: error: the header row names no \"answer\" column"},
      {"UnknownColumn", "prompt,answer,r\xC3\xA9ponse\nun,deux,trois\n", {},
       "t.csv:1: error: column 3: \"r\xC3\xA9ponse\" is not a column of a quiz"},
      {"ColumnNamedTwice", "answer,Answer\nun,deux\n", {}, "t.csv:1: error: column 2: \"answer\" is named twice"},
      {"NotUtf8", "prompt,answer\nun,deux\nFran\xE7" "ais,trois\n", {},
       "t.csv:3: error: is not UTF-8 (byte 0xE7); save the table as UTF-8, or say its encoding with --encoding "
       "windows-1252"},
      {"ByteOrderMarkWithWindows1252", "\xEF\xBB\xBF" "answer\nun\n", {"--encoding", "windows-1252"},
       "t.csv:1: error: starts with a UTF-8 byte-order mark, so it is UTF-8"},
      {"QuoteInsideAnUnquotedCell", "prompt,answer\nun,deux\n\"a\nb\",il a dit \"oui\"\n", {},
       "t.csv:3: error: a quote stands on line 4 inside a cell"},
      {"QuoteNeverClosed", "prompt,answer\nun,deux\n\"trois,quatre\ncinq,six\n", {},
       "t.csv:3: error: a quote opens a cell on this row and is never closed"},
      {"MoreCellsThanColumns", "prompt,answer\nun,deux\ntrois,quatre,cinq\n", {},
       "t.csv:3: error: the row has 3 cells and the header row names 2 columns"},
      {"ClipsOfTwoKinds", "answer,clip\na,media/c.wav\nb,media/e.avi\n", {},
       "t.csv:3: error: clip: \"media/e.avi\" is a video clip, and the clip on line 2 a sound one"},
      {"MissingPicture", "answer,picture\na,media/a.png\nb,media/absent.png\n", {}, "t.csv:3: error: question 2, picture:"},
      {"TwoAnswersInATextQuiz", "answer,answer2\na,b\n", {}, "t.csv:1: error: answer2: a text quiz has one answer"},
      {"OnlyAHeader", "prompt,answer\n", {}, "t.csv:1: error: the table has no row under its header row"},
  };
}

class ImportRefuses : public TableFolder, public ::testing::WithParamInterface<ImportErrorCase> {};

TEST_P(ImportRefuses, WithTheLineItsRowStartsOnAndNothingWritten) {
  const ImportErrorCase& c = GetParam();
  const fs::path table = dir_ / "table" / "t.csv";
  WriteText(table, c.table);
  std::vector<std::string> args = {"import", table.string()};
  args.insert(args.end(), c.options.begin(), c.options.end());
  const Result r = Pack(args);
  EXPECT_EQ(r.status, EXIT_QUIZ_ERROR);
  // The message must start with the table's folder path followed by the expected text. The report
  // must also include "; nothing written", and no t.toml may appear.
  EXPECT_NE(r.err.find(table.parent_path().string() + "/" + c.said), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("; nothing written"), std::string::npos) << r.err;
  EXPECT_FALSE(fs::exists(dir_ / "table" / "t.toml"));
}

INSTANTIATE_TEST_SUITE_P(Tables, ImportRefuses, ::testing::ValuesIn(ImportErrorCases()),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(ReadTable, RowsKeepTheLineTheyStartOn) {
  Table table;
  int line = 0;
  std::string problem;
  ASSERT_TRUE(ReadTable("a,b\r\n\r\n\"x\ny\",z\r\n  \r\nlast,one", ',', table, &line, &problem)) << problem;
  ASSERT_EQ(table.rows.size(), 3u);
  EXPECT_EQ(table.rows[0].line, 1);
  EXPECT_EQ(table.rows[1].line, 3);
  EXPECT_EQ(table.rows[1].cells, (std::vector<std::string>{"x\ny", "z"}));
  EXPECT_EQ(table.rows[2].line, 6);
}

// The separator chosen is the one that splits the header into known column names; a quoted
// "prompt" still counts. A header of one name splits the same way under any separator, so the
// extension decides: tab for .tsv, comma for .csv.
TEST(SniffSeparator, TheOneThatFindsTheColumns) {
  const std::vector<std::string> known = {"prompt", "answer", "clip"};
  EXPECT_EQ(SniffSeparator("prompt;answer", known, "t.csv"), ';');
  EXPECT_EQ(SniffSeparator("prompt\tanswer", known, "t.csv"), '\t');
  EXPECT_EQ(SniffSeparator("\"prompt\",answer", known, "t.tsv"), ',');
  EXPECT_EQ(SniffSeparator("answer", known, "t.tsv"), '\t');
  EXPECT_EQ(SniffSeparator("answer", known, "t.csv"), ',');
}

// --- languages -----------------------------------------------------------------

// The locale of the messages for the life of the record, put back after.
class FrenchMessages {
 public:
  // Each variable is saved first, with unset ones recorded as nullopt. Then LC_ALL is set, which
  // takes precedence over LC_MESSAGES and LANG.
  FrenchMessages() {
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
      const char* value = std::getenv(name);
      saved_.push_back({name, value != nullptr ? std::optional<std::string>(value) : std::nullopt});
    }
    setenv("LC_ALL", "fr_FR.UTF-8", 1);
  }
  // Puts each variable back as it was, and unsets those that were unset.
  ~FrenchMessages() {
    for (const auto& [name, value] : saved_) value ? setenv(name, value->c_str(), 1) : unsetenv(name);
  }
  // Copying is deleted, so the variables are put back only once.
  FrenchMessages(const FrenchMessages&) = delete;
  FrenchMessages& operator=(const FrenchMessages&) = delete;

 private:
  std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
};

// Every problem of the tables above and every help and usage of the three
// commands: all said in French, and the draft's comments too.
TEST_F(DraftTest, EveryMessageHasItsFrench) {
  // The record lives for the whole test, so every run below gets French messages.
  const FrenchMessages french;
  for (const NewErrorCase& c : NewErrorCases()) {
    const fs::path folder = dir_ / c.name;
    fs::create_directories(folder);
    for (const auto& [name, contents] : c.files) WriteText(folder / name, contents);
    // The results of these runs are not checked; what is checked is MissingTranslations at the
    // end.
    Pack({"new", folder.string()});
  }
  // The import tables name files under media/, so that folder is made, though it stays empty.
  fs::create_directories(dir_ / "media");
  for (const ImportErrorCase& c : ImportErrorCases()) {
    WriteText(dir_ / "t.csv", c.table);
    std::vector<std::string> args = {"import", (dir_ / "t.csv").string()};
    args.insert(args.end(), c.options.begin(), c.options.end());
    Pack(args);
  }
  WriteText(dir_ / "t.csv", "prompt,answer,reveal_text\n\"a\nb\",c,d\n");
  const Result imported = Pack({"import", (dir_ / "t.csv").string()});
  EXPECT_NE(imported.err.find("t.csv:2: avertissement: prompt: ses retours \u00E0 la ligne sont devenus des espaces"),
            std::string::npos)
      << imported.err;
  // The summary printed on standard output must be in French too.
  EXPECT_NE(imported.out.find(" : quiz texte, 1 question"), std::string::npos) << imported.out;
  EXPECT_NE(ReadText(dir_ / "t.toml").find("# Fait par ploxa-pack import d'apr\u00E8s t.csv."), std::string::npos);
  // Help, usage without arguments, and an unknown option, for each of the three commands.
  for (const char* command : {"new", "import", "play"}) {
    Pack({command, "--help"});
    Pack({command});
    Pack({command, "--nonsense"});
  }
  Pack({"--help"});
  // An unknown encoding and a folder that does not exist give two more messages.
  Pack({"import", "t.csv", "--encoding", "ebcdic"});
  Pack({"new", (dir_ / "absent").string()});
  EXPECT_EQ(MissingTranslations(), std::set<std::string>{});
}

// --- play --------------------------------------------------------------------

TEST_F(DraftTest, PlayLeavesNothingBehindAndGivesThePlayersStatus) {
  // TMPDIR points at an empty folder of the test, so anything play leaves behind can be seen.
  const fs::path temporary = dir_ / "tmp";
  fs::create_directories(temporary);
  const char* previous = std::getenv("TMPDIR");
  const std::string saved = previous != nullptr ? previous : "";
  setenv("TMPDIR", temporary.c_str(), 1);
  WriteText(dir_ / "quiz.toml", "kind = \"text\"\ntitle = \"Essai\"\ncodes = [\"A\"]\n"
                                "[[question]]\nprompt = \"Un ?\"\nanswer = \"Un\"\n");
  // Both plays run before the folder is checked: one that builds and plays, and one whose
  // description lacks a title.
  const Result played = Pack({"play", (dir_ / "quiz.toml").string(), "--player", player_});
  WriteText(dir_ / "broken.toml", "kind = \"text\"\n");
  const Result broken = Pack({"play", (dir_ / "broken.toml").string(), "--player", player_});
  const bool emptied = fs::is_empty(temporary);
  // TMPDIR is put back before any expectation is checked, leaving it as it was for later tests.
  previous != nullptr ? setenv("TMPDIR", saved.c_str(), 1) : unsetenv("TMPDIR");

  EXPECT_EQ(played.status, 0) << played.err;
  // play prints the temporary folder it made, under TMPDIR and starting with ploxa-play-.
  EXPECT_NE(played.out.find(temporary.string() + "/ploxa-play-"), std::string::npos) << played.out;
  EXPECT_EQ(broken.status, EXIT_QUIZ_ERROR);
  EXPECT_NE(broken.err.find("title: missing"), std::string::npos) << broken.err;
  EXPECT_TRUE(emptied);
}

}  // namespace
