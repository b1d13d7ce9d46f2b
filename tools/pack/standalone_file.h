// Standalone program files (tools/standalone/runtime_section.h): the static
// launcher, the quiz's link block, the runtime of the quiz's kind and its
// trailer, then the resource bundle as in any program file.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>

#include "tools/pack/input_file.h"
#include "tools/pack/quiz_pack.h"
#include "tools/standalone/runtime_section.h"

// The launcher and runtimes' names, beside the packer as the player is.
inline constexpr const char* LAUNCHER_NAME = "ploxa-launcher";
// The runtime of a quiz of this kind: text and picture quizzes share one; sound
// quizzes have one without a video decoder, video quizzes one with it.
const char* RuntimeName(int quizKind);

struct StandaloneParts {
  std::optional<MappedInput> launcher;
  std::optional<MappedInput> runtime;
  standalone::RuntimeSection section;  // its offset set as it is written
};

// Maps the launcher and the runtime for `quizKind` found in `folder`, and
// hashes the runtime. False with `error` when one is missing or unusable.
bool LoadStandaloneParts(const std::filesystem::path& folder, int quizKind, StandaloneParts& parts,
                         std::string* error);
// Writes the standalone program file, through a temporary file as
// WriteProgramFile does. `written` receives its size.
bool WriteStandaloneFile(const std::filesystem::path& path, StandaloneParts& parts, const PackedQuiz& quiz,
                         std::uint64_t* written, std::string* error);
// Where the search for the link block of a program file whose bundle starts at
// `bundleStart` ends: at its runtime for a standalone file (the launcher and the
// link block come before it), else at the bundle.
std::size_t LinkBlockSearchEnd(std::span<const std::uint8_t> file, std::size_t bundleStart);
// Whether the bytes before a program file's bundle (which starts at
// `bundleStart`) end with a runtime section that lies inside them.
bool IsStandaloneFile(std::span<const std::uint8_t> file, std::size_t bundleStart);
