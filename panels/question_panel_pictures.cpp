#include "panels/question_panel_pictures.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "panels/control_ids.h"
#include "pictures/picture_header.h"
#include "pictures/picture_queue.h"
#include "platform/picture_image.h"
#include "platform/qt_access.h"
#include "platform/win_api.h"

namespace {

struct CellPictures {
  int workers = -1;
  bool held = false;
  int waitingWorkers = 0;  // started at the panel's first paint
  std::unique_ptr<PictureQueue> queue;
  bool building = false;
  std::uint64_t nextSequence = 1;
  // The sequence of the picture each cell (by question) shows.
  std::map<int, std::uint64_t> shown;
  bool traced = false;
};

CellPictures& State() {
  static CellPictures state;  // its queue's threads are joined at exit at the latest
  return state;
}

// A picture resource as LoadPicture finds it: "IMG" for the picture loader,
// else a PNG stored as RT_RCDATA.
struct StoredPicture {
  const std::uint8_t* bytes;
  std::size_t count;
  PictureCoding coding;
  bool exchanged;  // an "IMG" id above 10000
};

std::optional<StoredPicture> FindStoredPicture(int id) {
  HINSTANCE module = GetModuleHandleA(nullptr);
  const LPCSTR name = MAKEINTRESOURCEA(static_cast<WORD>(id));
  if (HRSRC resource = FindResourceA(module, name, "IMG")) {
    if (HGLOBAL loaded = LoadResource(module, resource)) {
      return StoredPicture{static_cast<const std::uint8_t*>(LockResource(loaded)), SizeofResource(module, resource),
                           PictureCoding::Loader, id > 10000};
    }
  }
  HRSRC resource = FindResourceA(module, name, RT_RCDATA);
  HGLOBAL loaded = resource != nullptr ? LoadResource(module, resource) : nullptr;
  const std::size_t count = resource != nullptr ? SizeofResource(module, resource) : 0;
  if (loaded == nullptr || count == 0) return std::nullopt;
  return StoredPicture{static_cast<const std::uint8_t*>(LockResource(loaded)), count, PictureCoding::Png, false};
}

bool StartsAsPng(const std::uint8_t* bytes, std::size_t count) {
  static constexpr std::uint8_t kSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  return count >= sizeof kSignature && std::memcmp(bytes, kSignature, sizeof kSignature) == 0;
}

bool StartsAsJpeg(const std::uint8_t* bytes, std::size_t count) {
  return count >= 2 && bytes[0] == 0xFF && bytes[1] == 0xD8;
}

PictureJob JobFor(int n, const StoredPicture& picture) {
  PictureJob job;
  job.cell = n;
  job.sequence = State().nextSequence++;
  job.bytes = picture.bytes;
  job.count = picture.count;
  job.coding = picture.coding;
  job.exchanged = picture.exchanged;
  job.boxWidth = CELL_WIDTH;
  job.boxHeight = CELL_WIDTH;
  return job;
}

bool InView(HWND panel, HWND cell) {
  if (cell == nullptr || (GetWindowLongA(cell, GWL_STYLE) & WS_VISIBLE) == 0) return false;
  RECT client{}, outer{};
  GetClientRect(panel, &client);
  GetWindowRect(cell, &outer);
  POINT topLeft{outer.left, outer.top};
  ScreenToClient(panel, &topLeft);
  const int right = topLeft.x + (outer.right - outer.left);
  const int bottom = topLeft.y + (outer.bottom - outer.top);
  return topLeft.x < client.right && right > client.left && topLeft.y < client.bottom && bottom > client.top;
}

// With PLOXA_TRACE_START set, one line on standard error once the built
// panel's last picture is in its cell: what a start-up measurement waits for.
void TraceWhenSettled() {
  CellPictures& state = State();
  if (state.traced || state.building || !state.queue || !state.queue->Idle()) return;
  state.traced = true;
  if (std::getenv("PLOXA_TRACE_START") != nullptr) std::fputs("ploxa: every picture is in its cell\n", stderr);
}

}  // namespace

void SetPictureWorkers(int count) { State().workers = count; }

void HoldPictureWorkers(bool held) { State().held = held; }

std::vector<int> QueuedCellPictures() { return State().queue ? State().queue->QueuedCells() : std::vector<int>{}; }

bool PicturesInBackground() { return State().workers != 0 && !HasPictureSource(); }

void StartCellPictures(HWND panel) {
  CellPictures& state = State();
  state.queue.reset();
  state.shown.clear();
  PreparePictureReaders();
  const int workers = state.held ? 0 : state.workers < 0 ? PictureWorkersForMachine() : state.workers;
  // Two cores stay with the window thread and the display server, which maps
  // and exposes the window, until the first frame is painted: on a machine of
  // two cores a worker decoding meanwhile made the first frame of 96 photos
  // some 10 ms later, for the last picture at most 4 % sooner.
  state.waitingWorkers = std::min(workers, 2);
  state.queue = std::make_unique<PictureQueue>(workers - state.waitingWorkers,
                                               [panel] { PostMessageA(panel, WM_CELL_PICTURES_READY, 0, 0); });
  state.building = true;
  state.traced = false;
}

