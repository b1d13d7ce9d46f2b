/*
 * Chooses where the coded link record comes from. It is either the player's own data, or, for a
 * standalone program file, the LINK_RECORD_SIZE bytes just before that file's runtime section. Any
 * failure on the standalone path yields the all-zero record.
 */
#include "shell/program_link_record.h"

#include <cstring>
#include <optional>
#include <string>

#include "platform/program_image.h"
#include "platform/resource_bundle.h"
#include "platform/win_api.h"
#include "tools/standalone/runtime_section.h"

std::array<std::uint8_t, LINK_RECORD_SIZE> ProgramLinkRecord() {
  const char* standalone = StandaloneProgramFile();
  // With no standalone file, the record is read from the player's data.
  if (standalone == nullptr) return ReadLinkRecord();
  // The record ends where the runtime begins, as the runtime section's trailer
  // right before the bundle says (tools/standalone/runtime_section.h).
  std::array<std::uint8_t, LINK_RECORD_SIZE> record{};
  const MappedFile file(standalone);
  const std::span<const std::uint8_t> bytes = file.Bytes();
  const std::optional<bundle::Bundle> resources = bundle::ReadBundle(bytes);
  if (!resources || resources->start < standalone::kSectionTrailerSize) return record;
  // The section trailer sits right before the bundle's start, which the check above keeps at least
  // one trailer's length into the file.
  const std::size_t at = resources->start - standalone::kSectionTrailerSize;
  std::string why;
  const std::optional<standalone::RuntimeSection> section =
      standalone::ReadSectionTrailer(at, bytes.subspan(at, standalone::kSectionTrailerSize), &why);
  // The offset must leave room for the program words and the record ahead of the runtime, or the
  // copy would begin before the file's start.
  if (!section || section->offset < PROGRAM_WORDS_SIZE + LINK_RECORD_SIZE) return record;
  std::memcpy(record.data(), bytes.data() + section->offset - LINK_RECORD_SIZE, LINK_RECORD_SIZE);
  return record;
}
