// Sound and video quizzes offscreen: play and stop buttons clicked with the
// mouse, the clip files they leave in the player's own clip folder (and never
// in the current folder, the test's own), which question's player plays, and
// the clip folders of players that died.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QTest>
#include <cerrno>
#include <cstring>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "panels/media_clips.h"
#include "platform/media_player.h"
#include "tests/app/player_fixture.h"
#include "tests/support/wav_clip.h"

namespace {

using namespace ploxa::test;
using Bytes = std::vector<std::uint8_t>;
using State = MediaPlayer::State;

constexpr int WAIT_MS = 15000;

const Bytes kTone = ToneWav(1500);

std::set<std::string> Entries(const std::string& folder) {
  std::set<std::string> names;
  if (folder.empty()) return names;
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return names;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.insert(name);
  }
  ::closedir(dir);
  return names;
}

bool Exists(const std::string& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0;
}

class Clips : public Player {
 protected:
  void TearDown() override {
    Player::TearDown();
    SetMediaPlayersAvailable(true);
  }

  // A quiz of `kindByte` (3 sound, 4 video) with the clips given by question
  // number; the window is made wide enough for every button to take clicks.
  void StartWithClips(int kindByte, int questions, const std::map<int, Bytes>& clips) {
    program_ = Folder() + "/quiz.exe";
    const TestQuiz quiz = CellQuiz(kindByte, questions, 1, 0);
    bundle::BundleWriter writer;
    writer.Add(bundle::ResourceType::Named("PATCH"), 104, CodedRecord(quiz.AnswersRecord()));
    writer.Add(bundle::ResourceType::Named("PATCH"), 105, CodedRecord(quiz.CodesRecord()));
    for (const auto& [n, bytes] : clips) writer.Add(bundle::ResourceType::Named("IMG"), 400 + n, bytes);
    const Bytes bundleBytes = writer.Finish();
    std::ofstream out(program_, std::ios::binary | std::ios::trunc);
    out << "\x7F" "ELF stand-in for the player";
    out.write(reinterpret_cast<const char*>(bundleBytes.data()), static_cast<std::streamsize>(bundleBytes.size()));
    out.close();
    StartProgram(program_);
    SetWindowPos(windows.main, nullptr, 0, 0, 1000, 700, SWP_NOMOVE | SWP_NOZORDER);
    PumpMessages(windows.questions);
  }

  void Click(int id) {
    ASSERT_NE(Q(id), nullptr) << "no button " << id;
    ClickAt(Q(id), QPoint(10, 10));
    PumpMessages(windows.questions);
  }

  // The clip files in the player's clip folder.
  static std::set<std::string> ClipFiles() { return Entries(ClipFolder()); }

  // What the current folder holds besides the quiz and its progress file.
  std::set<std::string> StrayFiles() const {
    std::set<std::string> names = Entries(Folder());
    names.erase("quiz.exe");
    names.erase("quiz.txt");
    return names;
  }

  static Bytes FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  static Bytes ClipBytes(const std::string& name) { return FileBytes(ClipFolder() + "/" + name); }

  static State StateOf(int n) {
    const MediaPlayer* player = ClipPlayer(n);
    return player == nullptr ? State::Stopped : player->GetState();
  }

  static bool Reaches(int n, State state) { return QTest::qWaitFor([&] { return StateOf(n) == state; }, WAIT_MS); }
};

