// Pictures decoded and fitted by worker threads, in the order the window
// thread asks for, handed back as finished pixels. The workers touch no
// window, bitmap or DC: only the bytes of the jobs and their own buffers.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "pictures/picture_pixels.h"

struct PictureJob {
  int cell = 0;                 // the caller's key: results come back with it
  std::uint64_t sequence = 0;   // the caller's order of requests for one cell
  const std::uint8_t* bytes = nullptr;  // kept alive by the caller until the queue goes
  std::size_t count = 0;
  PictureCoding coding = PictureCoding::Loader;
  bool exchanged = false;       // nibbles exchanged: decoded from a copy exchanged back
  int boxWidth = 0;
  int boxHeight = 0;
};

struct PictureResult {
  int cell = 0;
  std::uint64_t sequence = 0;
  FittedPixels pixels;
};

class PictureQueue {
 public:
  // `workers` threads (none: the jobs wait, for tests of the order). `resultsReady` is called from a worker
  // when a result comes while none was waiting; it must be safe on any thread.
  PictureQueue(int workers, std::function<void()> resultsReady);
  // Starts `count` more workers.
  void AddWorkers(int count);
  // Drops the jobs not started, waits for the running ones and frees every result.
  ~PictureQueue();
  PictureQueue(const PictureQueue&) = delete;
  PictureQueue& operator=(const PictureQueue&) = delete;

  // Queues a job last, or first.
  void Add(const PictureJob& job, bool first = false);
  // Queues a job just before the first queued job of its cell (last without one).
  void AddBeforeCell(const PictureJob& job);
  // Moves the queued jobs of these cells to the front, keeping their order.
  void Promote(const std::set<int>& cells);
  // Drops the queued jobs of a cell with a sequence below `sequence`.
  void DropQueued(int cell, std::uint64_t sequence);
  // The results finished since the last call, in the order they finished.
  std::vector<PictureResult> TakeResults();
  // The cells of the queued jobs, in queue order.
  std::vector<int> QueuedCells() const;
  // No job queued or running; results may wait.
  bool Decoded() const;
  // No job queued or running, and no result waiting.
  bool Idle() const;

 private:
  void Work(std::stop_token stop);

  mutable std::mutex mutex_;
  std::condition_variable_any wake_;
  std::deque<PictureJob> jobs_;
  std::vector<PictureResult> results_;
  int running_ = 0;
  std::function<void()> resultsReady_;
  std::vector<std::jthread> workers_;
};

// Workers for the machine: one a core, at least one.
int PictureWorkersForMachine();
