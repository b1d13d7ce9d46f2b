#include "panels/media_clips.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "panels/control_ids.h"
#include "platform/media_player.h"
#include "platform/win_api.h"
#include "quiz/clip_type.h"
#include "quiz/quiz_state.h"

namespace {

constexpr int MEDIUM_SOUND = 1;
constexpr int MEDIUM_VIDEO = 2;
// A clip's full name: the clip folder's path and ploxaNNN.EXT.
constexpr int CLIP_FILE_NAME_SIZE = PATH_MAX;
// Longest base folder taken from the environment; the rest of the name is short.
constexpr std::size_t MAX_BASE_LENGTH = 1024;
constexpr std::string_view CLIP_FOLDER_PREFIX = "ploxa-clips-";
constexpr std::size_t CLIP_FOLDER_RANDOM_LENGTH = 6;  // mkdtemp's XXXXXX
// The player never makes folders in its clip folder; anything deeper than this
// was put there by someone else and is left.
constexpr int MAX_REMOVAL_DEPTH = 8;

// One per question, filled while the question panel is built. The player
// carries its own transport controls (play, stop).
struct MediaSlot {
  HWND host = nullptr;
  MediaPlayer player;
};

MediaSlot mediaSlots[MAX_QUESTIONS + 1];  // indexed by question number from 1
int currentClip = 0;                      // question whose clip was started last
char clipFileName[CLIP_FILE_NAME_SIZE] = "";
std::string clipFolder;  // this player's own clip folder; "" until made

bool MediaKind(const QuizState* state) {
  return state != nullptr && (state->quizKind == KIND_SOUND || state->quizKind == KIND_VIDEO);
}

bool ValidQuestion(int n) { return n >= 1 && n <= MAX_QUESTIONS; }

// A file descriptor, closed when it goes.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }

 private:
  int fd_;
};

struct DirCloser {
  void operator()(DIR* dir) const { ::closedir(dir); }
};
using DirHandle = std::unique_ptr<DIR, DirCloser>;

// The names in the folder open as `fd`, without "." and "..". The listing is
// taken whole first, so that removing entries does not disturb it.
std::vector<std::string> FolderEntries(int fd) {
  std::vector<std::string> names;
  const int own = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (own < 0) return names;
  DirHandle dir(::fdopendir(own));
  if (!dir) {
    ::close(own);
    return names;
  }
  ::rewinddir(dir.get());
  while (const dirent* entry = ::readdir(dir.get())) {
    const std::string_view name = entry->d_name;
    if (name != "." && name != "..") names.emplace_back(name);
  }
  return names;
}

// Opens `name` in the folder `parent` as a folder, never through a link.
FileDescriptor OpenFolderAt(int parent, const char* name) {
  return FileDescriptor(::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
}

// Opens a base folder, which may well be reached through a link (a runtime
// or temporary folder set up that way); only what lies inside is never
// followed.
FileDescriptor OpenBaseFolder(const std::string& path) {
  return FileDescriptor(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC));
}

// Removes everything in the folder open as `fd`. unlinkat removes a link
// itself, never what it points to, and a subfolder is opened without
// following links, so nothing outside the folder is touched.
void EmptyFolder(int fd, int depth) {
  for (const std::string& name : FolderEntries(fd)) {
    if (::unlinkat(fd, name.c_str(), 0) == 0 || depth >= MAX_REMOVAL_DEPTH) continue;
    const FileDescriptor sub = OpenFolderAt(fd, name.c_str());
    if (!sub.valid()) continue;
    EmptyFolder(sub.get(), depth + 1);
    ::unlinkat(fd, name.c_str(), AT_REMOVEDIR);
  }
}

// Removes folder `name` of `parent` with everything in it, provided it is a
// folder (not a link to one) that this user owns.
void RemoveOwnFolderAt(int parent, const char* name) {
  const FileDescriptor folder = OpenFolderAt(parent, name);
  struct stat info {};
  if (!folder.valid() || ::fstat(folder.get(), &info) != 0) return;
  if (!S_ISDIR(info.st_mode) || info.st_uid != ::geteuid()) return;
  EmptyFolder(folder.get(), 0);
  ::unlinkat(parent, name, AT_REMOVEDIR);
}