TEST_F(Clips, PlayWritesTheClipToAPrivateFolderAndPlaysItAnyStopButtonStopsItAndDeletesTheFile) {
  StartWithClips(3, 6, {{2, kTone}, {3, kTone}, {5, kTone}});
  // Files of the user's that bear clips' names, in the folder the player was
  // started from: no play, stop or close touches them.
  const std::map<std::string, std::string> users = {{"ploxa402.WAV", "mine"}, {"ploxa403.WAV", "also mine"}};
  for (const auto& [name, bytes] : users) std::ofstream(Folder() + "/" + name, std::ios::binary) << bytes;
  const std::set<std::string> usersOnly = {"ploxa402.WAV", "ploxa403.WAV"};

  // A stop before any play does nothing: no folder, no file, no player starts.
  Click(7001);
  Click(7003);
  EXPECT_EQ(ClipFolder(), "");
  for (int n = 1; n <= 6; ++n) EXPECT_EQ(StateOf(n), State::Stopped) << "question " << n;

  Click(6003);
  const std::string folder = ClipFolder();
  ASSERT_NE(folder, "");
  EXPECT_EQ(folder.substr(0, folder.rfind('/')), ClipFolderBase());
  EXPECT_EQ(folder.substr(folder.rfind('/') + 1, 12), "ploxa-clips-");
  struct stat info {};
  ASSERT_EQ(::lstat(folder.c_str(), &info), 0);
  EXPECT_TRUE(S_ISDIR(info.st_mode));
  EXPECT_EQ(info.st_mode & 07777, 0700u) << "only its owner may look in or plant files";
  EXPECT_EQ(info.st_uid, ::geteuid());
  EXPECT_EQ(ClipFiles(), std::set<std::string>{"ploxa403.WAV"});
  EXPECT_EQ(ClipBytes("ploxa403.WAV"), kTone);
  EXPECT_TRUE(Reaches(3, State::Playing));
  EXPECT_EQ(StateOf(2), State::Stopped);
  EXPECT_EQ(StrayFiles(), usersOnly);

  Click(7005);
  EXPECT_EQ(StateOf(3), State::Stopped) << "question 5's stop button stops the clip that plays";
  EXPECT_EQ(ClipFiles(), std::set<std::string>{});
  EXPECT_TRUE(boxes.empty());

  Click(6002);
  EXPECT_TRUE(Reaches(2, State::Playing));
  Close();
  EXPECT_FALSE(Exists(folder)) << "the clip folder goes with the panel";
  EXPECT_EQ(StrayFiles(), usersOnly);
  for (const auto& [name, bytes] : users) EXPECT_EQ(FileBytes(Folder() + "/" + name), Bytes(bytes.begin(), bytes.end())) << name;
}

TEST_F(Clips, AnotherPlayStopsTheFirstClipAndReplacesItsFile) {
  StartWithClips(3, 6, {{2, kTone}, {3, kTone}});
  Click(6003);
  ASSERT_TRUE(Reaches(3, State::Playing));
  Click(6002);
  EXPECT_EQ(StateOf(3), State::Stopped);
  EXPECT_TRUE(Reaches(2, State::Playing));
  EXPECT_EQ(ClipFiles(), std::set<std::string>{"ploxa402.WAV"});

  // Question 6 has no clip: the others stop, nothing is written or said.
  Click(6006);
  EXPECT_EQ(StateOf(2), State::Stopped);
  EXPECT_EQ(ClipFiles(), std::set<std::string>{});
  EXPECT_TRUE(boxes.empty());
  EXPECT_EQ(StrayFiles(), std::set<std::string>{});
}

TEST_F(Clips, TheSameClipPlayedAgainIsWrittenAgainUnderTheSameNameAndRestarts) {
  StartWithClips(3, 3, {{3, kTone}});
  Click(6003);
  ASSERT_TRUE(Reaches(3, State::Playing));
  std::ofstream(ClipFolder() + "/ploxa403.WAV", std::ios::binary | std::ios::trunc) << "damaged";
  Click(6003);
  EXPECT_EQ(ClipBytes("ploxa403.WAV"), kTone);
  EXPECT_TRUE(Reaches(3, State::Playing));
}

// Play and stop clicked faster than a clip loads: each click lets the loading
// clip go without waiting for it (waiting is what froze the player, now and
// then, when a clip's streams were being linked at that very moment), and the
// last clip clicked plays.
TEST_F(Clips, PlayAndStopClickedFasterThanClipsLoadNeverHangAndTheLastClickedPlays) {
  StartWithClips(3, 3, {{1, kTone}, {2, kTone}, {3, kTone}});
  for (int i = 0; i < 120; ++i) Click(i % 4 == 3 ? 7001 + i % 3 : 6001 + i % 3);
  Click(6002);
  EXPECT_TRUE(Reaches(2, State::Playing));
  EXPECT_EQ(StateOf(1), State::Stopped);
  EXPECT_EQ(StateOf(3), State::Stopped);
  // It plays to its end, and meanwhile the clips let go finish loading and go.
  EXPECT_TRUE(Reaches(2, State::Stopped));
  EXPECT_EQ(ClipFiles(), std::set<std::string>{"ploxa402.WAV"});
  Click(7002);
  EXPECT_EQ(ClipFiles(), std::set<std::string>{});
  EXPECT_TRUE(boxes.empty());
}

