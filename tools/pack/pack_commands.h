// The commands of ploxa-pack, callable in-process (the executable's main and
// the tests share them).
#pragma once

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

inline constexpr int EXIT_QUIZ_ERROR = 1;
inline constexpr int EXIT_USAGE = 2;

// Runs ploxa-pack with `args` (without the program name). Returns the exit status.
int RunPack(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// The command line problem, then `help`; returns EXIT_USAGE.
int UsageProblem(std::ostream& err, const std::string& problem, const char* help);
// The program file build writes from the description `input` without -o; empty
// when the description's folder has no name to give it.
std::filesystem::path DefaultProgramPath(const std::filesystem::path& input);
