/*
 * Runs ploxa-pack's subcommands. RunPack catches any exception, RunCommand picks the command by
 * its first argument or prints help, and each command parses its own arguments and returns 0,
 * EXIT_QUIZ_ERROR or, through Usage, EXIT_USAGE. Build reads the description through InputFile,
 * packs its pictures and clips, and loads a player or standalone parts. It prints every diagnostic
 * and writes only when there is no error and the output is none of its inputs. Show and Extract
 * map a program file and read its quiz back, and Judge runs the answer matcher on two texts; help
 * texts are English keys passed through Say, so they print translated.
 */
#include "tools/pack/pack_commands.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <new>
#include <optional>

#include "answers/matcher.h"
#include "quiz/quiz_state.h"
#include "tools/pack/draft_from_folder.h"
#include "tools/pack/import_table.h"
#include "tools/pack/messages.h"
#include "tools/pack/play_command.h"
#include "tools/pack/program_file.h"
#include "tools/pack/quiz_description.h"
#include "tools/pack/quiz_pack.h"
#include "tools/pack/standalone_file.h"
#include "tools/pack/text_1252.h"

namespace {

namespace fs = std::filesystem;

// The usual description name: DefaultOutput names the program of such a file after its folder, and
// extract writes the description under it.
constexpr const char* DESCRIPTION_NAME = "quiz.toml";

const char* const MAIN_HELP =
    "Usage: ploxa-pack COMMAND ...\n"
    "Builds, inspects and tests Ploxa quiz program files.\n"
    "\n"
    "Commands:\n"
    "  build QUIZ.toml [-o OUTPUT] [--player PATH]  write a program file from a quiz description\n"
    "  show PROGRAM                                 print a program file's quiz as a description\n"
    "  extract PROGRAM DIR                          write its description, pictures and clips into DIR\n"
    "  judge EXPECTED TYPED                         print the verdict the player gives TYPED\n"
    "  new FOLDER [-o QUIZ.toml]                    draft a description from a folder of pictures or clips\n"
    "  import TABLE.csv [-o QUIZ.toml]              make a description from a spreadsheet's CSV or TSV\n"
    "  play QUIZ.toml [--player PATH]               build into a temporary folder and play it from there\n"
    "\n"
    "'ploxa-pack COMMAND --help' describes one command. Exit status: 0 done, 1 a problem\n"
    "with the quiz or a file (nothing is written), 2 a wrong command line.\n"
    "The quiz description format is described in docs/authoring.md.\n";

const char* const BUILD_HELP =
    "Usage: ploxa-pack build QUIZ.toml [-o OUTPUT] [--player PATH | --standalone] [--shrink-pictures]\n"
    "Checks the quiz description QUIZ.toml and the pictures and clips it names (relative\n"
    "to its folder), then writes the program file OUTPUT: a copy of the player with the\n"
    "quiz inside. Every problem is reported with its file, line and field; when there is\n"
    "any, nothing is written. Warnings do not stop the build.\n"
    "\n"
    "  -o OUTPUT       the program file to write (default: beside QUIZ.toml, named after\n"
    "                  it without .toml, or after its folder when it is quiz.toml);\n"
    "                  never one of the files it is built from\n"
    "  --player PATH   the player to copy (default, in the folder of ploxa-pack:\n"
    "                  'ploxa-noclips' for a text or pictures quiz, 'ploxa' for a\n"
    "                  sound or video quiz); a program file works too, its own quiz\n"
    "                  is left out\n"
    "  --standalone    a program file that needs nothing installed (as 'standalone = true'\n"
    "                  in the description): 'ploxa-launcher' and the runtime of the quiz's\n"
    "                  kind, beside ploxa-pack, take the player's place\n"
    "  --shrink-pictures  store each picture more than four times its shown size on\n"
    "                  both sides at twice its shown size (a JPEG as a JPEG, any other\n"
    "                  as a PNG): the player shows it the same, the program is smaller\n"
    "\n"
    "The same inputs always give the same bytes.\n";

const char* const SHOW_HELP =
    "Usage: ploxa-pack show PROGRAM\n"
    "Prints the quiz of the program file PROGRAM as a quiz description that build\n"
    "accepts, followed by a list of its resources (id, type, size, what they hold).\n"
    "Pictures and clips are named as extract writes them.\n";

const char* const EXTRACT_HELP =
    "Usage: ploxa-pack extract PROGRAM DIR\n"
    "Writes the quiz of PROGRAM into DIR (made if needed): quiz.toml and every picture\n"
    "and clip. 'ploxa-pack build DIR/quiz.toml' with the same player gives PROGRAM back,\n"
    "byte for byte. Files of those names in DIR are replaced; a link of those names is\n"
    "replaced by the file, never written through.\n";

const char* const JUDGE_HELP =
    "Usage: ploxa-pack judge EXPECTED TYPED\n"
    "Prints the verdict the player gives the answer TYPED when EXPECTED is the answer\n"
    "(BRAVO, FAUX, Anagramme, Quasiment, Presque, Trop court, Pas loin, Trop long,\n"
    "y a de l'idée, or ? for nothing typed). Texts are UTF-8 and must fit code page 1252.\n";

// Any argument, not only the first, asks for help: "build x.toml --help" prints the help and
// builds nothing.
bool WantsHelp(const std::vector<std::string>& args) {
  for (const std::string& a : args) {
    if (a == "--help" || a == "-h") return true;
  }
  return false;
}

// The help goes through Say as well, so its English text is the key to its French wording.
int Usage(std::ostream& err, const std::string& problem, const char* help) {
  err << "ploxa-pack: " << problem << "\n\n" << Say(help);
  return EXIT_USAGE;
}

// The player that plays clips, and the one that makes no media player: a text
// or picture quiz has no clip, and its program starts without loading Qt
// Multimedia and the libraries under it.
constexpr const char* CLIPS_PLAYER_NAME = "ploxa";
constexpr const char* NO_CLIPS_PLAYER_NAME = "ploxa-noclips";

// Only sound and video quizzes get the clips player; every other kind gets ploxa-noclips.
bool HasClips(int quizKind) { return quizKind == KIND_SOUND || quizKind == KIND_VIDEO; }

// The player copied without --player: the one for the quiz's kind, beside ploxa-pack.
fs::path DefaultPlayer(int quizKind) {
  // /proc/self/exe names the running ploxa-pack even when it was started through a link; when it
  // cannot be read, the player is looked for in the current folder.
  std::error_code ec;
  const fs::path self = fs::read_symlink("/proc/self/exe", ec);
  return (ec ? fs::path(".") : self.parent_path()) / (HasClips(quizKind) ? CLIPS_PLAYER_NAME : NO_CLIPS_PLAYER_NAME);
}

// Why the default player cannot be copied when it is simply not there (an
// installation without it): said plainly rather than as an unreadable file, and
// never made up for with the other player.
bool DefaultPlayerMissing(const fs::path& path, int quizKind, std::string* problem) {
  struct stat status {};
  // Only a path that stat finds absent counts as missing; any other failure returns false and is
  // left for LoadPlayer to report.
  if (::stat(path.c_str(), &status) == 0 || errno != ENOENT) return false;
  *problem = HasClips(quizKind)
                 ? Say("the player \"{1}\" for quizzes with clips is missing beside ploxa-pack; install it, or name "
                       "a player with --player",
                       {path.string()})
                 : Say("the player \"{1}\" for quizzes without clips (text and pictures) is missing beside "
                       "ploxa-pack; install it, or name a player with --player",
                       {path.string()});
  return true;
}

// The program file a description gives when no -o says otherwise: beside it,
// named after it, or after its folder when it has the usual name quiz.toml, so
// that quizzes of different folders have different names, and with them
// different progress files.
fs::path DefaultOutput(const fs::path& input) {
  // For "quizzes/paris/quiz.toml" the result is "quizzes/paris/paris", and for "geo.toml" it is
  // "geo"; a bare "quiz.toml" takes the current folder's name from the absolute path.
  const fs::path absolute = fs::absolute(input).lexically_normal();
  const fs::path folder = input.has_parent_path() ? input.parent_path() : fs::path();
  if (input.filename() != DESCRIPTION_NAME) return folder / input.stem();
  const fs::path folderName = absolute.parent_path().filename();
  // A quiz.toml at the root has no folder name, and the empty path makes Build ask for -o.
  return folderName.empty() ? fs::path() : folder / folderName;
}

// Which input `output` is, when it is one (the same file, whatever the links
// or names that lead to it); empty when it is none.
std::string InputAt(const fs::path& output, const InputFile& description, const PlayerImage& player,
                    const PackedQuiz& packed) {
  struct stat status {};
  // stat follows links, so `output` is compared as the file it leads to; an output that does not
  // exist yet is no input.
  if (::stat(output.c_str(), &status) != 0) return "";
  // The device and inode compared are those taken when each input was opened.
  if (description.Is(status.st_dev, status.st_ino)) return Say("the quiz description");
  if (player.file && player.file->File().Is(status.st_dev, status.st_ino)) return Say("the player");
  for (const PackedResource& r : packed.resources) {
    if (r.file && r.file->Is(status.st_dev, status.st_ino)) {
      return Say("the picture or clip \"{1}\"", {r.file->Path().string()});
    }
  }
  return "";
}

int Build(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  std::string input, output, player;
  bool standaloneAsked = false;
  PackOptions options;
  // Options and the description may come in any order; a second non-option argument is refused
  // rather than ignored.
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--standalone") {
      standaloneAsked = true;
    } else if (a == "--shrink-pictures") {
      options.shrinkPictures = true;
    } else if (a == "-o" || a == "--output" || a == "--player") {
      // -o, --output and --player each take the next argument as their value, and ++i skips past
      // it.
      if (i + 1 >= args.size()) return Usage(err, Say("{1} needs a value", {a}), BUILD_HELP);
      (a == "--player" ? player : output) = args[++i];
    } else if (!a.empty() && a[0] == '-') {
      return Usage(err, Say("unknown option {1}", {a}), BUILD_HELP);
    } else if (input.empty()) {
      input = a;
    } else {
      return Usage(err, Say("one quiz description at a time"), BUILD_HELP);
    }
  }
  if (input.empty()) return Usage(err, Say("build needs a quiz description"), BUILD_HELP);
  if (output.empty()) {
    output = DefaultOutput(input).string();
    // An input without .toml, such as "quiz", would get itself as its default output, so -o is
    // asked for instead.
    if (output.empty() || fs::path(output) == fs::path(input)) return Usage(err, Say("say where to write with -o"), BUILD_HELP);
  }

  std::string problem;
  const std::optional<InputFile> description =
      InputFile::Open(input, MAX_DESCRIPTION_SIZE, "a quiz description may take", &problem);
  std::vector<std::uint8_t> text;
  // A description that cannot be opened or read stops the build here, before any diagnostics.
  if (!description || !description->ReadAll(text, &problem)) {
    err << "ploxa-pack: " << problem << '\n';
    return EXIT_QUIZ_ERROR;
  }
  Diagnostics diagnostics;
  const QuizDescription quiz = ReadDescription(std::string(text.begin(), text.end()), input, diagnostics);
  PackedQuiz packed;
  // A description that could not be parsed has nothing to pack; its problems are already in
  // diagnostics.
  if (quiz.readable) {
    const fs::path folder = fs::path(input).has_parent_path() ? fs::path(input).parent_path() : fs::path(".");
    PackQuiz(quiz, input, folder, packed, diagnostics, options);
  }
  PlayerImage image;
  StandaloneParts parts;
  // standalone = true in the description asks the same as --standalone, so this check can only
  // come after the description is read.
  const bool standalone = standaloneAsked || quiz.standalone;
  if (standalone && !player.empty()) {
    return Usage(err, Say("--player and a standalone program file do not go together: its runtime carries its player"),
                 BUILD_HELP);
  }
  // Both branches need this path: a standalone build takes its parts from the folder holding it,
  // which by default is ploxa-pack's own folder.
  const fs::path playerPath = player.empty() ? DefaultPlayer(quiz.kind) : fs::path(player);
  bool playerOk = false;
  if (standalone) {
    playerOk = LoadStandaloneParts(playerPath.parent_path(), quiz.kind, parts, &problem);
  } else if (!player.empty() || !DefaultPlayerMissing(playerPath, quiz.kind, &problem)) {
    playerOk = LoadPlayer(playerPath, image, &problem);
  }
  // Every diagnostic, warnings included, is printed before the decision, so one run reports all
  // the problems at once.
  diagnostics.Print(err);
  if (!playerOk) err << "ploxa-pack: " << problem << '\n';
  if (diagnostics.HasErrors() || !playerOk) {
    // A player failure counts as one more error: two quiz errors and a missing player print "3
    // errors; nothing written".
    const std::size_t errors = diagnostics.ErrorCount() + (playerOk ? 0 : 1);
    err << "ploxa-pack: " << Say("{1}; nothing written", {Count(errors, "{1} error", "{1} errors")}) << '\n';
    return EXIT_QUIZ_ERROR;
  }
  // Checked once the inputs are open, against the files actually opened, so another name or a link
  // leading to an input is caught too.
  if (const std::string overwritten = InputAt(output, *description, image, packed); !overwritten.empty()) {
    err << "ploxa-pack: "
        << Say("\"{1}\" is {2}, which the program file would replace; name another output with -o. Nothing written",
               {output, overwritten})
        << '\n';
    return EXIT_QUIZ_ERROR;
  }
  std::uint64_t written = 0;
  // Both writers report the byte count through `written`, which the summary line then prints.
  if (standalone ? !WriteStandaloneFile(output, parts, packed, &written, &problem)
                 : !WriteProgramFile(output, image, packed, &written, &problem)) {
    err << "ploxa-pack: " << Say("{1}; nothing written", {problem}) << '\n';
    return EXIT_QUIZ_ERROR;
  }
  out << Say("wrote {1}: {2} quiz, {3}, {4}",
             {output, Say(KindName(quiz.kind)), Count(quiz.questions.size(), "{1} question", "{1} questions"),
              Count(written, "{1} byte", "{1} bytes")})
      << '\n';
  if (standalone) {
    out << Say("standalone: {1} of runtime ({2}), compressed", {Count(parts.section.size, "{1} byte", "{1} bytes"),
                                                                 RuntimeName(quiz.kind)})
        << '\n';
  }
  return 0;
}

