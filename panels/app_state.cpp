#include "panels/app_state.h"

#include <cstdio>
#include <cstdlib>

namespace {

QuizState* quizState = nullptr;
QuizServices* quizServices = nullptr;
bool quizLoaded = false;

}  // namespace

QuizState* TheQuizState() { return quizState; }

QuizServices& AppServices() {
  if (quizServices == nullptr) {
    // A panel made before the shell started: a fault in the program, not in the quiz.
    std::fputs("ploxa: the quiz's services are asked for before start-up\n", stderr);
    std::abort();
  }
  return *quizServices;
}

bool QuizLoaded() { return quizLoaded; }

void ShareAppState(QuizState* state, QuizServices& services, bool loaded) {
  quizState = state;
  quizServices = &services;
  quizLoaded = loaded;
}
