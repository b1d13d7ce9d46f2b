/*
 * Builds the quiz programs the start-up benchmark measures: the culture example and three
 * generated 96-question quizzes, one text-only, one with JPEG photos and one with PNG photos. For
 * each generated quiz it writes pictures and a TOML description into a NAME-src folder, then runs
 * the packer on that description to make the program file. Pictures already on disk are kept, so
 * preparing the same folder again only rewrites the descriptions and repacks.
 */
#include "startup_quizzes.h"

#include <QImageWriter>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "tests/support/photo.h"

namespace startupbench {
namespace {

namespace fs = std::filesystem;

constexpr int QUESTIONS = 96;

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// One code per question, "code 1" to "code 96", as a TOML array.
std::string Codes() {
  std::string codes = "codes = [\n";
  for (int i = 1; i <= QUESTIONS; ++i) codes += "  \"code " + std::to_string(i) + "\",\n";
  return codes + "]\n";
}

// `picture` is empty for a text quiz.
std::string Description(const char* kind, const std::string& picture) {
  std::string toml = std::string("kind = ") + Quoted(kind) + "\ntitle = \"Banc d'essai\"\nauthor = \"Ploxa\"\n" +
                     "explanation = \"Demarrage\"\n" + Codes();
  for (int i = 1; i <= QUESTIONS; ++i) {
    toml += "\n[[question]]\nprompt = \"Question numero " + std::to_string(i) + " ?\"\nanswer = \"reponse " +
            std::to_string(i) + "\"\n";
    // A picture name is the question number plus the extension, such as 7.jpg, the same names
    // WritePictures gives its files.
    if (!picture.empty()) toml += "picture = \"" + std::to_string(i) + picture + "\"\n";
  }
  return toml;
}

bool WritePictures(const fs::path& folder, const char* extension, const char* format, int width, int height,
                   int quality) {
  for (int i = 1; i <= QUESTIONS; ++i) {
    const fs::path path = folder / (std::to_string(i) + extension);
    // An existing file is not written again, so a second run skips the picture encoding.
    if (fs::exists(path)) continue;
    QImageWriter writer(QString::fromStdString(path.string()), format);
    writer.setQuality(quality);
    // Each picture passes its question number as Photo's last argument.
    if (!writer.write(testpictures::Photo(width, height, 8, static_cast<std::uint32_t>(i)))) {
      std::fprintf(stderr, "cannot write %s: %s\n", path.c_str(), qPrintable(writer.errorString()));
      return false;
    }
  }
  return true;
}

// Without --player, as an author builds: the packer copies the player of the quiz's kind.
bool Pack(const fs::path& description, const fs::path& program) {
  // The packer's standard output is discarded; only a non-zero exit status counts as failure.
  const std::string command = std::string(PLOXA_PACK_PATH) + " build '" + description.string() + "' -o '" +
                              program.string() + "' > /dev/null";
  if (std::system(command.c_str()) != 0) {
    std::fprintf(stderr, "failed: %s\n", command.c_str());
    return false;
  }
  return true;
}

bool Prepare(const fs::path& folder, const BenchQuiz& quiz, const char* kind, const char* extension,
             const char* format, int width, int height, int quality = -1) {
  const fs::path sources = folder / (quiz.name + "-src");
  fs::create_directories(sources);
  // A null format means a text quiz: no pictures are written and the description gets no picture
  // lines.
  if (format != nullptr && !WritePictures(sources, extension, format, width, height, quality)) return false;
  std::ofstream(sources / "quiz.toml") << Description(kind, format != nullptr ? extension : "");
  return Pack(sources / "quiz.toml", quiz.path);
}

}  // namespace

bool PrepareQuizzes(const std::string& folderName, std::vector<BenchQuiz>& quizzes) {
  const fs::path folder = fs::absolute(folderName);
  fs::create_directories(folder);
  // Callers receive the quizzes in this order, and only index 0 is packed straight from the source
  // tree's example instead of generated.
  quizzes = {
      {"culture", "text sample (examples/culture)", (folder / "culture").string()},
      {"text96", "text, 96 questions", (folder / "text96").string()},
      {"jpeg96", "96 JPEG photos 2000 x 1500", (folder / "jpeg96").string()},
      {"png96", "96 PNG photos 1024 x 768", (folder / "png96").string()},
  };
  if (!Pack(fs::path(PLOXA_SOURCE_DIR) / "examples/culture/quiz.toml", quizzes[0].path)) return false;
  // The chain stops at the first failed preparation; JPEGs are written at quality 90, and PNGs at
  // -1, the writer's default.
  return Prepare(folder, quizzes[1], "text", "", nullptr, 0, 0) &&
         Prepare(folder, quizzes[2], "pictures", ".jpg", "jpeg", 2000, 1500, 90) &&
         Prepare(folder, quizzes[3], "pictures", ".png", "png", 1024, 768);
}

}  // namespace startupbench
