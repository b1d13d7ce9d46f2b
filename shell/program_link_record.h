#pragma once

#include <array>
#include <cstdint>

#include "quiz/link_record.h"

// The quiz's coded link record: the one in the player's data, or, when the
// player runs from a standalone program file's runtime, the one in that file's
// link block, which ends where its runtime begins (all zero, which does not
// decode, when the file has no runtime section).
std::array<std::uint8_t, LINK_RECORD_SIZE> ProgramLinkRecord();
