/*
 * Reads and saves the progress file. Save follows only this user's links to a target and checks
 * that the opened file is the same regular file lstat saw. It reads the old bytes, builds the new
 * ones, and writes them to an unnamed O_TMPFILE file in the same folder, or to a mkostemp file
 * when the file system lacks O_TMPFILE. That file is flushed, given a temporary name and renamed
 * over the target. When the folder takes no new file, or the owner cannot be kept, the old file is
 * rewritten in place through a writer opened before anything was made. ProgressReader maps the
 * target once and hands out its lines through ReadProgressLine.
 */
#include "panels/progress_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <locale.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

namespace {

SavePhaseHook savePhaseHook = nullptr;

// Reports a save phase to the hook set by SetSavePhaseHook; without one it does nothing.
void Reached(SavePhase phase) {
  if (savePhaseHook != nullptr) savePhaseHook(phase);
}

// Closes a descriptor when it goes.
class Descriptor {
 public:
  explicit Descriptor(int fd = -1) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int Get() const { return fd_; }
  void Reset(int fd) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }
  bool Valid() const { return fd_ >= 0; }
  // Clears the descriptor before closing it, so the destructor never closes it a second time, even
  // when close fails; true when nothing was held.
  bool Close() {
    const int fd = fd_;
    fd_ = -1;
    return fd < 0 || ::close(fd) == 0;
  }

 private:
  int fd_;
};

// Repeats write over short writes and retries EINTR; false leaves errno from the failing write.
bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// Where the name leads: the name itself when it is no link, else the file at
// the end of its links, each of which must belong to this user. `info` is the
// lstat of the returned path. ENOENT only when nothing at all has the name.
int ResolveLinks(std::string path, std::string& target, struct stat& info) {
  // At most 40 names are examined before the loop gives ELOOP.
  for (int hops = 0; hops < 40; ++hops) {
    if (::lstat(path.c_str(), &info) != 0) {
      // ENOENT on the first name means the name is free, which Save takes as a new file; after a
      // hop it means a link leads nowhere.
      return hops > 0 && errno == ENOENT ? PROGRESS_DANGLING_LINK : errno;
    }
    if (!S_ISLNK(info.st_mode)) {
      target = path;
      return 0;
    }
    if (info.st_uid != ::geteuid()) return PROGRESS_FOREIGN_LINK;
    // readlink does not terminate its result, so the buffer is cut to the length it returns.
    std::string next(PATH_MAX, '\0');
    const ssize_t n = ::readlink(path.c_str(), next.data(), next.size());
    if (n < 0) return errno;
    next.resize(static_cast<std::size_t>(n));
    if (next.empty()) return PROGRESS_DANGLING_LINK;
    // A relative link is taken from the link's own folder: "/home/u/p.txt" holding "data/p.txt"
    // leads to "/home/u/data/p.txt".
    if (next[0] != '/') {
      const std::size_t slash = path.rfind('/');
      if (slash != std::string::npos) next = path.substr(0, slash + 1) + next;
    }
    path = next;
  }
  return ELOOP;
}

// 0 for a regular file, EISDIR for a folder, PROGRESS_NOT_A_REGULAR_FILE for anything else.
int TypeError(const struct stat& info) {
  if (S_ISDIR(info.st_mode)) return EISDIR;
  return S_ISREG(info.st_mode) ? 0 : PROGRESS_NOT_A_REGULAR_FILE;
}

// Same device and inode, and still regular, means the name was not swapped between lstat and open.
bool SameFile(int fd, const struct stat& expected) {
  struct stat now {};
  return ::fstat(fd, &now) == 0 && S_ISREG(now.st_mode) && now.st_dev == expected.st_dev &&
         now.st_ino == expected.st_ino;
}

