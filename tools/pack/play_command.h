// ploxa-pack play: builds a quiz into a private temporary folder and plays it
// from there, so that an author tries a change in one command.
#pragma once

#include <ostream>
#include <string>
#include <vector>

extern const char* const PLAY_HELP;

// play QUIZ.toml [--player PATH]: builds the program file into a new folder
// (mode 0700) under $TMPDIR, else /tmp, starts it there as a child (that folder
// its current folder, so its progress file goes there too), waits for it and
// removes the folder. SIGINT, SIGTERM and SIGHUP are passed on to the player,
// and the folder removed when it has ended. Returns the player's exit status
// (128 + the signal that ended it, as shells say it), or the build's.
int PlayQuiz(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
