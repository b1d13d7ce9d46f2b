/*
 * Decoding jobs wait in one deque under `mutex_`, and a pool of worker threads takes them from the
 * front. Each worker decodes outside the lock with its own scratch buffers, then appends the
 * result to `results_`. When a result lands in an empty list, `resultsReady_` is called so the
 * owner can collect the batch with TakeResults. The owner can reorder or drop jobs that are still
 * queued, but not one a worker has already taken.
 */
#include "pictures/picture_queue.h"

#include <algorithm>
#include <new>
#include <utility>

#include "pictures/picture_loading.h"

namespace {

// A job's picture; none when its memory cannot be had, so that a large
// picture on a machine short of memory leaves its cell empty instead of
// ending the player with its answers.
FittedPixels Decode(const PictureJob& job, PictureScratch& scratch) {
  try {
    const std::uint8_t* bytes = job.bytes;
    // The copy goes into scratch, so the bytes behind `job.bytes` stay as stored.
    if (job.exchanged) {
      scratch.exchanged.assign(job.bytes, job.bytes + job.count);
      ExchangeNibbles(scratch.exchanged.data(), scratch.exchanged.size());
      bytes = scratch.exchanged.data();
    }
    return DecodeAndFitPixels(job.coding, bytes, job.count, job.boxWidth, job.boxHeight, scratch);
  } catch (const std::bad_alloc&) {
    // Dropping the scratch frees buffers that may be large; the next job allocates them afresh.
    scratch = PictureScratch{};
    return {};
  }
}

}  // namespace

PictureQueue::PictureQueue(int workers, std::function<void()> resultsReady)
    : resultsReady_(std::move(resultsReady)) {
  AddWorkers(workers);
}

void PictureQueue::AddWorkers(int count) {
  for (int i = 0; i < count; ++i) workers_.emplace_back([this](std::stop_token stop) { Work(stop); });
}

PictureQueue::~PictureQueue() {
  {
    const std::lock_guard lock(mutex_);
    // The queue must be empty first: the stop-aware wait returns its predicate, so with jobs left
    // a worker would keep decoding after the stop.
    jobs_.clear();
  }
  for (std::jthread& worker : workers_) worker.request_stop();
  wake_.notify_all();
  workers_.clear();  // joins
}

void PictureQueue::Add(const PictureJob& job, bool first) {
  {
    const std::lock_guard lock(mutex_);
    if (first) jobs_.push_front(job);
    else jobs_.push_back(job);
  }
  wake_.notify_one();
}

void PictureQueue::AddBeforeCell(const PictureJob& job) {
  {
    const std::lock_guard lock(mutex_);
    // The job goes in before the cell's first queued job, or at the end when the cell has none.
    auto at = std::find_if(jobs_.begin(), jobs_.end(), [&](const PictureJob& queued) { return queued.cell == job.cell; });
    jobs_.insert(at, job);
  }
  wake_.notify_one();
}

void PictureQueue::Promote(const std::set<int>& cells) {
  const std::lock_guard lock(mutex_);
  // Jobs of the given cells move to the front, and each group keeps its order.
  std::stable_partition(jobs_.begin(), jobs_.end(), [&](const PictureJob& job) { return cells.contains(job.cell); });
}

void PictureQueue::DropQueued(int cell, std::uint64_t sequence) {
  const std::lock_guard lock(mutex_);
  // Only jobs older than `sequence` go; the job carrying it stays.
  std::erase_if(jobs_, [&](const PictureJob& job) { return job.cell == cell && job.sequence < sequence; });
}

std::vector<PictureResult> PictureQueue::TakeResults() {
  const std::lock_guard lock(mutex_);
  return std::exchange(results_, {});
}

std::vector<int> PictureQueue::QueuedCells() const {
  const std::lock_guard lock(mutex_);
  std::vector<int> cells;
  for (const PictureJob& job : jobs_) cells.push_back(job.cell);
  return cells;
}

bool PictureQueue::Decoded() const {
  const std::lock_guard lock(mutex_);
  // Finished results may still be waiting for TakeResults; Idle also checks for them.
  return jobs_.empty() && running_ == 0;
}

bool PictureQueue::Idle() const {
  const std::lock_guard lock(mutex_);
  return jobs_.empty() && running_ == 0 && results_.empty();
}

void PictureQueue::Work(std::stop_token stop) {
  PictureScratch scratch;
  std::unique_lock lock(mutex_);
  for (;;) {
    if (!wake_.wait(lock, stop, [this] { return !jobs_.empty(); })) return;
    const PictureJob job = jobs_.front();
    jobs_.pop_front();
    ++running_;
    lock.unlock();

    PictureResult result{job.cell, job.sequence, Decode(job, scratch)};

    lock.lock();
    --running_;
    // Only the first result of a batch calls back, and it does so unlocked, so the callback may
    // call TakeResults.
    const bool first = results_.empty();
    results_.push_back(std::move(result));
    if (first && resultsReady_) {
      lock.unlock();
      resultsReady_();
      lock.lock();
    }
  }
}

// `hardware_concurrency` may give 0, so at least one worker is kept.
int PictureWorkersForMachine() { return std::max(1, static_cast<int>(std::thread::hardware_concurrency())); }
