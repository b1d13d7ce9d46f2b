// Turns a quiz description into what a program file holds: the coded link
// record and the bundle's resources, after checking everything the player
// relies on. Nothing is produced when a check fails.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/resource_bundle.h"
#include "tools/pack/diagnostics.h"
#include "tools/pack/input_file.h"
#include "tools/pack/quiz_description.h"

inline constexpr std::uint32_t RT_RCDATA_NUMBER = 10;
inline constexpr std::uint32_t PICTURE_ID_BASE = 400;          // question n: 400 + n
inline constexpr std::uint32_t REVEAL_PICTURE_ID_BASE = 10400;  // reveal picture of question n
inline constexpr std::uint32_t EXCHANGED_IDS_ABOVE = 10000;     // "IMG" ids stored nibble-exchanged
inline constexpr std::size_t CELL_ANSWER_LIMIT = 128;           // answer fields of the cell layouts
inline constexpr const char* PATCH_TYPE = "PATCH";
inline constexpr const char* PICTURE_TYPE = "IMG";

// A resource of the bundle: a record held in memory, or a picture or clip that
// stays in its file, checked, and is copied from it as the program is written,
// so a build needs no more memory for a large quiz than for a small one.
struct PackedResource {
  bundle::ResourceType type;
  std::uint32_t id = 0;
  std::vector<std::uint8_t> bytes;         // a record
  std::shared_ptr<const InputFile> file;   // a picture or clip, instead of `bytes`
  bool exchanged = false;                  // the file's bytes go in with their halves exchanged

  std::uint64_t Size() const { return file ? file->Size() : bytes.size(); }
};

struct PackedQuiz {
  std::vector<std::uint8_t> linkRecord;  // the 70 coded bytes
  std::vector<PackedResource> resources;  // in bundle order
};

// Exchanges the high and low halves of every byte (its own inverse).
void ExchangeNibbles(std::span<std::uint8_t> bytes);

struct PackOptions {
  bool shrinkPictures = false;  // store pictures far larger than shown at twice their shown size
};

// Checks `quiz`, read from `file`, whose pictures and clips are named relative
// to `folder`: each must be a regular file that fits the bundle (a resource of
// at most bundle::kMaxResourceSize, a bundle of at most 4 GiB). On success
// fills `packed`, which keeps the pictures and clips open; errors and warnings
// go to `diagnostics`.
bool PackQuiz(const QuizDescription& quiz, const std::string& file, const std::filesystem::path& folder,
              PackedQuiz& packed, Diagnostics& diagnostics, const PackOptions& options = {});
