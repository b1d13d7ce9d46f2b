// Start-up of the player, in process and offscreen: the time from start to the
// first paint of the question panel with every cell in view painted, the time
// until every picture is in its cell (polled through the layer's STM_GETIMAGE,
// however the pictures are loaded), and the peak resident memory, each against
// a bare 544 x 375 QWidget measured in the same run.
//
// The driver builds the quizzes (startup_quizzes.h), then runs every case in a
// child process of its own, so that each peak memory is the case's alone, the
// cases interleaved round after round, and prints the medians.
//
//   bench_startup [--rounds N] [--work FOLDER]     the driver (5 rounds, ./startup-quizzes)
//   bench_startup --prepare FOLDER                 only builds the program files
//   bench_startup --case bare|PROGRAM-FILE         one measurement: "first-frame-ms pictures-ms peak-kB"
//   bench_startup --decoders PROGRAM-FILE          the decoders' own time for all its pictures, in ms
//
// The decoders' own time is each question picture decoded on one thread the
// way the player decodes it for its cell (a JPEG at its reduced scale, a PNG
// by the program's decoder into its rows), without fitting or bitmaps.
#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "panels/app_state.h"
#include "panels/control_ids.h"
#include "pictures/picture_loading.h"
#include "pictures/png_decoder.h"
#include "platform/picture_loader.h"
#include "platform/qt_access.h"
#include "platform/win_api.h"
#include "platform/win_resources.h"
#include "quiz/quiz_state.h"
#include "shell/startup.h"
#include "startup_quizzes.h"

namespace {

using Clock = std::chrono::steady_clock;
const Clock::time_point started = Clock::now();

double MillisecondsSinceStart() {
  return std::chrono::duration<double, std::milli>(Clock::now() - started).count();
}

// When each widget's first paint was over, in ms since the start.
std::map<const QObject*, double>& FirstPaints() {
  static std::map<const QObject*, double> paints;
  return paints;
}

class TimingApplication : public QApplication {
 public:
  using QApplication::QApplication;
  bool notify(QObject* receiver, QEvent* event) override {
    const bool paint = event->type() == QEvent::Paint;
    const bool handled = QApplication::notify(receiver, event);
    if (paint) FirstPaints().emplace(receiver, MillisecondsSinceStart());
    return handled;
  }
};

// The application the layer would make, with paints timed.
void MakeApplication() {
  static int argc = 1;
  static char name[] = "ploxa";
  static char* argv[] = {name, nullptr};
  QCoreApplication::setAttribute(Qt::AA_ForceRasterWidgets);
  auto* app = new TimingApplication(argc, argv);
  app->setQuitOnLastWindowClosed(false);
}

// When the widget or one of its descendants was first painted; negative if never.
double PaintedAt(const QWidget* widget) {
  const auto found = FirstPaints().find(widget);
  if (found != FirstPaints().end()) return found->second;
  for (const QWidget* child : widget->findChildren<QWidget*>()) {
    const auto inner = FirstPaints().find(child);
    if (inner != FirstPaints().end()) return inner->second;
  }
  return -1;
}

// The first frame: the panel and every child in its view painted; the time
// the last of them was, or negative while one is not.
double FirstFrameAt(HWND panel) {
  const QWidget* client = ploxa::win::ClientWidgetOf(panel);
  if (client == nullptr) return -1;
  double last = PaintedAt(client);
  if (last < 0) return -1;
  for (const QWidget* child : client->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    if (!child->isVisible() || child->size().isEmpty() || !child->geometry().intersects(client->rect())) continue;
    const double at = PaintedAt(child);
    if (at < 0) return -1;
    last = std::max(last, at);
  }
  return last;
}

// Whether every picture cell shows its picture; `cells` counts those that do,
// from the first. A cell keeps its picture once it has it (nothing is answered
// here), so each poll goes on from the first cell empty the time before and
// takes little from the window thread. The cells out of view are made once
// the first frame is painted.
bool AllPicturesIn(HWND panel, int& cells) {
  const QuizState* quiz = TheQuizState();
  if (quiz == nullptr || quiz->quizKind != KIND_PICTURES) return true;
  for (; cells < quiz->questionCount; ++cells) {
    HWND cell = GetDlgItem(panel, PICTURE_CELL_ID + cells + 1);
    if (cell == nullptr || SendMessageA(cell, STM_GETIMAGE, IMAGE_BITMAP, 0) == 0) return false;
  }
  return true;
}

long PeakResidentKb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
  }
  return -1;
}

constexpr double GIVE_UP_MS = 120'000;

