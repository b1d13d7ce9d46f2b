/*
 * Implements the new command: it reads FOLDER and an optional -o, lists the folder's visible
 * regular files in name order, and requires every picture or clip among them to be of one kind.
 * DraftOf turns each media file into a question whose answer comes from the file's stem and whose
 * code is left empty. PackQuiz then checks that draft against the folder, PrintFindings reports
 * each finding by the file it concerns rather than by question number, and SaveCheckedDraft writes
 * the description. Files that are neither pictures nor clips are only named in a closing note.
 */
#include "tools/pack/draft_from_folder.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <map>

#include "quiz/quiz_state.h"
#include "tools/pack/messages.h"
#include "tools/pack/pack_commands.h"
#include "tools/pack/quiz_draft.h"
#include "tools/pack/quiz_pack.h"

namespace fs = std::filesystem;

const char* const NEW_HELP =
    "Usage: ploxa-pack new FOLDER [-o QUIZ.toml]\n"
    "Drafts a quiz description from the pictures (jpg, jpeg, png, gif, bmp, ico) or\n"
    "clips (sound: wav, mp3; video: avi, wmv, mpg, mpeg) of FOLDER: one question per\n"
    "file, in name order (letters regardless of case, numbers by value), its expected\n"
    "answer made from the file's name (\"tour-eiffel.jpg\" gives \"Tour Eiffel\"). The\n"
    "code lines are left empty for you to write. The draft is checked as build checks\n"
    "it, and builds as it stands.\n"
    "\n"
    "  -o QUIZ.toml    the description to write (default: FOLDER/quiz.toml)\n"
    "\n"
    "An existing file is never replaced: remove it, or name another with -o.\n";

namespace {

// How many names SomeNames writes out before summing up the rest: five names print as the first
// three followed by "and 2 others".
constexpr std::size_t NAMES_SHOWN = 3;

struct MediaFile {
  std::string name;  // UTF-8, in the folder
  // The MediaKindOf value of the file; ListFolder only stores files whose kind is 0 or more, so -1
  // never remains here.
  int kind = -1;
};

struct FolderContents {
  std::vector<MediaFile> media;
  std::vector<std::string> others;
};

// Returns false with *problem set when the path is not a folder or cannot be read; otherwise fills
// both lists, each sorted by NameOrderLess.
bool ListFolder(const fs::path& folder, FolderContents& contents, std::string* problem) {
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) {
    *problem = Say("\"{1}\" is not a folder", {folder.string()});
    return false;
  }
  fs::directory_iterator it(folder, ec);
  // Advancing with increment(ec) ends the loop on a read failure with ec set instead of throwing,
  // and the check after the loop reports it.
  for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
    const fs::directory_entry& entry = *it;
    const std::string name = entry.path().filename().string();
    if (name.empty() || name[0] == '.') continue;  // hidden, as a file browser shows the folder
    std::error_code statusError;
    // An entry whose status cannot be read counts as not a regular file and is skipped without a
    // message, like subfolders.
    if (!entry.is_regular_file(statusError)) continue;
    const int kind = MediaKindOf(entry.path());
    if (kind < 0) {
      contents.others.push_back(name);
    } else {
      contents.media.push_back({name, kind});
    }
  }
  if (ec) {
    *problem = Say("cannot read the folder \"{1}\": {2}", {folder.string(), ec.message()});
    return false;
  }
  // Questions follow this order, so the sort decides which file becomes question 1.
  std::sort(contents.media.begin(), contents.media.end(),
            [](const MediaFile& a, const MediaFile& b) { return NameOrderLess(a.name, b.name); });
  std::sort(contents.others.begin(), contents.others.end(), NameOrderLess);
  return true;
}

std::string SomeNames(const std::vector<std::string>& names) {
  std::string out;
  for (std::size_t i = 0; i < names.size() && i < NAMES_SHOWN; ++i) out += (i > 0 ? ", " : "") + names[i];
  if (names.size() > NAMES_SHOWN) out += " " + Count(names.size() - NAMES_SHOWN, "and {1} other", "and {1} others");
  return out;
}

// Any kind other than pictures or sound reads as video; only kinds from MediaKindOf reach here.
const char* KindFiles(int kind) {
  switch (kind) {
    case KIND_PICTURES:
      return "pictures";
    case KIND_SOUND:
      return "sound clips";
    default:
      return "video clips";
  }
}

// The one kind of the folder's files; a mix is an error naming some of each.
int OneKind(const fs::path& folder, const std::vector<MediaFile>& media, std::string* problem) {
  // The caller has already ruled out an empty list, so the map has at least one group; exactly one
  // group means every file shares a kind. The map's key order also fixes the order the kinds are
  // listed in the error.
  std::map<int, std::vector<std::string>> byKind;
  for (const MediaFile& m : media) byKind[m.kind].push_back(m.name);
  if (byKind.size() == 1) return byKind.begin()->first;
  std::string kinds;
  for (const auto& [kind, names] : byKind) {
    kinds += (kinds.empty() ? "" : "; ") + Say(KindFiles(kind)) + ": " + SomeNames(names);
  }
  *problem = Say("\"{1}\" mixes kinds of files ({2}); a quiz is of one kind: move the others out of the folder",
                 {folder.string(), kinds});
  return -1;
}