struct NameCase {
  const char* name;
  Bytes clip;
  const char* file;
};

TEST_F(Clips, ClipFilesAreNamedByTheirResourceIdAndTypeAndHoldEveryByte) {
  const std::vector<NameCase> cases = {
      {"wave", kTone, "ploxa401.WAV"},
      {"mpeg audio f3", {0xFF, 0xF3, 0x44, 0xC4, 0, 0, 0, 0, 0, 0}, "ploxa402.MP3"},
      {"mpeg audio fb", {0xFF, 0xFB, 0x90, 0x64, 0, 0, 0, 0, 0, 0}, "ploxa403.XXX"},
      {"pack start", {0, 0, 1, 0xBA, 0x44, 0, 4, 0, 4, 1}, "ploxa404.MPG"},
      {"two bytes of riff", {0x52, 0x49}, "ploxa405.XXX"},
  };
  std::map<int, Bytes> clips;
  for (std::size_t i = 0; i < cases.size(); ++i) clips[static_cast<int>(i) + 1] = cases[i].clip;
  StartWithClips(3, static_cast<int>(cases.size()), clips);
  for (std::size_t i = 0; i < cases.size(); ++i) {
    Click(6001 + static_cast<int>(i));
    EXPECT_EQ(ClipFiles(), std::set<std::string>{cases[i].file}) << cases[i].name;
    EXPECT_EQ(ClipBytes(cases[i].file), cases[i].clip) << cases[i].name;
  }
  EXPECT_TRUE(boxes.empty()) << "a clip the player cannot read is its own business";
  EXPECT_EQ(StrayFiles(), std::set<std::string>{});
}

TEST_F(Clips, ClosingWhileAClipPlaysRemovesTheClipFolderAndLetsThePlayersGo) {
  StartWithClips(4, 3, {{1, kTone}});
  Click(6001);
  ASSERT_TRUE(Reaches(1, State::Playing));
  ASSERT_EQ(ClipFiles(), std::set<std::string>{"ploxa401.WAV"});
  const std::string folder = ClipFolder();
  // The question panel's own close removes the folder, before shutdown.
  SendMessageA(windows.questions, WM_CLOSE, 0, 0);
  EXPECT_FALSE(Exists(folder));
  EXPECT_EQ(ClipFolder(), "");
  Close();
  EXPECT_EQ(ClipPlayer(1), nullptr);
  EXPECT_EQ(StrayFiles(), std::set<std::string>{});
}

// Something other than a regular file under the clip's name in the clip
// folder: the open must neither wait on it nor write through it, and the
// player says the clip cannot be loaded instead of playing nothing.
enum class Planted { Fifo, FifoWithReader, Folder };

struct BlockedCase {
  const char* name;
  int kindByte;
  Planted planted;
  const char* message;
};

TEST_F(Clips, AClipThatCannotBeWrittenIsReportedAndNotPlayed) {
  const std::vector<BlockedCase> cases = {
      {"folder, video", 4, Planted::Folder, "Impossible de charger le fichier vid\xE9o."},
      {"fifo that a reader holds open, sound", 3, Planted::FifoWithReader, "Impossible de charger le fichier audio."},
      {"fifo, sound", 3, Planted::Fifo, "Impossible de charger le fichier audio."},
  };
  for (const BlockedCase& c : cases) {
    SCOPED_TRACE(c.name);
    boxes.clear();
    StartWithClips(c.kindByte, 3, {{1, kTone}, {2, kTone}});
    Click(6001);
    ASSERT_TRUE(Reaches(1, State::Playing));
    const std::string folder = ClipFolder();
    const std::string planted = folder + "/ploxa402.WAV";
    const bool fifo = c.planted != Planted::Folder;
    ASSERT_EQ(fifo ? ::mkfifo(planted.c_str(), 0600) : ::mkdir(planted.c_str(), 0700), 0) << std::strerror(errno);
    // With a reader the open itself succeeds; only a regular file may take the clip.
    const int reader = c.planted == Planted::FifoWithReader ? ::open(planted.c_str(), O_RDONLY | O_NONBLOCK) : -1;
    if (c.planted == Planted::FifoWithReader) {
      ASSERT_GE(reader, 0) << std::strerror(errno);
    }
    Click(6002);
    if (reader >= 0) ::close(reader);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, c.message);
    EXPECT_EQ(boxes[0].caption, "Ploxa");
    EXPECT_EQ(boxes[0].type, static_cast<UINT>(MB_OK));
    EXPECT_EQ(StateOf(1), State::Stopped);
    EXPECT_EQ(StateOf(2), State::Stopped);
    Close();
    EXPECT_FALSE(Exists(folder)) << "the folder goes with whatever was planted in it";
  }
}

