// The progress file: one CR LF line per answer field, code page 1252 texts,
// in the current folder, named after the program file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/program_image.h"

inline constexpr std::size_t PROGRESS_LINE_SIZE = 260;  // 259 bytes and the terminator

// The program's file name with everything after its last "." replaced by
// "txt"; a name without "." gets ".txt" appended, and so does a name that
// would otherwise be its own progress file (a program called x.txt).
std::string ProgressFileName(const std::string& programFileName);

// The next line from `position`: bytes up to CR or LF; after a CR everything up
// to the next LF is skipped; the position ends past the LF. The line keeps at
// most 259 bytes (the rest of a longer line is skipped) and ends at its first
// zero byte. Past the end, the line is empty.
void ReadProgressLine(const std::uint8_t* data, std::size_t size, std::size_t& position,
                      char (&line)[PROGRESS_LINE_SIZE]);

// Why a save failed or a file was not read: an errno value, or one of these.
inline constexpr int PROGRESS_NOT_A_REGULAR_FILE = -1;  // a FIFO, socket or device at the name
inline constexpr int PROGRESS_FOREIGN_LINK = -2;        // a link of another user on the way
inline constexpr int PROGRESS_DANGLING_LINK = -3;       // a link that leads to no file
inline constexpr int PROGRESS_UNREADABLE = -4;          // the file is there but cannot be read

// The reason for such a code, in French and code page 1252, as the player
// shows it after a colon: "permission refus\xE9e", "disque plein"...
std::string ProgressErrorReason(int error);

// The file as read once at start. Only a regular file is read; a link is
// followed only when every link on the way belongs to the user running the
// player. Anything else (missing, unreadable, empty, a folder, a FIFO, a
// device, another user's link) has no data and gives empty lines, and a
// special file never blocks the player.
class ProgressReader {
 public:
  explicit ProgressReader(const std::string& path);
  bool HasData() const { return file_.IsOpen(); }
  void NextLine(char (&line)[PROGRESS_LINE_SIZE]) {
    ReadProgressLine(file_.Bytes().data(), file_.Bytes().size(), position_, line);
  }

 private:
  MappedFile file_;
  std::size_t position_ = 0;
};

// The file's bytes for these texts, each followed by CR LF.
std::string FormatProgress(const std::vector<std::string>& texts);

// Replaces the file at `path` with `content`, so that it is always either the
// old file or the new one whole: the bytes go to a temporary file beside it,
// are flushed, and the temporary file is renamed over it; the file keeps its
// permissions and, where the user may give it, its owner. Returns 0 when saved,
// otherwise why nothing was saved, the old file then left as it was.
//
// A save goes only where creating the file anew would be allowed: the name is
// free, or holds a regular file that this user may read and write and that is
// not read-only (no write permission for anyone, which holds even for root).
// A link is followed only when it and every link after it belong to this
// user and the last leads to a regular file; the link stays a link and its
// target gets the bytes. Nothing is ever opened in a way that blocks on a
// special file. When the folder takes no new file (or the owner could not be
// kept) the file is rewritten in place instead.
int WriteProgressFile(const std::string& path, std::string_view content);

// Saves these texts as the file's first lines, each followed by CR LF, under
// the rules of WriteProgressFile; the lines the old file holds past as many
// lines are kept byte for byte, so a save never shortens the file.
int SaveProgressLines(const std::string& path, const std::vector<std::string>& texts);

// Where a save stands; tests use it to see where an interruption landed.
// Named: the temporary file got its name, just before the rename.
enum class SavePhase { TemporaryOpened, Named, Renamed };
using SavePhaseHook = void (*)(SavePhase);
void SetSavePhaseHook(SavePhaseHook hook);