// The program file mapped, and what it holds; spans of `contents` lie in `program`.
bool Load(const std::string& path, std::optional<MappedInput>& program, ProgramContents& contents, std::ostream& err) {
  std::string problem;
  // `program` belongs to the caller, so the mapping outlives this call while the spans in
  // `contents` still point into it.
  program = OpenProgram(path, &problem);
  if (!program) {
    err << "ploxa-pack: " << problem << '\n';
    return false;
  }
  // A problem with the bytes themselves is printed after the path of the file that holds them.
  if (!ReadProgram(program->Bytes(), contents, &problem)) {
    err << "ploxa-pack: " << path << ": " << problem << '\n';
    return false;
  }
  return true;
}

std::string Listing(const std::string& path, const ProgramContents& contents) {
  std::string text = "\n# Resources of " + path + ":\n";
  for (const ResourceListing& r : contents.resources) {
    char line[160];
    // One comment line per resource: the type left-aligned in 6 columns, the id in 6, the size in
    // 10, then what it holds.
    std::snprintf(line, sizeof line, "#   %-6s %6u %10zu bytes  %s\n", r.type.c_str(), r.id, r.size, r.kind.c_str());
    text += line;
  }
  for (const std::string& note : contents.notes) text += "# Note: " + note + "\n";
  return text;
}

