// Sound and video clips of the media kinds: one player per question, hosted in
// its media cell. A play click writes the question's clip to a file in the
// player's own clip folder and plays it; a stop click stops it and deletes the
// file.
//
// The clip folder is private to one running player: made with mkdtemp, mode
// 0700, under $XDG_RUNTIME_DIR (else $TMPDIR, else /tmp; a value that is not an
// absolute, plain ASCII path is passed over), named ploxa-clips-<pid>-XXXXXX so
// that the process it belongs to can be told from its name alone. Two players
// started from one folder thus never share a clip file, and the folder they
// were started from receives nothing. The folder is made on the first play
// and removed with everything in it when the question panel closes and when
// media support stops; folders that players which died (killed, crashed) left
// behind are removed when media support starts.
#pragma once

#include <string>

#include "platform/win_types.h"

class MediaPlayer;
struct QuizState;

// Prepares media support for the sound and video kinds: no clip started yet,
// and the clip folders of players that no longer run removed.
void StartMediaSupport(QuizState* state);
// Ends media support; for the media kinds it destroys the main window, lets
// every player go and removes the clip folder.
void StopMediaSupport(QuizState* state, HWND mainWindow);
// Gives media cell `cell` its player for question n; false when none can be made.
bool CreateClipPlayer(QuizState* state, HWND cell, int n);
// A click on a play (6000 + n) or stop (7000 + n) button; other commands are ignored.
void HandleClipCommand(QuizState* state, HWND panel, WPARAM command);
// Writes clip resource `resourceId` to its file in the clip folder, named by
// its type; 1 when written, 0 when there is no such clip, it cannot be loaded
// or its file cannot be written. `medium` (1 sound, 2 video) chooses the
// message shown for a clip that cannot be loaded or written.
int ExtractMediaClip(QuizState* state, int resourceId, int medium);
// The question panel's close: deletes the last clip file written and the clip
// folder with whatever it still holds.
void DeleteClipFile();

// Removes, under `base`, the clip folders of players that no longer run: only
// folders named as ours, owned by this user, whose process id is not in use;
// links are never followed. Everything else is left alone.
void RemoveStaleClipFolders(const std::string& base);

// For tests: the player of question n, null when it has none; the folder the
// clips go to ("" until the first clip is written, and again once it is
// removed); the folder under which clip folders are made.
const MediaPlayer* ClipPlayer(int n);
std::string ClipFolder();
std::string ClipFolderBase();
