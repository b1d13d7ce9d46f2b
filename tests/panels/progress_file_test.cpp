/*
 * Tests the progress file module: how its name is derived from the program's name, how raw bytes
 * are split into fixed-size lines, how a reader behaves on missing or empty files, and how saves
 * replace the file whole. The save tests cover links, special files, other owners and lines kept
 * past the quiz's own. A final test forks a saving child, kills it at random moments, and checks
 * that the file on disk is always one complete save. ReadFile, FolderEntries and TempFolder give
 * every test a fresh folder and a way to inspect it afterwards. The kill test and the child share
 * phase counters through an anonymous shared mapping, filled by a save phase hook.
 */
#include "panels/progress_file.h"

#include <dirent.h>
#include <errno.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

// Reads raw bytes with no newline translation, so CR LF pairs survive; a path that cannot be
// opened yields an empty string, which the kill test relies on.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Lists a folder's entries in readdir order without "." and ".."; an unopenable folder gives an
// empty list. Callers compare only one-entry or empty lists, so order never matters.
std::vector<std::string> FolderEntries(const std::string& folder) {
  std::vector<std::string> names;
  DIR* d = ::opendir(folder.c_str());
  if (d == nullptr) return names;
  while (dirent* e = ::readdir(d)) {
    const std::string name = e->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  ::closedir(d);
  return names;
}

// Gives each test its own fresh folder, so cases never see each other's files.
class TempFolder {
 public:
  TempFolder() {
    std::string pattern = ::testing::TempDir() + "ploxa_progress_XXXXXX";
    // mkdtemp replaces the trailing XXXXXX in place to make a unique, newly created folder, whose
    // path is kept.
    path_ = ::mkdtemp(pattern.data());
  }
  // Removes the folder and all it holds, links and FIFOs included, even when an assertion left the
  // test early.
  ~TempFolder() { std::system(("rm -rf '" + path_ + "'").c_str()); }
  // Joins a relative name under the folder, e.g. folder / "real/quiz.txt".
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

// Only a trailing ".exe" or a bare trailing dot is dropped before ".txt" is added: "a.b.exe" gives
// "a.b.txt", but "x.txt" gives "x.txt.txt".
TEST(ProgressFile, NameFromTheProgramName) {
  const std::pair<const char*, const char*> cases[] = {
      {"capitales.exe", "capitales.txt"}, {"a.b.exe", "a.b.txt"}, {"capitales", "capitales.txt"},
      {"x.txt", "x.txt.txt"},             {"quiz.", "quiz.txt"},  {"ploxa", "ploxa.txt"},
  };
  for (const auto& [program, progress] : cases) EXPECT_EQ(ProgressFileName(program), progress) << program;
}

TEST(ProgressFile, ReadsLines) {
  struct Case {
    const char* name;
    std::string data;
    std::vector<std::string> lines;  // then empty lines past the end
  };
  // Each case feeds one buffer through successive ReadProgressLine calls that share position, the
  // way a reader walks a file field by field.
  const std::vector<Case> cases = {
      {"three questions, the second empty", "Paris\r\n\r\nLyon\r\n", {"Paris", "", "Lyon"}},
      {"LF alone ends a line", "Paris\nMarseille\nLyon", {"Paris", "Marseille", "Lyon"}},
      {"bytes between CR and LF are skipped", "a\rjunk\nb\r\n", {"a", "b"}},
      {"a long line is cut and its rest skipped", std::string(300, 'x') + "\r\nsuite\r\n",
       {std::string(259, 'x'), "suite"}},
      {"a zero byte ends the text", std::string("ab\0cd\r\nef\r\n", 11), {"ab", "ef"}},
      {"code page 1252 bytes kept", "\xE9t\xE9\r\n\xAB oui \xBB\r\n", {"\xE9t\xE9", "\xAB oui \xBB"}},
      {"last line without end", "un\r\ndeux", {"un", "deux"}},
      {"empty", "", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Passed as unsigned bytes, so code page 1252 bytes such as \xE9 keep their values.
    const auto* data = reinterpret_cast<const std::uint8_t*>(c.data.data());
    std::size_t position = 0;
    char line[PROGRESS_LINE_SIZE];
    for (const std::string& expected : c.lines) {
      ReadProgressLine(data, c.data.size(), position, line);
      EXPECT_EQ(std::string(line), expected);
    }
    // Two calls past the end check that reading beyond the data keeps returning empty lines
    // instead of failing or repeating text.
    for (int extra = 0; extra < 2; ++extra) {
      ReadProgressLine(data, c.data.size(), position, line);
      EXPECT_STREQ(line, "") << "fields past the file's lines start empty";
    }
  }
}

TEST(ProgressFile, ReaderOfMissingAndEmptyFiles) {
  TempFolder folder;
  // Starts with "x" so that an empty result proves NextLine cleared the buffer for a missing file.
  char line[PROGRESS_LINE_SIZE] = "x";
  ProgressReader missing(folder / "absent.txt");
  EXPECT_FALSE(missing.HasData());
  missing.NextLine(line);
  EXPECT_STREQ(line, "");
  std::ofstream(folder / "empty.txt").close();
  // An empty file counts as having no data, just like a missing one.
  EXPECT_FALSE(ProgressReader(folder / "empty.txt").HasData());
  std::ofstream(folder / "two.txt", std::ios::binary) << "Paris\r\nLyon\r\n";
  ProgressReader two(folder / "two.txt");
  two.NextLine(line);
  EXPECT_STREQ(line, "Paris");
  two.NextLine(line);
  EXPECT_STREQ(line, "Lyon");
}

TEST(ProgressFile, FormatIsOneCrLfLinePerField) {
  EXPECT_EQ(FormatProgress({"Paris", "", "Lyon"}), "Paris\r\n\r\nLyon\r\n");
  EXPECT_EQ(FormatProgress({}), "");
}

TEST(ProgressFile, SavesReplaceTheFileWhole) {
  TempFolder folder;
  const std::string path = folder / "quiz.txt";
  ASSERT_EQ(WriteProgressFile(path, "un\r\n"), 0);
  EXPECT_EQ(ReadFile(path), "un\r\n");

  ::chmod(path.c_str(), 0640);
  ASSERT_EQ(WriteProgressFile(path, "deux\r\n"), 0);
  EXPECT_EQ(ReadFile(path), "deux\r\n");
  struct stat info {};
  ::stat(path.c_str(), &info);
  // The mode set before the second save survives it, although the content was replaced.
  EXPECT_EQ(info.st_mode & 07777, 0640u) << "the file keeps its permissions";
  // Only quiz.txt remains, so the save left no temporary file behind.
  EXPECT_EQ(FolderEntries(folder.Path()), std::vector<std::string>{"quiz.txt"}) << "no temporary file left";
}

// Saving through a link writes into its target and leaves the name a link; lstat looks at the link
// itself.
TEST(ProgressFile, SymbolicLinkStaysALink) {
  TempFolder folder;
  ::mkdir((folder / "real").c_str(), 0755);
  std::ofstream(folder / "real/quiz.txt") << "ancien\r\n";
  ASSERT_EQ(::symlink("real/quiz.txt", (folder / "quiz.txt").c_str()), 0);
  ASSERT_EQ(WriteProgressFile(folder / "quiz.txt", "nouveau\r\n"), 0);
  struct stat info {};
  ::lstat((folder / "quiz.txt").c_str(), &info);
  EXPECT_TRUE(S_ISLNK(info.st_mode));
  EXPECT_EQ(ReadFile(folder / "real/quiz.txt"), "nouveau\r\n");
}

TEST(ProgressFile, FailedSaveLeavesTheOldFile) {
  TempFolder folder;
  ::mkdir((folder / "quiz.txt").c_str(), 0755);
  // A folder at the name fails with EISDIR and a missing parent folder with ENOENT; afterwards the
  // folder holds only the untouched quiz.txt folder.
  EXPECT_EQ(WriteProgressFile(folder / "quiz.txt", "x\r\n"), EISDIR) << "a folder is not replaced";
  EXPECT_EQ(WriteProgressFile(folder / "absent/quiz.txt", "x\r\n"), ENOENT);
  EXPECT_EQ(FolderEntries(folder.Path()), std::vector<std::string>{"quiz.txt"});
}

// A name prepared in a fresh folder: what the file holds afterwards, if it is
// still a regular file, and where else the save may have written.
struct HostileCase {
  const char* name;
  std::function<void(const TempFolder&)> prepare;  // makes quiz.txt (and what it leads to)
  int saveResult;                                   // what WriteProgressFile says
  bool readable;                                    // whether the reader finds data
  std::function<void(const TempFolder&)> check;     // what the folder holds afterwards
};

// A user id other than root's, used to give files and links another owner; chown and lchown to it
// need root.
constexpr uid_t kOtherUser = 65534;

void Write(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

// Uses lstat so that a link is described itself, not its target; a failed lstat leaves the
// structure zeroed.
struct stat LinkInfo(const std::string& path) {
  struct stat info {};
  ::lstat(path.c_str(), &info);
  return info;
}

// Special files and links at the progress file's name never block the player,
// never get replaced, and never lead a save somewhere it must not go. The
// tests run as root (as in CI): the read-only and other-owner rules must hold
// even then; the cases about other users fail without root.
TEST(ProgressFile, HostileNamesNeitherBlockNorGetReplaced) {
  const std::vector<HostileCase> cases = {
      {"a FIFO", [](const TempFolder& f) { ASSERT_EQ(::mkfifo((f / "quiz.txt").c_str(), 0666), 0); },
       PROGRESS_NOT_A_REGULAR_FILE, false,
       [](const TempFolder& f) { EXPECT_TRUE(S_ISFIFO(LinkInfo(f / "quiz.txt").st_mode)); }},
      {"a folder", [](const TempFolder& f) { ::mkdir((f / "quiz.txt").c_str(), 0755); }, EISDIR, false,
       [](const TempFolder& f) { EXPECT_TRUE(S_ISDIR(LinkInfo(f / "quiz.txt").st_mode)); }},
      {"a read-only file, even for root",
       [](const TempFolder& f) {
         // Mode 0444 must make the save fail with EACCES even for root, while the reader still
         // finds data.
         Write(f / "quiz.txt", "Paris\r\n");
         ::chmod((f / "quiz.txt").c_str(), 0444);
       },
       EACCES, true, [](const TempFolder& f) { EXPECT_EQ(ReadFile(f / "quiz.txt"), "Paris\r\n"); }},
      {"another user's file that root may write keeps its owner",
       [](const TempFolder& f) {
         Write(f / "quiz.txt", "Paris\r\n");
         ::chmod((f / "quiz.txt").c_str(), 0644);
         // Root writes into this file, yet owner, group and mode 0644 must stay as they were.
         ASSERT_EQ(::chown((f / "quiz.txt").c_str(), kOtherUser, kOtherUser), 0);
       },
       0, true,
       [](const TempFolder& f) {
         EXPECT_EQ(ReadFile(f / "quiz.txt"), "nouveau\r\n");
         EXPECT_EQ(LinkInfo(f / "quiz.txt").st_uid, kOtherUser);
         EXPECT_EQ(LinkInfo(f / "quiz.txt").st_gid, kOtherUser);
         EXPECT_EQ(LinkInfo(f / "quiz.txt").st_mode & 07777, 0644u);
       }},
      {"another user's link",
       [](const TempFolder& f) {
         Write(f / "cible", "Paris\r\n");
         ASSERT_EQ(::symlink("cible", (f / "quiz.txt").c_str()), 0);
         // lchown changes the owner of the link, not of its target.
         ASSERT_EQ(::lchown((f / "quiz.txt").c_str(), kOtherUser, kOtherUser), 0);
       },
       PROGRESS_FOREIGN_LINK, false,
       [](const TempFolder& f) {
         EXPECT_TRUE(S_ISLNK(LinkInfo(f / "quiz.txt").st_mode));
         EXPECT_EQ(ReadFile(f / "cible"), "Paris\r\n");
       }},
      {"our link through another user's link",
       [](const TempFolder& f) {
         Write(f / "cible", "Paris\r\n");
         ASSERT_EQ(::symlink("cible", (f / "relais").c_str()), 0);
         ASSERT_EQ(::lchown((f / "relais").c_str(), kOtherUser, kOtherUser), 0);
         // quiz.txt is our own link, but its chain passes through a link owned by another user, so
         // the whole chain is refused.
         ASSERT_EQ(::symlink("relais", (f / "quiz.txt").c_str()), 0);
       },
       PROGRESS_FOREIGN_LINK, false, [](const TempFolder& f) { EXPECT_EQ(ReadFile(f / "cible"), "Paris\r\n"); }},
      {"a dangling link creates nothing elsewhere",
       [](const TempFolder& f) {
         ::mkdir((f / "ailleurs").c_str(), 0755);
         // The target's folder exists but the target does not; the save must not create
         // ailleurs/cible.
         ASSERT_EQ(::symlink("ailleurs/cible", (f / "quiz.txt").c_str()), 0);
       },
       PROGRESS_DANGLING_LINK, false,
       [](const TempFolder& f) {
         EXPECT_TRUE(S_ISLNK(LinkInfo(f / "quiz.txt").st_mode));
         EXPECT_TRUE(FolderEntries(f / "ailleurs").empty());
       }},
      {"our link to a FIFO",
       [](const TempFolder& f) {
         ASSERT_EQ(::mkfifo((f / "tube").c_str(), 0666), 0);
         // A link to a FIFO is refused like the FIFO itself, and the reader must not block on it.
         ASSERT_EQ(::symlink("tube", (f / "quiz.txt").c_str()), 0);
       },
       PROGRESS_NOT_A_REGULAR_FILE, false, [](const TempFolder& f) { EXPECT_TRUE(S_ISFIFO(LinkInfo(f / "tube").st_mode)); }},
      {"our link to a file elsewhere: the target gets the bytes",
       [](const TempFolder& f) {
         ::mkdir((f / "ailleurs").c_str(), 0755);
         Write(f / "ailleurs/cible", "Paris\r\n");
         ASSERT_EQ(::symlink("ailleurs/cible", (f / "quiz.txt").c_str()), 0);
       },
       0, true,
       [](const TempFolder& f) {
         EXPECT_TRUE(S_ISLNK(LinkInfo(f / "quiz.txt").st_mode));
         EXPECT_EQ(ReadFile(f / "ailleurs/cible"), "nouveau\r\n");
       }},
  };
  // A special file that blocked an open would hang here: the alarm ends the test instead.
  ::alarm(60);
  for (const HostileCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Cases are picked out by their names; without root they cannot be prepared, so they are
    // reported as failures instead of being skipped silently.
    if (::geteuid() != 0 && std::string(c.name).find("another user") != std::string::npos) {
      ADD_FAILURE() << "this case needs root, to make files of another user";
      continue;
    }
    TempFolder folder;
    c.prepare(folder);
    // The reader runs before the save, so it sees only what prepare made.
    EXPECT_EQ(ProgressReader(folder / "quiz.txt").HasData(), c.readable);
    EXPECT_EQ(WriteProgressFile(folder / "quiz.txt", "nouveau\r\n"), c.saveResult);
    c.check(folder);
  }
  ::alarm(0);
}

// SaveProgressLines replaces only as many leading lines as there are texts and keeps every later
// byte, line endings included.
TEST(ProgressFile, ASaveKeepsEveryLinePastTheQuizsOwn) {
  struct Case {
    const char* name;
    std::string before;
    std::vector<std::string> texts;
    std::string after;
  };
  std::string thirty, thirtyAfter = "Rome\r\n";
  for (int i = 1; i <= 30; ++i) thirty += "ligne " + std::to_string(i) + "\r\n";
  thirtyAfter += thirty.substr(thirty.find('\n') + 1);
  const std::vector<Case> cases = {
      {"a 30-line file and a one-field quiz", thirty, {"Rome"}, thirtyAfter},
      {"no field at all", "Paris\r\nLyon\r\n", {}, "Paris\r\nLyon\r\n"},
      {"the kept lines stay byte for byte", "a\r\nb\nc\rjunk\nd", {"x"}, "x\r\nb\nc\rjunk\nd"},
      {"a quiz line's own bytes after CR are replaced", "a\rjunk\nb\r\n", {"x"}, "x\r\nb\r\n"},
      {"as many lines as fields", "a\r\nb\r\n", {"x", "y"}, "x\r\ny\r\n"},
      {"fewer lines than fields", "a\r\n", {"x", "y", "z"}, "x\r\ny\r\nz\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    Write(folder / "quiz.txt", c.before);
    ASSERT_EQ(SaveProgressLines(folder / "quiz.txt", c.texts), 0);
    EXPECT_EQ(ReadFile(folder / "quiz.txt"), c.after);
  }
}

// Where the saving child stood when it was killed, shared with the test.
struct SharedPhase {
  std::atomic<int> phase;  // -1 before the first save, else the last SavePhase reached
  std::atomic<int> round;  // round being saved
};
// A global, because the hook RecordPhase is a plain function pointer with no room for context.
SharedPhase* shared = nullptr;

// Runs in the child at each save phase; the store lands in shared memory the parent reads after
// the kill.
void RecordPhase(SavePhase phase) { shared->phase.store(static_cast<int>(phase)); }

// A different, large content per round; its first line names the round.
std::string Content(int round, const std::string& body) { return "round " + std::to_string(round) + "\r\n" + body; }

TEST(ProgressFile, KilledSavesLeaveOneWholeFile) {
  TempFolder folder;
  const std::string path = folder / "quiz.txt";
  // An anonymous MAP_SHARED page stays shared across fork, so the child's stores are visible to
  // the parent.
  void* page = ::mmap(nullptr, sizeof(SharedPhase), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(page, MAP_FAILED);
  // Placement new constructs the atomics in the shared page; brace initialisation zeroes them
  // before the child starts.
  shared = new (page) SharedPhase{};
  std::string body;
  // About two megabytes per save, so a write lasts long enough for kills to land inside it.
  for (int i = 0; body.size() < 2'000'000; ++i) body += "r\xE9ponse num\xE9ro " + std::to_string(i) + "\r\n";

  // A fixed seed makes the kill delays the same on every run.
  std::mt19937 random(20261211);
  std::uniform_int_distribution<int> delayMicroseconds(0, 40'000);
  // firstRound carries on from the last child's round, so every round number written during the
  // test is unique and names one content.
  int killedWhileTemporary = 0, killedWhileNamed = 0, firstRound = 1;
  const int kills = 200;
  for (int kill = 0; kill < kills; ++kill) {
    shared->phase.store(-1);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child never leaves this loop; it saves again and again until SIGKILL ends it.
    if (child == 0) {
      SetSavePhaseHook(RecordPhase);
      for (int round = firstRound;; ++round) {
        shared->round.store(round);
        WriteProgressFile(path, Content(round, body));
      }
    }
    // Kill at a random moment of the saving loop, once it runs. Every other kill
    // first waits for a temporary file to be open, so that the instants between
    // its opening and the rename are always well covered, however long the
    // checks before the opening take on this machine.
    while (shared->phase.load() == -1) std::this_thread::sleep_for(std::chrono::microseconds(100));
    // Even kills wait for TemporaryOpened, then sleep 0 to 1000 microseconds (40000 / 40); odd
    // kills sleep 0 to 40 milliseconds from the first phase.
    if (kill % 2 == 0) {
      while (shared->phase.load() != static_cast<int>(SavePhase::TemporaryOpened)) std::this_thread::yield();
      std::this_thread::sleep_for(std::chrono::microseconds(delayMicroseconds(random) / 40));
    } else {
      std::this_thread::sleep_for(std::chrono::microseconds(delayMicroseconds(random)));
    }
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    // Confirms the child died from the signal, not from an exit or a crash of its own.
    ASSERT_TRUE(WIFSIGNALED(status));

    const int phase = shared->phase.load();
    if (phase == static_cast<int>(SavePhase::TemporaryOpened)) ++killedWhileTemporary;
    // Named lies between the opening and the rename as well, so it counts towards both totals.
    if (phase == static_cast<int>(SavePhase::Named)) ++killedWhileNamed, ++killedWhileTemporary;
    // The child may have died during lastRound, so the file may hold that round or an earlier one,
    // never a later one.
    const int lastRound = shared->round.load();
    firstRound = lastRound + 1;

    const std::string saved = ReadFile(path);
    // A file that exists but reads as empty means a save cut short, which fails the stat check
    // below.
    if (saved.empty()) {
      // Only before the very first save of the test can there be no file.
      struct stat info {};
      ASSERT_NE(::stat(path.c_str(), &info), 0) << "kill " << kill << ": an empty progress file";
      continue;
    }
    // Skips the six bytes of "round " and reads the round number from the first line.
    const int round = std::atoi(saved.c_str() + 6);
    ASSERT_LE(round, lastRound);
    // Comparing the whole content proves the file is exactly one save, never a partial or mixed
    // one.
    ASSERT_TRUE(saved == Content(round, body)) << "kill " << kill << ": the file is not one whole save";
  }
  // A temporary file is named only just before its rename; one left by a
  // kill in that instant is removed by the next save, so at most the last
  // kill's can remain.
  const std::vector<std::string> left = FolderEntries(folder.Path());
  // Allows quiz.txt plus at most one leftover temporary file.
  EXPECT_LE(left.size(), 2u) << "temporary files pile up";
  // With 200 kills, at least 50 must land between opening and rename, or the dangerous window was
  // barely tested.
  EXPECT_GE(killedWhileTemporary * 4, kills) << "too few kills landed while a temporary file was open";
  RecordProperty("kills", kills);
  RecordProperty("killed between temporary file and rename", killedWhileTemporary);
  std::printf("%d kills, %d between the opening of the temporary file and the rename, %d after its naming\n", kills,
              killedWhileTemporary, killedWhileNamed);
  ::munmap(page, sizeof(SharedPhase));
}

}  // namespace