// The process id in a clip folder's name "ploxa-clips-<pid>-XXXXXX"; 0 when
// the name is not one of ours.
pid_t ClipFolderPid(std::string_view name) {
  if (!name.starts_with(CLIP_FOLDER_PREFIX)) return 0;
  name.remove_prefix(CLIP_FOLDER_PREFIX.size());
  const std::size_t dash = name.find('-');
  if (dash == std::string_view::npos || dash == 0 || dash > 10 || name[0] == '0') return 0;
  long long pid = 0;
  for (const char c : name.substr(0, dash)) {
    if (c < '0' || c > '9') return 0;
    pid = pid * 10 + (c - '0');
  }
  if (pid > INT_MAX) return 0;
  const std::string_view random = name.substr(dash + 1);
  if (random.size() != CLIP_FOLDER_RANDOM_LENGTH) return 0;
  for (const char c : random) {
    const bool alnum = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    if (!alnum) return 0;
  }
  return static_cast<pid_t>(pid);
}

// Whether process `pid` is gone. A process of another user still runs
// (EPERM); a pid taken by an unrelated process keeps the folder, which is
// harmless.
bool ProcessGone(pid_t pid) { return ::kill(pid, 0) != 0 && errno == ESRCH; }

// A base folder from the environment: an absolute path of plain ASCII (the
// media player reads names as code page 1252) naming a folder.
bool UsableBase(const char* value) {
  if (value == nullptr || value[0] != '/') return false;
  const std::string_view path = value;
  if (path.size() > MAX_BASE_LENGTH) return false;
  for (const char c : path) {
    if (c < 0x20 || c > 0x7E) return false;
  }
  struct stat info {};
  return ::stat(value, &info) == 0 && S_ISDIR(info.st_mode);
}

void RemoveClipFolder() {
  if (clipFolder.empty()) return;
  const std::size_t slash = clipFolder.rfind('/');
  const std::string parent = slash == 0 ? "/" : clipFolder.substr(0, slash);
  const FileDescriptor base = OpenBaseFolder(parent);
  if (base.valid()) RemoveOwnFolderAt(base.get(), clipFolder.c_str() + slash + 1);
  clipFolder.clear();
  clipFileName[0] = '\0';
}

// This player's clip folder, made on first use; false when it cannot be made.
bool EnsureClipFolder() {
  if (!clipFolder.empty()) return true;
  std::string base = ClipFolderBase();
  if (!base.ends_with('/')) base += '/';
  std::string pattern = base + std::string(CLIP_FOLDER_PREFIX) + std::to_string(::getpid()) + "-XXXXXX";
  // mkdtemp makes it 0700 and never reuses an existing name.
  if (::mkdtemp(pattern.data()) == nullptr) return false;
  clipFolder = pattern;
  return true;
}

void ShowClipFailure(int medium) {
  if (medium == MEDIUM_SOUND) {
    MessageBoxA(nullptr, "Impossible de charger le fichier audio.", "Ploxa", MB_OK);
  } else if (medium == MEDIUM_VIDEO) {
    MessageBoxA(nullptr, "Impossible de charger le fichier vid\xE9" "o.", "Ploxa", MB_OK);
  }
}

// Writes every byte to a new regular file; false when it cannot. Whatever
// stands under the name, the open can neither follow a link nor wait on a
// FIFO or a device, and only a regular file takes the bytes.
bool WriteClipFile(const char* name, std::span<const std::uint8_t> bytes) {
  const FileDescriptor file(
      ::open(name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600));
  if (!file.valid()) return false;
  struct stat info {};
  if (::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
  while (!bytes.empty()) {
    const ssize_t n = ::write(file.get(), bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A partial clip is not played: it goes, and the write counts as failed.
      ::unlink(name);
      return false;
    }
    bytes = bytes.subspan(static_cast<std::size_t>(n));
  }
  return true;
}

void DeleteLastClip() {
  if (clipFileName[0] != '\0') ::unlink(clipFileName);
}

void StopEveryPlayer() {
  for (MediaSlot& slot : mediaSlots) slot.player.Stop();
}

void PlayClip(QuizState* state, int n) {
  StopEveryPlayer();
  DeleteLastClip();
  currentClip = n;
  if (ExtractMediaClip(state, QUESTION_PICTURE_ID + n, state->quizKind - 1) != 1) return;
  MediaPlayer& player = mediaSlots[n].player;
  player.Open(clipFileName);
  player.Play();
}

void StopClip() {
  if (!ValidQuestion(currentClip) || !mediaSlots[currentClip].player) return;
  char copy[CLIP_FILE_NAME_SIZE];
  lstrcpyA(copy, clipFileName);
  mediaSlots[currentClip].player.Stop();
  if (copy[0] != '\0') ::unlink(copy);
}

}  // namespace

