// The quizzes the start-up benchmarks open, written as descriptions with their
// pictures and built into program files by ploxa-pack.
#pragma once

#include <string>
#include <vector>

namespace startupbench {

struct BenchQuiz {
  std::string name;   // short, used as the program file's name
  std::string label;  // for the table
  std::string path;   // the program file
};

// Builds into `folder` the program files: the text sample of examples/, a text
// quiz of 96 questions, and 96-picture quizzes of JPEG photos (2000 x 1500) and
// PNG photos (1024 x 768), with noise. The photos are made once and kept; the
// program files are built again each time, with the player ploxa-pack copies
// by default for their kind, so that they are what an author's build gives
// with this build's players. False, after a message on standard error, when one
// cannot be built.
bool PrepareQuizzes(const std::string& folder, std::vector<BenchQuiz>& quizzes);

}  // namespace startupbench
