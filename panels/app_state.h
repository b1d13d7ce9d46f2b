// The process-wide values of the running player. The shell owns them from
// start-up to shutdown and defines these calls (shell/startup.cpp); the panels'
// window and dialog procedures, which are handed no pointer of their own, ask
// for them here.
#pragma once

class QuizServices;
struct QuizState;

// The one quiz record, from start-up to shutdown (none outside).
QuizState* TheQuizState();
// The platform's services for the quiz content.
QuizServices& AppServices();
// True when the quiz's own answers record loaded; only then is progress saved.
bool QuizLoaded();
