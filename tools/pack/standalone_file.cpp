/*
 * Builds standalone program files and recognizes them again. LoadStandaloneParts maps the launcher
 * and the runtime chosen by quiz kind, and records the runtime's size and hash.
 * WriteStandaloneFile must come after it: it reads both mappings and sets the section's offset
 * before encoding the trailer. LinkBlockSearchEnd reads that trailer back from just before a
 * bundle's start.
 */
#include "tools/pack/standalone_file.h"

#include "quiz/link_record.h"
#include "quiz/quiz_state.h"
#include "tools/pack/messages.h"
#include "tools/pack/program_file.h"
#include "tools/standalone/sha256.h"

namespace {

// Largest launcher read: a static program of a few megabytes, with room.
constexpr std::uint64_t MAX_LAUNCHER_SIZE = 64u << 20;
// Largest runtime read: a player with its libraries and plugins, compressed.
constexpr std::uint64_t MAX_RUNTIME_SIZE = 1u << 30;

// A bare file name such as quiz.exe has no parent, so its folder becomes the current one rather
// than an empty path.
std::filesystem::path FolderOf(const std::filesystem::path& path) {
  return path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
}

}  // namespace

const char* RuntimeName(int quizKind) {
  // Any other kind, including an unknown value, gets the text runtime.
  switch (quizKind) {
    case KIND_SOUND: return "ploxa-runtime-sound.zst";
    case KIND_VIDEO: return "ploxa-runtime-video.zst";
    default: return "ploxa-runtime-text.zst";
  }
}

bool LoadStandaloneParts(const std::filesystem::path& folder, int quizKind, StandaloneParts& parts,
                         std::string* error) {
  std::string why;
  // The string why is shared by both opens; it is used only when Open returned nothing, otherwise
  // the file mapped but was empty.
  parts.launcher = MappedInput::Open(folder / LAUNCHER_NAME, MAX_LAUNCHER_SIZE, Say("a launcher may take").c_str(), &why);
  if (!parts.launcher || parts.launcher->Bytes().empty()) {
    *error = Say("the launcher of standalone program files: {1}", {parts.launcher ? Say("it is empty") : why});
    return false;
  }
  parts.runtime = MappedInput::Open(folder / RuntimeName(quizKind), MAX_RUNTIME_SIZE, Say("a runtime may take").c_str(), &why);
  if (!parts.runtime || parts.runtime->Bytes().empty()) {
    *error = Say("the runtime of standalone program files: {1}", {parts.runtime ? Say("it is empty") : why});
    return false;
  }
  // The offset is left unset here because it depends on the launcher and link record written
  // before the runtime.
  parts.section.size = parts.runtime->Bytes().size();
  parts.section.hash = Sha256Of(parts.runtime->Bytes());
  return true;
}

bool WriteStandaloneFile(const std::filesystem::path& path, StandaloneParts& parts, const PackedQuiz& quiz,
                         std::uint64_t* written, std::string* error) {
  const std::optional<OutputFolder> folder = OutputFolder::Open(FolderOf(path), error);
  if (!folder) return false;
  std::optional<OutputFile> out = OutputFile::Create(*folder, path.filename().string(), OutputFile::Kind::Program, error);
  if (!out) return false;
  const auto* words = reinterpret_cast<const std::uint8_t*>(PROGRAM_WORDS);
  if (!out->Write(parts.launcher->Bytes(), error) || !out->Write({words, PROGRAM_WORDS_SIZE}, error) ||
      !out->Write(quiz.linkRecord, error)) {
    return false;
  }
  // The runtime starts after the launcher, the program words and the link record, so the trailer
  // can only be encoded once this offset is known.
  parts.section.offset = out->Written();
  const auto trailer = standalone::EncodeSectionTrailer(parts.section);
  // The trailer sits directly before the bundle, exactly where LinkBlockSearchEnd looks for it.
  if (!out->Write(parts.runtime->Bytes(), error) || !out->Write(trailer, error) || !WriteQuizBundle(*out, quiz, error)) {
    return false;
  }
  *written = out->Written();
  return out->Commit(error);
}

std::size_t LinkBlockSearchEnd(std::span<const std::uint8_t> file, std::size_t bundleStart) {
  // A start past the end, or one too near the beginning to hold a trailer, means no runtime
  // section.
  if (bundleStart > file.size() || bundleStart < standalone::kSectionTrailerSize) return bundleStart;
  const std::size_t at = bundleStart - standalone::kSectionTrailerSize;
  std::string why;
  const auto section = standalone::ReadSectionTrailer(at, file.subspan(at, standalone::kSectionTrailerSize), &why);
  // The search then stops at the runtime, so the runtime's bytes are never scanned for the link
  // block.
  return section ? static_cast<std::size_t>(section->offset) : bundleStart;
}

bool IsStandaloneFile(std::span<const std::uint8_t> file, std::size_t bundleStart) {
  return LinkBlockSearchEnd(file, bundleStart) != bundleStart;
}