// Opens the regular file `target` (no link: ResolveLinks gave it) without
// blocking; -1 with errno set, or EXDEV when it changed since `info` was taken.
int OpenRegular(const std::string& target, int access, const struct stat& info) {
  // O_NONBLOCK keeps a FIFO put at the name from blocking the open, and O_NOFOLLOW refuses a link
  // put there since ResolveLinks ran.
  const int fd = ::open(target.c_str(), access | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return -1;
  if (!SameFile(fd, info)) {
    ::close(fd);
    errno = EXDEV;
    return -1;
  }
  return fd;
}

// Reads until end of file in 64 KiB steps, retrying EINTR; false leaves errno from the failing
// read.
bool ReadAll(int fd, std::string& out) {
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n == 0) return true;
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    out.append(buffer, static_cast<std::size_t>(n));
  }
}

// "p.txt" gives ".", "/p.txt" gives "/", "/a/p.txt" gives "/a".
std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Temporary files are named "." + the file's name + ".ploxa-PID-N". One whose
// process is gone was left by a save that died between naming and renaming it.
std::string TemporaryPrefix(const std::string& target) { return "." + NameOf(target) + ".ploxa-"; }

// Removes this file's temporaries whose process is gone.
void RemoveAbandonedTemporaries(const std::string& folder, const std::string& target) {
  const std::string prefix = TemporaryPrefix(target);
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (name.compare(0, prefix.size(), prefix) != 0) continue;
    // strtol stops at the "-" after the pid, so ".p.txt.ploxa-4312-0" gives 4312.
    const long pid = std::strtol(name.c_str() + prefix.size(), nullptr, 10);
    // Only ESRCH removes a file; EPERM means the process exists under another user, and its file
    // is kept.
    if (pid > 0 && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) {
      ::unlinkat(::dirfd(dir), name.c_str(), 0);
    }
  }
  ::closedir(dir);
}

// umask cannot be read without setting it, so it is set to 0 and put back at once.
mode_t CurrentUmask() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return mask;
}

bool WriteInPlace(int fd, std::string_view content) {
  // Truncates, rewinds and writes from offset 0, then flushes; false leaves errno from the first
  // step that failed.
  return ::ftruncate(fd, 0) == 0 && ::lseek(fd, 0, SEEK_SET) == 0 && WriteAll(fd, content) && ::fsync(fd) == 0;
}