int Show(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  if (args.size() != 1) return Usage(err, Say("show needs one program file"), SHOW_HELP);
  std::optional<MappedInput> program;
  ProgramContents contents;
  if (!Load(args[0], program, contents, err)) return EXIT_QUIZ_ERROR;
  // The description comes first and the resource list after it as "#" lines.
  out << WriteDescription(contents.quiz) << Listing(args[0], contents);
  return 0;
}

int Extract(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  if (args.size() != 2) return Usage(err, Say("extract needs a program file and a folder"), EXTRACT_HELP);
  std::optional<MappedInput> program;
  ProgramContents contents;
  if (!Load(args[0], program, contents, err)) return EXIT_QUIZ_ERROR;
  const fs::path folderPath = args[1];
  std::error_code ec;
  // A folder that is already there is fine; only a failure to make a missing one stops here.
  fs::create_directories(folderPath, ec);
  if (ec) {
    err << "ploxa-pack: " << Say("cannot make the folder {1}: {2}", {folderPath.string(), ec.message()}) << '\n';
    return EXIT_QUIZ_ERROR;
  }
  std::string problem;
  const std::optional<OutputFolder> folder = OutputFolder::Open(folderPath, &problem);
  if (!folder) {
    err << "ploxa-pack: " << problem << '\n';
    return EXIT_QUIZ_ERROR;
  }
  const std::string description = WriteDescription(contents.quiz);
  bool ok = true;
  // Stops at the first failure, since `ok` short-circuits; quiz.toml is created only after every
  // picture and clip has been written.
  for (const auto& [name, file] : contents.files) ok = ok && WriteExtractedFile(*folder, name, file, &problem);
  if (ok) {
    std::optional<OutputFile> file = OutputFile::Create(*folder, DESCRIPTION_NAME, OutputFile::Kind::Document, &problem);
    ok = file && file->Write({reinterpret_cast<const std::uint8_t*>(description.data()), description.size()}, &problem) &&
         file->Commit(&problem);
  }
  if (!ok) {
    err << "ploxa-pack: " << problem << '\n';
    return EXIT_QUIZ_ERROR;
  }
  // Notes go to err and leave the exit status at 0.
  for (const std::string& note : contents.notes) err << "ploxa-pack: " << Say("note: {1}", {note}) << '\n';
  out << Say("wrote {1} and {2}", {(folderPath / DESCRIPTION_NAME).string(),
                                   Count(contents.files.size(), "{1} file", "{1} files")})
      << '\n';
  return 0;
}