// A clip folder's name for process `pid`.
std::string FolderOf(long long pid, const char* random) { return "ploxa-clips-" + std::to_string(pid) + "-" + random; }

void MakeFolderWithFile(const std::string& path) {
  ASSERT_EQ(::mkdir(path.c_str(), 0700), 0) << path << ": " << std::strerror(errno);
  std::ofstream(path + "/ploxa401.WAV") << "clip";
}

// The process id of a child that has ended and been reaped: no process has it
// (until the system hands it out again, long after the test).
pid_t DeadPid() {
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  if (child > 0) ::waitpid(child, nullptr, 0);
  return child;
}

TEST_F(Clips, AtStartTheClipFoldersOfPlayersThatDiedAreRemovedAndNothingElse) {
  const pid_t dead = DeadPid();
  ASSERT_GT(dead, 0);

  const std::string base = ClipFolderBase();
  const std::string outside = Folder() + "/outside";
  ASSERT_EQ(::mkdir(outside.c_str(), 0700), 0);
  std::ofstream(outside + "/keep.txt") << "keep";

  // The dead player's folder, with a clip, a folder and links to things
  // outside it: the links go, never what they point to.
  const std::string stale = base + "/" + FolderOf(dead, "Ab12Cd");
  MakeFolderWithFile(stale);
  ASSERT_EQ(::mkdir((stale + "/sub").c_str(), 0700), 0);
  std::ofstream(stale + "/sub/ploxa402.WAV") << "clip";
  ASSERT_EQ(::symlink(outside.c_str(), (stale + "/lien").c_str()), 0);
  ASSERT_EQ(::symlink((outside + "/keep.txt").c_str(), (stale + "/ploxa403.WAV").c_str()), 0);

  // What stays: a live player's folder, names not quite ours, a link and a
  // file under our name.
  std::vector<std::string> kept = {FolderOf(::getpid(), "Ab12Cd"), FolderOf(dead, "Ab12C"),
                                   FolderOf(dead, "Ab12Cd.old"),   "ploxa-clips-0" + std::to_string(dead) + "-Ab12Cd",
                                   "ploxa-clips--Ab12Cd",          "autre-" + std::to_string(dead) + "-Ab12Cd"};
  for (const std::string& name : kept) MakeFolderWithFile(base + "/" + name);
  const std::string link = FolderOf(dead, "Lien00");
  ASSERT_EQ(::symlink(outside.c_str(), (base + "/" + link).c_str()), 0);
  const std::string file = FolderOf(dead, "Fich00");
  std::ofstream(base + "/" + file) << "not a folder";
  kept.push_back(link);
  kept.push_back(file);
  // Another user's folder of a dead pid: only root can make one.
  if (::geteuid() == 0) {
    const std::string foreign = FolderOf(dead, "Autre0");
    MakeFolderWithFile(base + "/" + foreign);
    ASSERT_EQ(::chown((base + "/" + foreign).c_str(), 65534, 65534), 0);
    kept.push_back(foreign);
  }

  StartWithClips(3, 3, {{1, kTone}});
  EXPECT_FALSE(Exists(stale));
  EXPECT_EQ(FileBytes(outside + "/keep.txt"), Bytes({'k', 'e', 'e', 'p'}));
  for (const std::string& name : kept) {
    EXPECT_TRUE(Exists(base + "/" + name)) << name;
    std::system(("rm -rf '" + base + "/" + name + "'").c_str());
  }
  EXPECT_EQ(Entries(outside), std::set<std::string>{"keep.txt"});
}