QuizDraft DraftOf(const fs::path& folder, const std::vector<MediaFile>& media, int kind) {
  QuizDraft draft;
  draft.sourceFolder = folder;
  draft.quiz.kind = kind;
  // Made absolute and normalized so "." or "photos/" still gives a folder name: "photos/"
  // normalizes with an empty file name, so its parent path supplies "photos" instead.
  const fs::path absolute = fs::absolute(folder).lexically_normal();
  const fs::path named = absolute.has_filename() ? absolute : absolute.parent_path();
  draft.quiz.title = TextFromName(named.filename().string());
  // A root folder has no name, which leaves the title empty.
  if (draft.quiz.title.empty()) draft.quiz.title = "Quiz";
  draft.origin = Say("Drafted by ploxa-pack new from {1}, in name order.",
                     {Count(media.size(), "the file of its folder", "the {1} files of its folder")});
  for (const MediaFile& m : media) {
    QuestionDescription q;
    const std::string stem = fs::path(m.name).stem().string();
    q.answer = AnswerFromFileName(stem);
    q.lines["answer"] = 0;
    (kind == KIND_PICTURES ? q.picture : q.clip) = m.name;
    q.lines[kind == KIND_PICTURES ? "picture" : "clip"] = 0;
    draft.quiz.questions.push_back(std::move(q));
  }
  // One empty code per question, so the codes line up with the questions by position.
  draft.quiz.codes.assign(media.size(), "");
  draft.quiz.lines["codes"] = 0;
  return draft;
}

// The packer's findings, each said of the file it is about: "question 3, answer"
// is the third file's answer.
void PrintFindings(const Diagnostics& diagnostics, const fs::path& folder, const std::vector<MediaFile>& media,
                   std::ostream& err) {
  // A field such as "question 3, answer" with five files becomes the path of the third file and
  // the field "answer". A number that does not parse or lies outside 1 to the file count leaves
  // the folder path and the whole field.
  for (const Diagnostic& d : diagnostics.All()) {
    std::string where = folder.string();
    std::string field = d.field;
    int number = 0;
    constexpr std::string_view QUESTION = "question ";
    // rfind at position 0 is a prefix test.
    if (field.rfind(QUESTION, 0) == 0) {
      const char* digits = field.data() + QUESTION.size();
      const auto [end, ec] = std::from_chars(digits, field.data() + field.size(), number);
      if (ec == std::errc() && number >= 1 && static_cast<std::size_t>(number) <= media.size()) {
        where = (folder / fs::path(media[static_cast<std::size_t>(number) - 1].name)).string();
        // end points just past the digits, so this removes "question 3" and leaves ", answer".
        field.erase(0, static_cast<std::size_t>(end - field.data()));
        if (field.rfind(", ", 0) == 0) field.erase(0, 2);
      }
    }
    err << where << ": " << Say(d.warning ? "warning" : "error") << ": ";
    if (!field.empty()) err << field << ": ";
    err << d.message << '\n';
  }
}

}  // namespace

int DraftFromFolder(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  std::string folderArg, output;
  // One folder argument; -o or --output takes the argument after it, and a second folder or an
  // unknown option is a usage error.
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "-o" || a == "--output") {
      if (i + 1 >= args.size()) return UsageProblem(err, Say("{1} needs a value", {a}), NEW_HELP);
      output = args[++i];
    } else if (!a.empty() && a[0] == '-') {
      return UsageProblem(err, Say("unknown option {1}", {a}), NEW_HELP);
    } else if (folderArg.empty()) {
      folderArg = a;
    } else {
      return UsageProblem(err, Say("one folder at a time"), NEW_HELP);
    }
  }
  if (folderArg.empty()) return UsageProblem(err, Say("new needs a folder of pictures or clips"), NEW_HELP);
  const fs::path folder = folderArg;
  const fs::path draftPath = output.empty() ? folder / "quiz.toml" : fs::path(output);

  std::string problem;
  FolderContents contents;
  if (!ListFolder(folder, contents, &problem)) {
    err << "ploxa-pack: " << problem << '\n';
    return EXIT_QUIZ_ERROR;
  }
  // A folder of only other files gets its own message listing the accepted extensions.
  if (contents.media.empty()) {
    err << "ploxa-pack: "
        << Say("\"{1}\" holds no picture ({2}) and no clip ({3}, {4})",
               {folder.string(), MediaExtensions(KIND_PICTURES), MediaExtensions(KIND_SOUND),
                MediaExtensions(KIND_VIDEO)})
        << '\n';
    return EXIT_QUIZ_ERROR;
  }
  const int kind = OneKind(folder, contents.media, &problem);
  if (kind < 0) {
    err << "ploxa-pack: " << problem << '\n';
    return EXIT_QUIZ_ERROR;
  }

  const QuizDraft draft = DraftOf(folder, contents.media, kind);
  Diagnostics diagnostics;
  PackedQuiz packed;
  // The draft is packed only to gather findings into diagnostics; the packed result is dropped.
  PackQuiz(draft.quiz, folder.string(), folder, packed, diagnostics);
  PrintFindings(diagnostics, folder, contents.media, err);
  if (!SaveCheckedDraft(draft, draftPath, diagnostics, out, err)) return EXIT_QUIZ_ERROR;
  // The note is written only once saving has succeeded.
  if (!contents.others.empty()) {
    err << "ploxa-pack: " << Say("note: left out, neither a picture nor a clip: {1}", {SomeNames(contents.others)})
        << '\n';
  }
  return 0;
}