int Judge(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  if (args.size() != 2) return Usage(err, Say("judge needs the expected answer and the typed one"), JUDGE_HELP);
  std::string expected, typed, problem;
  // Both texts must convert to code page 1252; the message names which of the two failed.
  if (!Utf8ToCp1252(args[0], &expected, &problem)) {
    err << "ploxa-pack: EXPECTED: " << problem << '\n';
    return EXIT_QUIZ_ERROR;
  }
  if (!Utf8ToCp1252(args[1], &typed, &problem)) {
    err << "ploxa-pack: TYPED: " << problem << '\n';
    return EXIT_QUIZ_ERROR;
  }
  // The verdict comes back in code page 1252 and is printed as UTF-8.
  out << Cp1252ToUtf8(JudgeAnswer(expected.c_str(), typed.c_str())) << '\n';
  return 0;
}

}  // namespace

namespace {

int RunCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  if (args.empty()) return Usage(err, Say("no command"), MAIN_HELP);
  const std::string& command = args[0];
  const std::vector<std::string> rest(args.begin() + 1, args.end());
  if (command == "--help" || command == "-h" || command == "help") {
    // "help build" runs as "build --help"; help with no command after it, or with more than one,
    // prints the main help.
    if (rest.size() == 1) return RunCommand({rest[0], "--help"}, out, err);
    out << Say(MAIN_HELP);
    return 0;
  }
  struct Command {
    const char* name;
    const char* help;
    int (*run)(const std::vector<std::string>&, std::ostream&, std::ostream&);
  };
  // Each entry's help is printed when --help or -h appears among its arguments, and then the
  // command does not run.
  static const Command COMMANDS[] = {
      {"build", BUILD_HELP, Build},       {"show", SHOW_HELP, Show},
      {"extract", EXTRACT_HELP, Extract}, {"judge", JUDGE_HELP, Judge},
      {"new", NEW_HELP, DraftFromFolder}, {"import", IMPORT_HELP, ImportTable},
      {"play", PLAY_HELP, PlayQuiz}};
  for (const Command& c : COMMANDS) {
    if (command != c.name) continue;
    if (WantsHelp(rest)) {
      out << Say(c.help);
      return 0;
    }
    // Each command gets its arguments without the command's own name.
    return c.run(rest, out, err);
  }
  return Usage(err, Say("unknown command \"{1}\"", {command}), MAIN_HELP);
}

}  // namespace

// Usage for callers outside this file, with the same output and the EXIT_USAGE status.
int UsageProblem(std::ostream& err, const std::string& problem, const char* help) {
  return Usage(err, problem, help);
}

// DefaultOutput for callers outside this file, so they pick the same default program name as
// build.
std::filesystem::path DefaultProgramPath(const std::filesystem::path& input) { return DefaultOutput(input); }

int RunPack(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  // Whatever fails, the command ends with a message and the quiz-error status;
  // an output not yet committed is removed as its owner unwinds.
  try {
    // Out of memory is reported in its own words and any other exception by its what(); both end
    // with EXIT_QUIZ_ERROR.
    return RunCommand(args, out, err);
  } catch (const std::bad_alloc&) {
    err << "ploxa-pack: " << Say("out of memory; nothing written") << '\n';
  } catch (const std::exception& e) {
    err << "ploxa-pack: " << Say("{1}; nothing written", {e.what()}) << '\n';
  }
  return EXIT_QUIZ_ERROR;
}