// The save itself: `makeContent` turns the old file's bytes ("" when there is
// none) into the new ones.
int Save(const std::string& path, const std::function<std::string(const std::string&)>& makeContent) {
  std::string target;
  struct stat old {};
  // ENOENT puts a new file at the name itself; any other failure, such as a foreign or dangling
  // link, stops the save before anything is written.
  const int found = ResolveLinks(path, target, old);
  const bool exists = found == 0;
  if (found == ENOENT) target = path;
  else if (found != 0) return found;

  std::string oldBytes;
  Descriptor writer;
  // The reader and writer are both opened before any new file is made, so a file this user cannot
  // read or write fails with nothing written; the writer serves the in-place fallback.
  if (exists) {
    if (const int type = TypeError(old); type != 0) return type;
    // Read-only for everyone: the file says it must not change, whoever runs the player.
    if ((old.st_mode & 0222) == 0) return EACCES;
    Descriptor reader(OpenRegular(target, O_RDONLY, old));
    if (!reader.Valid()) return errno == EACCES ? PROGRESS_UNREADABLE : errno;
    if (!ReadAll(reader.Get(), oldBytes)) return errno;
    writer.Reset(OpenRegular(target, O_WRONLY, old));
    if (!writer.Valid()) return errno;
  }
  const std::string content = makeContent(oldBytes);
  const std::string folder = FolderOf(target);
  // An existing file keeps all its mode bits; a new one gets 0666 less the umask, so umask 022
  // gives 0644.
  const mode_t mode = exists ? (old.st_mode & 07777) : (0666 & ~CurrentUmask());
  // When owner or group differ from the effective ids, the replacement must be chowned to them.
  const bool keepOwner = exists && (old.st_uid != ::geteuid() || old.st_gid != ::getegid());
  auto inPlace = [&] { return WriteInPlace(writer.Get(), content) ? 0 : errno; };

  // An unnamed file first: a save that dies before it is named leaves nothing behind.
  bool unnamed = true;
  std::string temporary;
  Descriptor fd(::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600));
  // These errors mean the file system has no O_TMPFILE; mkostemp then makes a named file
  // ".name.ploxa-PID-XXXXXX" beside the target.
  if (!fd.Valid() && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
    unnamed = false;
    temporary = folder + "/" + TemporaryPrefix(target) + std::to_string(::getpid()) + "-XXXXXX";
    fd.Reset(::mkostemp(temporary.data(), O_CLOEXEC));
  }
  if (!fd.Valid()) {
    const int error = errno;
    const bool folderRefuses = error == EACCES || error == EPERM || error == EROFS;
    // A folder that refuses new files still lets an existing file be rewritten in place; for a
    // free name the error is returned.
    return folderRefuses && exists ? inPlace() : error;
  }
  Reached(SavePhase::TemporaryOpened);

  // A named temporary is unlinked; an unnamed one disappears when its descriptor closes.
  auto abandon = [&](int error) {
    if (!unnamed) ::unlink(temporary.c_str());
    return error;
  };
  if (keepOwner && ::fchown(fd.Get(), old.st_uid, old.st_gid) != 0) {
    // Replacing would hand another user's file to this one: rewrite it instead.
    abandon(0);
    return inPlace();
  }
  // Content, mode and flush come before naming, so the name only ever shows a complete file.
  if (!WriteAll(fd.Get(), content) || ::fchmod(fd.Get(), mode) != 0 || ::fsync(fd.Get()) != 0) return abandon(errno);
  if (unnamed) {
    // The counter keeps names apart within the process and the pid keeps processes apart:
    // ".p.txt.ploxa-4312-0".
    static std::atomic<unsigned> counter{0};
    RemoveAbandonedTemporaries(folder, target);
    temporary = folder + "/" + TemporaryPrefix(target) + std::to_string(::getpid()) + "-" + std::to_string(counter++);
    const std::string self = "/proc/self/fd/" + std::to_string(fd.Get());
    // Linking through /proc/self/fd with AT_SYMLINK_FOLLOW gives the unnamed file its name.
    if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, temporary.c_str(), AT_SYMLINK_FOLLOW) != 0) {
      const int error = errno;
      return exists && (error == EACCES || error == EPERM) ? inPlace() : error;
    }
    unnamed = false;
    Reached(SavePhase::Named);
  }
  // A failed close can mean failed writes, so it stops the save before the rename.
  if (!fd.Close()) return abandon(errno);
  // The rename replaces the target in one step; when it fails the temporary is removed and the old
  // file stays.
  if (::rename(temporary.c_str(), target.c_str()) != 0) return abandon(errno);
  Reached(SavePhase::Renamed);

  // Flushing the folder makes the rename durable; its failure is not reported, as the file is
  // already in place.
  Descriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.Valid()) ::fsync(dir.Get());
  return 0;
}

// The old file's bytes past its first `lines` lines, as the reader counts them.
std::string_view LinesAfter(const std::string& bytes, std::size_t lines) {
  // Counts lines with ReadProgressLine, so lines end where the reader ends them: "a\r\nb\r\nc\r\n"
  // with 2 lines gives "c\r\n".
  const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
  std::size_t position = 0;
  char line[PROGRESS_LINE_SIZE];
  for (std::size_t i = 0; i < lines && position < bytes.size(); ++i) ReadProgressLine(data, bytes.size(), position, line);
  return std::string_view(bytes).substr(position);
}

}  // namespace

