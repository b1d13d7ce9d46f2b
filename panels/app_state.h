// The process-wide values of the running player. The shell owns them from
// start-up to shutdown and shares them here as they change (ShareAppState); the
// panels' window and dialog procedures, which are handed no pointer of their
// own, ask for them here.
#pragma once

class QuizServices;
struct QuizState;

// The one quiz record, from start-up to shutdown (none outside).
QuizState* TheQuizState();
// The platform's services for the quiz content; the shell shares them before it
// makes any window.
QuizServices& AppServices();
// True when the quiz's own answers record loaded; only then is progress saved.
bool QuizLoaded();

// The shell's values as they are now: at start-up, once the quiz is loaded, and
// at shutdown (no quiz record).
void ShareAppState(QuizState* state, QuizServices& services, bool loaded);