void StartHeldPictureWorkers() {
  CellPictures& state = State();
  if (!state.queue || state.waitingWorkers == 0) return;
  state.queue->AddWorkers(std::exchange(state.waitingWorkers, 0));
}

void FinishCellPicturesStart() {
  State().building = false;
  TraceWhenSettled();
}

PictureDimensions HeaderFittedSize(int id) {
  constexpr PictureDimensions kNone{CELL_WIDTH, 0};
  const std::optional<StoredPicture> stored = FindStoredPicture(id);
  if (!stored) return kNone;
  const std::uint8_t* bytes = stored->bytes;
  std::vector<std::uint8_t> copy;
  if (stored->exchanged) {
    copy.assign(bytes, bytes + stored->count);
    ExchangeNibbles(copy.data(), copy.size());
    bytes = copy.data();
  }
  // The loader reads no PNG, and the PNG decoder nothing else.
  if (StartsAsPng(bytes, stored->count) != (stored->coding == PictureCoding::Png)) return kNone;
  const PictureHeaderSize own = ReadPictureHeaderSize(bytes, stored->count);
  if (own.width <= 0 || own.height <= 0) return kNone;
  // A picture decoded whole must fit in a bitmap; a JPEG is decoded reduced for its cell.
  if (!StartsAsJpeg(bytes, stored->count) && !ploxa::win::BitmapSizeAllowed(own.width, own.height)) return kNone;
  const PictureDimensions fitted = FittedSize(own.width, own.height, CELL_WIDTH, CELL_WIDTH);
  if (fitted.width <= 0 || fitted.height <= 0) return kNone;
  return fitted;
}

void QueueQuestionPicture(int n) {
  CellPictures& state = State();
  if (!state.queue) return;
  const std::optional<StoredPicture> stored = FindStoredPicture(QUESTION_PICTURE_ID + n);
  if (stored) state.queue->Add(JobFor(n, *stored));
}

bool CellPicturesActive() { return State().queue != nullptr; }

void QueueRevealPicture(HWND panel, int n) {
  CellPictures& state = State();
  if (!state.queue || GetDlgItem(panel, PICTURE_CELL_ID + n) == nullptr) return;
  const std::optional<StoredPicture> stored = FindStoredPicture(REVEAL_PICTURE_ID + n);
  if (!stored) return;
  // While the panel is built, a cell's reveal picture comes before its
  // question picture, which it makes useless once shown; later, the question
  // just solved is in view and goes first.
  if (state.building) state.queue->AddBeforeCell(JobFor(n, *stored));
  else state.queue->Add(JobFor(n, *stored), true);
}

void PlaceFinishedPictures(HWND panel) {
  CellPictures& state = State();
  if (!state.queue) return;
  for (PictureResult& result : state.queue->TakeResults()) {
    if (result.pixels.image.isNull()) {
      if (result.pixels.failure != PictureFailure::None) {
        ShowPngFailure(result.pixels.failure == PictureFailure::PngDecode);
      }
      continue;
    }
    std::uint64_t& shown = state.shown[result.cell];
    if (result.sequence < shown) continue;  // a later picture of the cell is there already
    HWND cell = GetDlgItem(panel, PICTURE_CELL_ID + result.cell);
    if (cell == nullptr) continue;
    HBITMAP bitmap = ploxa::win::BitmapFromImage(result.pixels.image);
    if (bitmap == nullptr) continue;
    auto previous = reinterpret_cast<HGDIOBJ>(
        SendMessageA(cell, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(bitmap)));
    if (previous != nullptr) DeleteObject(previous);
    shown = result.sequence;
    // A message box shown above may have outlived the queue.
    if (state.queue) state.queue->DropQueued(result.cell, result.sequence);
  }
  TraceWhenSettled();
}

void PromoteCellsInView(HWND panel) {
  CellPictures& state = State();
  if (!state.queue) return;
  std::set<int> inView;
  for (int n : state.queue->QueuedCells()) {
    if (!inView.contains(n) && InView(panel, GetDlgItem(panel, PICTURE_CELL_ID + n))) inView.insert(n);
  }
  if (!inView.empty()) state.queue->Promote(inView);
}

void StopCellPictures() {
  CellPictures& state = State();
  state.queue.reset();
  state.waitingWorkers = 0;
  state.shown.clear();
  state.building = false;
}

bool CellPicturesDecoded() { return !State().queue || State().queue->Decoded(); }

bool CellPicturesSettled() { return !State().queue || State().queue->Idle(); }