int MeasureBareWindow() {
  MakeApplication();
  QWidget window;
  window.resize(544, 375);
  window.show();
  QTimer poll;
  poll.setTimerType(Qt::PreciseTimer);
  double first = -1;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    first = PaintedAt(&window);
    if (first >= 0 || MillisecondsSinceStart() > GIVE_UP_MS) QCoreApplication::quit();
  });
  poll.start(1);
  QCoreApplication::exec();
  std::printf("%.2f %.2f %ld\n", first, first, PeakResidentKb());
  std::fflush(stdout);
  std::_Exit(first >= 0 ? 0 : 1);
}

int MeasurePlayer(const char* program) {
  MakeApplication();
  int boxes = 0;
  SetMessageBoxHook([&](HWND, std::string_view text, std::string_view, UINT) {
    if (boxes++ == 0) std::fprintf(stderr, "message box: %.*s\n", static_cast<int>(text.size()), text.data());
    return IDOK;
  });
  SetProgramFileForResources(program);
  PlayerWindows windows;
  if (!StartPlayer(GetModuleHandleA(nullptr), windows)) return 1;
  double first = -1, pictures = -1;
  int cells = 0;
  QTimer poll;
  poll.setTimerType(Qt::PreciseTimer);
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (first < 0) first = FirstFrameAt(windows.questions);
    if (pictures < 0 && AllPicturesIn(windows.questions, cells)) pictures = MillisecondsSinceStart();
    if ((first >= 0 && pictures >= 0) || MillisecondsSinceStart() > GIVE_UP_MS) PostQuitMessage(0);
  });
  poll.start(1);
  RunMessageLoop(windows);
  // A text quiz has no picture cells: its pictures are in with its first frame.
  if (cells == 0) pictures = first;
  std::printf("%.2f %.2f %ld\n", first, pictures, PeakResidentKb());
  std::fflush(stdout);
  std::_Exit(first >= 0 && pictures >= 0 && boxes == 0 ? 0 : 1);
}

// One picture's bytes by resource, as the player looks for them: "IMG", then
// a PNG stored as RT_RCDATA.
bool PictureBytes(int id, const std::uint8_t*& bytes, std::size_t& count, bool& png) {
  HMODULE module = GetModuleHandleA(nullptr);
  HRSRC resource = FindResourceA(module, MAKEINTRESOURCEA(id), "IMG");
  png = resource == nullptr;
  if (png) resource = FindResourceA(module, MAKEINTRESOURCEA(id), RT_RCDATA);
  if (resource == nullptr) return false;
  bytes = static_cast<const std::uint8_t*>(LockResource(LoadResource(module, resource)));
  count = SizeofResource(module, resource);
  return bytes != nullptr && count > 0;
}

bool DecodePng(const std::uint8_t* bytes, std::size_t count) {
  PngInfo info{};
  PngInit(info);
  bool decoded = false;
  if (PngAttachBytes(info, bytes, static_cast<std::uint32_t>(count)) && PngDecode(info)) {
    DibLayout layout{};
    std::uint32_t code = 0;
    if (PngFillBitmapInfo(info, layout, PNG_OUTPUT_NATURAL, code)) {
      std::vector<std::uint8_t> rows(PngBitmapBytes(layout));
      decoded = PngRenderRows(info, rows.data(), rows.size(), code) != FALSE;
    }
  }
  PngRelease(info);
  return decoded;
}

int MeasureDecoders(const char* program) {
  MakeApplication();
  SetProgramFileForResources(program);
  const ShownSize inCell = [](SIZE size) {
    const PictureDimensions fitted = FittedSize(size.cx, size.cy, CELL_WIDTH, CELL_WIDTH);
    return SIZE{fitted.width, fitted.height};
  };
  double total = 0;
  int pictures = 0;
  for (int n = 1;; ++n) {
    const std::uint8_t* bytes = nullptr;
    std::size_t count = 0;
    bool png = false;
    if (!PictureBytes(QUESTION_PICTURE_ID + n, bytes, count, png)) break;
    const double start = MillisecondsSinceStart();
    const bool decoded = png ? DecodePng(bytes, count) : static_cast<bool>(LoadPictureFromBytes(bytes, count, inCell));
    total += MillisecondsSinceStart() - start;
    if (!decoded) return 1;
    ++pictures;
  }
  std::printf("%.2f\n", total);
  std::fflush(stdout);
  std::_Exit(pictures > 0 ? 0 : 1);
}

struct Sample {
  double first = -1, pictures = -1;
  long peakKb = -1;
};

bool RunDecoders(const std::string& self, const std::string& program, double& ms) {
  FILE* child = popen(("'" + self + "' --decoders '" + program + "'").c_str(), "r");
  if (child == nullptr) return false;
  const int fields = std::fscanf(child, "%lf", &ms);
  return pclose(child) == 0 && fields == 1;
}