TEST_F(Clips, WithoutAPlayerTheConstructionEndsAtTheFirstQuestion) {
  SetMediaPlayersAvailable(false);
  StartWithClips(4, 3, {{1, kTone}});
  EXPECT_NE(Q(9901), nullptr) << "the first media cell is made before its player";
  EXPECT_EQ(Q(4001), nullptr);
  EXPECT_EQ(Q(6001), nullptr);
  EXPECT_EQ(Q(9902), nullptr);
  EXPECT_TRUE(boxes.empty());
}

// The folder clip folders are made under: the runtime folder, else the
// temporary one, else /tmp; a value that is not an absolute ASCII path of a
// folder (which could put clips in the current folder or give the media
// player a name it cannot read) is passed over.
struct BaseCase {
  const char* name;
  std::optional<std::string> runtime;
  std::optional<std::string> temporary;
  std::string expected;
};

class SavedVariable {
 public:
  explicit SavedVariable(const char* name) : name_(name) {
    if (const char* value = std::getenv(name)) value_ = value;
  }
  ~SavedVariable() {
    if (value_) {
      ::setenv(name_, value_->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }
  SavedVariable(const SavedVariable&) = delete;
  SavedVariable& operator=(const SavedVariable&) = delete;

 private:
  const char* name_;
  std::optional<std::string> value_;
};

TEST(ClipFolderBase, IsTheRuntimeFolderElseTheTemporaryOneElseTmp) {
  char pattern[] = "/tmp/ploxa_base_XXXXXX";
  ASSERT_NE(::mkdtemp(pattern), nullptr);
  const std::string root = pattern;
  const std::string runtime = root + "/run", temporary = root + "/tmp", accented = root + "/d\xC3\xA9j\xC3\xA0";
  for (const std::string& folder : {runtime, temporary, accented}) ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
  char cwd[4096];
  const std::string previous = ::getcwd(cwd, sizeof cwd);
  ASSERT_EQ(::chdir(root.c_str()), 0);

  const std::vector<BaseCase> cases = {
      {"both", runtime, temporary, runtime},
      {"trailing slashes", runtime + "//", std::nullopt, runtime},
      {"no runtime folder", std::nullopt, temporary, temporary},
      {"empty runtime folder", "", temporary, temporary},
      {"relative runtime folder", "run", temporary, temporary},
      {"current folder", ".", ".", "/tmp"},
      {"missing runtime folder", root + "/missing", temporary, temporary},
      {"runtime folder is a file", root + "/file", temporary, temporary},
      {"accented runtime folder", accented, temporary, temporary},
      {"neither", std::nullopt, std::nullopt, "/tmp"},
  };
  std::ofstream(root + "/file") << "x";
  {
    const SavedVariable savedRuntime("XDG_RUNTIME_DIR"), savedTemporary("TMPDIR");
    for (const BaseCase& c : cases) {
      for (const auto& [variable, value] : {std::pair{"XDG_RUNTIME_DIR", c.runtime}, std::pair{"TMPDIR", c.temporary}}) {
        if (value) {
          ::setenv(variable, value->c_str(), 1);
        } else {
          ::unsetenv(variable);
        }
      }
      EXPECT_EQ(ClipFolderBase(), c.expected) << c.name;
    }
  }
  ::chdir(previous.c_str());
  std::system(("rm -rf '" + root + "'").c_str());
}

// A runtime folder reached through a link: the player's folder and a dead
// player's are still found and removed.
TEST_F(Clips, ClipFoldersUnderALinkedRuntimeFolderAreRemovedToo) {
  const std::string base = ClipFolderBase();
  const std::string link = Folder() + "/runtime-link";
  ASSERT_EQ(::symlink(base.c_str(), link.c_str()), 0);
  const pid_t dead = DeadPid();
  ASSERT_GT(dead, 0);
  const std::string stale = base + "/" + FolderOf(dead, "Lk12Cd");
  MakeFolderWithFile(stale);
  const SavedVariable savedRuntime("XDG_RUNTIME_DIR");
  ::setenv("XDG_RUNTIME_DIR", link.c_str(), 1);

  StartWithClips(3, 3, {{1, kTone}});
  EXPECT_FALSE(Exists(stale));
  Click(6001);
  const std::string folder = ClipFolder();
  ASSERT_EQ(folder.substr(0, link.size() + 1), link + "/");
  EXPECT_EQ(ClipFiles(), std::set<std::string>{"ploxa401.WAV"});
  Close();
  EXPECT_FALSE(Exists(base + folder.substr(link.size())));
}

}  // namespace
