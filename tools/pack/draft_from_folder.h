// ploxa-pack new: a quiz description drafted from a folder of pictures or clips.
#pragma once

#include <ostream>
#include <string>
#include <vector>

extern const char* const NEW_HELP;

// new FOLDER [-o DESCRIPTION]: one question per picture or clip of FOLDER, in
// name order, its expected answer made from the file's name; written to
// FOLDER/quiz.toml unless -o names another file, never over an existing one.
int DraftFromFolder(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