void StartMediaSupport(QuizState* state) {
  if (!MediaKind(state)) return;
  currentClip = 0;
  clipFileName[0] = '\0';
  RemoveStaleClipFolders(ClipFolderBase());
}

void StopMediaSupport(QuizState* state, HWND mainWindow) {
  if (!MediaKind(state)) return;
  DestroyWindow(mainWindow);
  // The players go before the Qt application does, and before their files.
  for (MediaSlot& slot : mediaSlots) slot = MediaSlot{};
  currentClip = 0;
  RemoveClipFolder();
}

bool CreateClipPlayer(QuizState*, HWND cell, int n) {
  if (!ValidQuestion(n)) return false;
  MediaSlot& slot = mediaSlots[n];
  slot.host = cell;
  slot.player = MediaPlayer::Create(cell);
  if (!slot.player) return false;
  slot.player.SetUiMode("none");
  return true;
}

void HandleClipCommand(QuizState* state, HWND, WPARAM command) {
  // A click: the whole parameter is the button's id (notification 0).
  const auto id = static_cast<long long>(command);
  if (id > PLAY_BUTTON_ID && id <= PLAY_BUTTON_ID + MAX_QUESTIONS) {
    PlayClip(state, static_cast<int>(id - PLAY_BUTTON_ID));
  } else if (id > STOP_BUTTON_ID && id <= STOP_BUTTON_ID + MAX_QUESTIONS) {
    StopClip();
  }
}

int ExtractMediaClip(QuizState*, int resourceId, int medium) {
  HMODULE module = GetModuleHandleA(nullptr);
  HRSRC found = FindResourceA(module, MAKEINTRESOURCEA(resourceId), "IMG");
  if (found == nullptr) return 0;
  const DWORD size = SizeofResource(module, found);
  HGLOBAL loaded = LoadResource(module, found);
  if (loaded == nullptr) {
    ShowClipFailure(medium);
    return 0;
  }
  const auto* bytes = static_cast<const std::uint8_t*>(LockResource(loaded));
  if (bytes == nullptr) {
    FreeResource(loaded);
    return 0;
  }
  const std::span<const std::uint8_t> clip(bytes, size);

  // The clip goes to the player's own folder, never the current one, whatever
  // the quiz's media folder says. A name that does not fit is refused rather
  // than cut to another file's name.
  bool written = false;
  if (EnsureClipFolder()) {
    char name[CLIP_FILE_NAME_SIZE];
    const int length =
        std::snprintf(name, sizeof name, "%s/ploxa%d.%s", clipFolder.c_str(), resourceId, ClipExtension(clip));
    if (length > 0 && length < static_cast<int>(sizeof name)) {
      lstrcpyA(clipFileName, name);
      written = WriteClipFile(clipFileName, clip);
    }
  }
  FreeResource(loaded);
  if (!written) {
    ShowClipFailure(medium);
    return 0;
  }
  return 1;
}

void DeleteClipFile() {
  DeleteLastClip();
  RemoveClipFolder();
}

void RemoveStaleClipFolders(const std::string& base) {
  const FileDescriptor folder = OpenBaseFolder(base);
  if (!folder.valid()) return;
  const uid_t self = ::geteuid();
  for (const std::string& name : FolderEntries(folder.get())) {
    const pid_t pid = ClipFolderPid(name);
    if (pid <= 0) continue;
    struct stat info {};
    if (::fstatat(folder.get(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (!S_ISDIR(info.st_mode) || info.st_uid != self || !ProcessGone(pid)) continue;
    RemoveOwnFolderAt(folder.get(), name.c_str());
  }
}

const MediaPlayer* ClipPlayer(int n) {
  if (!ValidQuestion(n) || !mediaSlots[n].player) return nullptr;
  return &mediaSlots[n].player;
}

std::string ClipFolder() { return clipFolder; }

std::string ClipFolderBase() {
  for (const char* variable : {"XDG_RUNTIME_DIR", "TMPDIR"}) {
    const char* value = std::getenv(variable);
    if (!UsableBase(value)) continue;
    std::string base = value;
    while (base.size() > 1 && base.ends_with('/')) base.pop_back();
    return base;
  }
  return "/tmp";
}