bool RunCase(const std::string& self, const std::string& argument, Sample& sample) {
  const std::string command = "'" + self + "' --case '" + argument + "'";
  FILE* child = popen(command.c_str(), "r");
  if (child == nullptr) return false;
  const int fields = std::fscanf(child, "%lf %lf %ld", &sample.first, &sample.pictures, &sample.peakKb);
  const int status = pclose(child);
  return fields == 3 && status == 0;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n == 0 ? 0 : n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

int Drive(const std::string& self, int rounds, const std::string& work) {
  std::vector<startupbench::BenchQuiz> quizzes;
  if (!startupbench::PrepareQuizzes(work, quizzes)) return 1;
  struct Case {
    std::string label, argument;
    std::uintmax_t fileBytes = 0;
    std::vector<double> first, pictures, peakMb, decoders;
  };
  std::vector<Case> cases(1);
  cases[0].label = "bare QWidget 544 x 375";
  cases[0].argument = "bare";
  for (const startupbench::BenchQuiz& quiz : quizzes) {
    Case& c = cases.emplace_back();
    c.label = quiz.label;
    c.argument = quiz.path;
    c.fileBytes = std::filesystem::file_size(quiz.path);
  }
  // The children run where no progress file of theirs lies.
  const std::string runs = std::filesystem::absolute(work + "/run").string();
  std::filesystem::create_directories(runs);
  if (::chdir(runs.c_str()) != 0) return 1;
  if (std::getenv("XDG_RUNTIME_DIR") == nullptr) {
    const std::string runtime = runs + "/runtime";
    std::filesystem::create_directories(runtime);
    std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
  }
  for (int round = 0; round < rounds; ++round) {
    for (Case& c : cases) {
      Sample sample;
      if (!RunCase(self, c.argument, sample)) {
        std::fprintf(stderr, "case %s failed in round %d\n", c.label.c_str(), round + 1);
        return 1;
      }
      c.first.push_back(sample.first);
      c.pictures.push_back(sample.pictures);
      c.peakMb.push_back(sample.peakKb / 1024.0);
      double decoders = 0;
      if (c.argument != "bare" && RunDecoders(self, c.argument, decoders)) c.decoders.push_back(decoders);
    }
    std::fprintf(stderr, "round %d of %d done\n", round + 1, rounds);
  }
  const double bare = Median(cases[0].first);
  const double barePeak = Median(cases[0].peakMb);
  std::printf("Start-up, offscreen, medians of %d interleaved rounds (ms since the process's main)\n", rounds);
  std::printf("%-34s %9s %12s %10s %9s %8s %10s\n", "case", "file MB", "first frame", "x bare", "pictures",
              "x bare", "peak MB");
  for (const Case& c : cases) {
    const double first = Median(c.first), pictures = Median(c.pictures);
    std::printf("%-34s %9.1f %12.1f %10.2f %9.1f %8.2f %10.1f\n", c.label.c_str(), c.fileBytes / 1e6, first,
                first / bare, pictures, pictures / bare, Median(c.peakMb));
  }
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  std::printf("\nThe decoders' own time for every picture, one thread, and the goal for every picture in its cell\n"
              "(that time / %u cores + 20 %%), against the time until the last picture was in, since the start and\n"
              "since the first frame:\n",
              cores);
  for (const Case& c : cases) {
    if (c.decoders.empty()) continue;
    const double own = Median(c.decoders);
    std::printf("%-34s decoders %7.1f ms  goal %7.1f ms  all in %7.1f ms, %7.1f ms after the first frame\n",
                c.label.c_str(), own, own / cores * 1.2, Median(c.pictures), Median(c.pictures) - Median(c.first));
  }
  std::printf("bare window peak: %.1f MB; runs: %s\n", barePeak, runs.c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = 5;
  std::string work = "startup-quizzes";
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--case" && i + 1 < argc) {
      const std::string which = argv[i + 1];
      return which == "bare" ? MeasureBareWindow() : MeasurePlayer(argv[i + 1]);
    }
    if (arg == "--decoders" && i + 1 < argc) return MeasureDecoders(argv[i + 1]);
    if (arg == "--prepare" && i + 1 < argc) {
      std::vector<startupbench::BenchQuiz> quizzes;
      return startupbench::PrepareQuizzes(argv[i + 1], quizzes) ? 0 : 1;
    }
    if (arg == "--rounds" && i + 1 < argc) {
      rounds = std::max(1, std::atoi(argv[++i]));
    } else if (arg == "--work" && i + 1 < argc) {
      work = argv[++i];
    } else {
      std::fprintf(stderr, "usage: %s [--rounds N] [--work FOLDER] | --prepare FOLDER | --case bare|PROGRAM\n",
                   argv[0]);
      return 2;
    }
  }
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  return Drive(std::filesystem::canonical("/proc/self/exe").string(), rounds, work);
}
