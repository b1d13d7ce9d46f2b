// A program file: a copy of the player with the quiz's link record written into
// its data block, followed by the resource bundle.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "tools/pack/input_file.h"
#include "tools/pack/output_file.h"
#include "tools/pack/quiz_description.h"
#include "tools/pack/quiz_pack.h"

// The player, mapped: its bytes without any bundle it already carries, and
// where its link record lies.
struct PlayerImage {
  std::optional<MappedInput> file;
  std::span<const std::uint8_t> bytes;
  std::size_t linkOffset = 0;
};

// Finds the link block in the first `end` bytes of `file` (the bundle left
// out); false when its words do not occur exactly once.
bool FindLinkRecord(std::span<const std::uint8_t> file, std::size_t end, std::size_t* offset, std::string* error);
bool LoadPlayer(const std::filesystem::path& path, PlayerImage& player, std::string* error);
// Maps a program file for show and extract.
std::optional<MappedInput> OpenProgram(const std::filesystem::path& path, std::string* error);

// The directory and trailer that end the bundle of `resources`, in their order,
// whose bytes lie one after the other from the bundle's start.
std::vector<std::uint8_t> BundleDirectory(const std::vector<PackedResource>& resources);
// Writes the player with the quiz's link record, then the bundle, the pictures
// and clips copied from their files a piece at a time. Through a temporary file
// in the same folder, so a failed write leaves no file and nothing is replaced;
// the result is executable. `written` receives the program's size.
bool WriteProgramFile(const std::filesystem::path& path, const PlayerImage& player, const PackedQuiz& quiz,
                      std::uint64_t* written, std::string* error);
// Writes the quiz's resources and the bundle's directory and trailer to `out`:
// the end of every program file.
bool WriteQuizBundle(OutputFile& out, const PackedQuiz& quiz, std::string* error);
// A picture or clip of a program file, as extract writes it.
struct ExtractedFile {
  std::span<const std::uint8_t> bytes;  // in the mapped program file
  bool exchanged = false;
};
// Writes `file` as `name` in `folder` (see OutputFile); its pages of the
// mapping are let go once written.
bool WriteExtractedFile(const OutputFolder& folder, const std::string& name, const ExtractedFile& file,
                        std::string* error);

struct ResourceListing {
  std::string type;  // "PATCH", "IMG", "#10"
  std::uint32_t id = 0;
  std::size_t size = 0;
  std::string kind;  // what it holds, as detected
};

// What `show` and `extract` get back from a program file.
struct ProgramContents {
  QuizDescription quiz;
  std::map<std::string, ExtractedFile> files;  // file name → bytes, as the description names them
  std::vector<ResourceListing> resources;
  std::vector<std::string> notes;  // what the description cannot say about this file
};

// Decodes the records with the player's own loader. False, with `error`, when
// the file holds no quiz the player could load.
bool ReadProgram(std::span<const std::uint8_t> file, ProgramContents& contents, std::string* error);
