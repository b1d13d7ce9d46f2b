#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "quiz/link_record.h"

// The running program's file name without its folder: the part of the module
// path after its last "/", taken whole (no length cut).
std::string GetProgramFileName();

// The quiz's coded link record: the one in the player's data, or, when the
// player runs from a standalone program file's runtime, the one in that file's
// link block, which ends where its runtime begins (all zero, which does not
// decode, when the file has no runtime section).
std::array<std::uint8_t, LINK_RECORD_SIZE> ProgramLinkRecord();
