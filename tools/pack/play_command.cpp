#include "tools/pack/play_command.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>

#include "tools/pack/messages.h"
#include "tools/pack/pack_commands.h"

namespace fs = std::filesystem;

const char* const PLAY_HELP =
    "Usage: ploxa-pack play QUIZ.toml [--player PATH]\n"
    "Builds QUIZ.toml as build does, into a new private folder under $TMPDIR (else\n"
    "/tmp), and plays it from there: each try starts with no answers, and nothing is\n"
    "left behind. The folder, with the program file and its progress file, is\n"
    "removed when the player closes, or when ploxa-pack is interrupted or ended\n"
    "(the player is asked to close first). The exit status is the player's, or the\n"
    "build's when it fails.\n"
    "\n"
    "  --player PATH   the player to copy (default, in the folder of ploxa-pack:\n"
    "                  'ploxa-noclips' for a text or pictures quiz, 'ploxa' for a\n"
    "                  sound or video quiz)\n";

namespace {

constexpr std::array<int, 3> PASSED_ON = {SIGINT, SIGTERM, SIGHUP};
constexpr int EXIT_NOT_STARTED = 127;
constexpr int EXIT_BY_SIGNAL = 128;

std::atomic<pid_t> playerPid{0};
volatile sig_atomic_t signalSeen = 0;

void PassOn(int signal) {
  signalSeen = signal;
  const pid_t pid = playerPid.load();
  if (pid > 0) ::kill(pid, signal);
}

// While it lives, the signals that end a terminal's program are passed on to
// the player instead of ending ploxa-pack, so that it outlives the player and
// removes the folder.
class SignalsPassedOn {
 public:
  SignalsPassedOn() {
    struct sigaction action {};
    action.sa_handler = PassOn;
    sigemptyset(&action.sa_mask);
    for (std::size_t i = 0; i < PASSED_ON.size(); ++i) sigaction(PASSED_ON[i], &action, &previous_[i]);
  }
  ~SignalsPassedOn() {
    for (std::size_t i = 0; i < PASSED_ON.size(); ++i) sigaction(PASSED_ON[i], &previous_[i], nullptr);
    signalSeen = 0;
  }
  SignalsPassedOn(const SignalsPassedOn&) = delete;
  SignalsPassedOn& operator=(const SignalsPassedOn&) = delete;

 private:
  std::array<struct sigaction, PASSED_ON.size()> previous_{};
};

// A folder of the user's alone, removed with all it holds.
class TemporaryFolder {
 public:
  static std::optional<TemporaryFolder> Make(std::string* problem) {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = (base != nullptr && *base != '\0' ? std::string(base) : std::string("/tmp")) +
                          "/ploxa-play-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) {
      *problem = Say("cannot make a temporary folder \"{1}\": {2}", {pattern, std::strerror(errno)});
      return std::nullopt;
    }
    TemporaryFolder folder;
    folder.path_ = pattern;
    return folder;
  }
  TemporaryFolder(TemporaryFolder&& other) noexcept : path_(std::move(other.path_)) { other.path_.clear(); }
  TemporaryFolder& operator=(TemporaryFolder&&) = delete;
  TemporaryFolder(const TemporaryFolder&) = delete;
  TemporaryFolder& operator=(const TemporaryFolder&) = delete;
  ~TemporaryFolder() {
    std::error_code ec;
    if (!path_.empty()) fs::remove_all(path_, ec);
  }

  const fs::path& Path() const { return path_; }

 private:
  TemporaryFolder() = default;
  fs::path path_;
};

// Blocks the signals passed on between the player's start and the record of
// its process id, so that none falls between the two unforwarded.
class SignalsHeld {
 public:
  SignalsHeld() {
    sigset_t held;
    sigemptyset(&held);
    for (int s : PASSED_ON) sigaddset(&held, s);
    pthread_sigmask(SIG_BLOCK, &held, &previous_);
  }
  ~SignalsHeld() { pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;

 private:
  sigset_t previous_{};
};

// Starts `program` with `folder` its current folder, in a process group of
// its own (a terminal's Ctrl-C reaches it once, through ploxa-pack). The
// signals passed on are caught here, so the player starts with their default
// actions even when ploxa-pack was started ignoring them.
pid_t StartPlayer(const fs::path& program, const fs::path& folder, std::string* problem) {
  posix_spawnattr_t attributes;
  posix_spawn_file_actions_t actions;
  posix_spawnattr_init(&attributes);
  posix_spawn_file_actions_init(&actions);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setpgroup(&attributes, 0);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETPGROUP);
  posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  std::string name = program.filename().string();
  char* argv[] = {name.data(), nullptr};
  pid_t pid = 0;
  const int error = posix_spawn(&pid, program.c_str(), &actions, &attributes, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  if (error != 0) {
    *problem = Say("cannot start \"{1}\": {2}", {program.string(), std::strerror(error)});
    if (error == EACCES) *problem += Say(" (programs may not run from that folder: set TMPDIR to another)");
    return -1;
  }
  return pid;
}

int WaitForPlayer(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return EXIT_NOT_STARTED;
  }
  if (WIFSIGNALED(status)) return EXIT_BY_SIGNAL + WTERMSIG(status);
  return WIFEXITED(status) ? WEXITSTATUS(status) : EXIT_NOT_STARTED;
}

int PlayUsage(std::ostream& err, const std::string& problem) { return UsageProblem(err, problem, PLAY_HELP); }

}  // namespace

int PlayQuiz(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  std::string input, player;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--player") {
      if (i + 1 >= args.size()) return PlayUsage(err, Say("{1} needs a value", {a}));
      player = args[++i];
    } else if (!a.empty() && a[0] == '-') {
      return PlayUsage(err, Say("unknown option {1}", {a}));
    } else if (input.empty()) {
      input = a;
    } else {
      return PlayUsage(err, Say("one quiz description at a time"));
    }
  }
  if (input.empty()) return PlayUsage(err, Say("play needs a quiz description"));

  const SignalsPassedOn passedOn;
  std::string problem;
  const std::optional<TemporaryFolder> folder = TemporaryFolder::Make(&problem);
  if (!folder) {
    err << "ploxa-pack: " << problem << '\n';
    return EXIT_QUIZ_ERROR;
  }
  // Named as build names it, so the window and its progress file are the quiz's own.
  fs::path name = DefaultProgramPath(input).filename();
  if (name.empty()) name = "quiz";
  const fs::path program = folder->Path() / name;
  std::vector<std::string> build = {"build", input, "-o", program.string()};
  if (!player.empty()) build.insert(build.end(), {"--player", player});
  if (const int status = RunPack(build, out, err); status != 0) return status;
  if (signalSeen != 0) return EXIT_BY_SIGNAL + signalSeen;

  pid_t pid = -1;
  {
    const SignalsHeld held;
    pid = StartPlayer(program, folder->Path(), &problem);
    if (pid > 0) playerPid = pid;
    // A signal that came after the build and before the player: it is the player's.
    if (pid > 0 && signalSeen != 0) ::kill(pid, signalSeen);
  }
  if (pid < 0) {
    err << "ploxa-pack: " << problem << '\n';
    return EXIT_QUIZ_ERROR;
  }
  const int status = WaitForPlayer(pid);
  playerPid = 0;
  return status;
}