std::string ProgressFileName(const std::string& programFileName) {
  const std::size_t dot = programFileName.rfind('.');
  // "quiz.exe" gives "quiz.txt"; "quiz" gives "quiz.txt"; "x.txt" gives "x.txt", which the next
  // line turns into "x.txt.txt".
  std::string name = dot == std::string::npos ? programFileName + ".txt" : programFileName.substr(0, dot + 1) + "txt";
  if (name == programFileName) name += ".txt";
  return name;
}

void ReadProgressLine(const std::uint8_t* data, std::size_t size, std::size_t& position,
                      char (&line)[PROGRESS_LINE_SIZE]) {
  std::size_t length = 0;
  while (position < size && data[position] != '\r' && data[position] != '\n') {
    // Bytes past 259 are passed over but not stored: a 300-byte line keeps 259 and the position
    // moves past all 300.
    if (length < PROGRESS_LINE_SIZE - 1) line[length++] = static_cast<char>(data[position]);
    ++position;
  }
  line[length] = '\0';
  while (position < size && data[position] != '\n') ++position;
  if (position < size) ++position;
}

// An empty list gives an empty string.
std::string FormatProgress(const std::vector<std::string>& texts) {
  std::string out;
  for (const std::string& t : texts) out += t + "\r\n";
  return out;
}

void SetSavePhaseHook(SavePhaseHook hook) { savePhaseHook = hook; }

int WriteProgressFile(const std::string& path, std::string_view content) {
  // The old bytes are read by Save but not used.
  return Save(path, [content](const std::string&) { return std::string(content); });
}

int SaveProgressLines(const std::string& path, const std::vector<std::string>& texts) {
  return Save(path, [&texts](const std::string& old) {
    return FormatProgress(texts) + std::string(LinesAfter(old, texts.size()));
  });
}

ProgressReader::ProgressReader(const std::string& path) {
  std::string target;
  struct stat info {};
  // Any failure leaves the file unmapped, so HasData is false.
  if (ResolveLinks(path, target, info) != 0 || TypeError(info) != 0) return;
  Descriptor fd(OpenRegular(target, O_RDONLY, info));
  if (fd.Valid()) file_ = MappedFile::OfDescriptor(fd.Get());
}

std::string ProgressErrorReason(int error) {
  // Codes without a reason of their own fall through to the system's message.
  switch (error) {
    case EACCES:
    case EPERM: return "permission refus\xE9" "e";
    case ENOSPC: return "disque plein";
    case EDQUOT: return "quota de disque d\xE9pass\xE9";
    case EROFS: return "syst\xE8me de fichiers en lecture seule";
    case EISDIR: return "c'est un dossier";
    case PROGRESS_NOT_A_REGULAR_FILE: return "ce n'est pas un fichier ordinaire";
    case PROGRESS_FOREIGN_LINK: return "c'est un lien symbolique qui appartient \xE0 un autre utilisateur";
    case PROGRESS_DANGLING_LINK: return "c'est un lien symbolique qui ne m\xE8ne \xE0 aucun fichier";
    case PROGRESS_UNREADABLE: return "le fichier existant ne peut pas \xEAtre lu";
    case ENOENT: return "le dossier n'existe plus";
    case ENOTDIR: return "un \xE9l\xE9ment du chemin n'est pas un dossier";
    case ELOOP: return "trop de liens symboliques";
    case ENAMETOOLONG: return "nom trop long";
    case EIO: return "erreur d'entr\xE9" "e-sortie";
    case EMFILE:
    case ENFILE: return "trop de fichiers ouverts";
    case ENOMEM: return "m\xE9moire insuffisante";
    case ETXTBSY:
    case EBUSY: return "le fichier est en cours d'utilisation";
    case EXDEV: return "le fichier a chang\xE9 pendant l'enregistrement";
    default: break;
  }
  // The system's own words, in the C locale's plain ASCII whatever the user's locale.
  static const locale_t plain = ::newlocale(LC_ALL_MASK, "C", locale_t{});
  return plain != locale_t{} ? ::strerror_l(error, plain) : "erreur " + std::to_string(error);
}
