// The picture workers' queue: the order jobs are taken in, and every job
// coming back once, fitted as LoadPicture fits it.
#include "pictures/picture_queue.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <atomic>
#include <chrono>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "pictures/picture_loading.h"
#include "platform/picture_image.h"

namespace {

PictureJob Job(int cell, std::uint64_t sequence) {
  PictureJob job;
  job.cell = cell;
  job.sequence = sequence;
  return job;
}

// Each step changes a queue without workers; its cells are then checked in order.
struct OrderCase {
  const char* name;
  std::function<void(PictureQueue&)> steps;
  std::vector<int> cells;
};

TEST(PictureQueueOrder, JobsWaitInTheOrderAskedFor) {
  const auto fourCells = [](PictureQueue& q) {
    for (int cell = 1; cell <= 4; ++cell) q.Add(Job(cell, static_cast<std::uint64_t>(cell)));
  };
  const OrderCase cases[] = {
      {"in the order added", fourCells, {1, 2, 3, 4}},
      {"a job asked first goes first", [&](PictureQueue& q) { fourCells(q); q.Add(Job(9, 9), true); }, {9, 1, 2, 3, 4}},
      {"before the first job of its cell",
       [&](PictureQueue& q) { fourCells(q); q.AddBeforeCell(Job(3, 10)); }, {1, 2, 3, 3, 4}},
      {"last for a cell without a job", [&](PictureQueue& q) { fourCells(q); q.AddBeforeCell(Job(7, 10)); }, {1, 2, 3, 4, 7}},
      {"cells in view first, in their order",
       [&](PictureQueue& q) { fourCells(q); q.Promote({4, 2}); }, {2, 4, 1, 3}},
      {"a cell not queued changes nothing", [&](PictureQueue& q) { fourCells(q); q.Promote({8}); }, {1, 2, 3, 4}},
      {"earlier jobs of a cell dropped, later ones kept",
       [&](PictureQueue& q) {
         fourCells(q);
         q.Add(Job(2, 20));
         q.DropQueued(2, 5);
       },
       {1, 3, 4, 2}},
  };
  for (const OrderCase& c : cases) {
    PictureQueue queue(0, {});
    c.steps(queue);
    EXPECT_EQ(queue.QueuedCells(), c.cells) << c.name;
    EXPECT_FALSE(queue.Idle()) << c.name;
  }
}

std::vector<std::uint8_t> Jpeg(int width, int height) {
  QImage image(width, height, QImage::Format_RGB32);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) image.setPixel(x, y, qRgb(x % 256, y % 256, (x * y) % 256));
  }
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "JPG", 85);
  return {bytes.begin(), bytes.end()};
}

TEST(PictureQueueWork, EveryJobComesBackOnceFitted) {
  PreparePictureReaders();
  const std::vector<std::uint8_t> wide = Jpeg(800, 400);
  std::vector<std::uint8_t> tall = Jpeg(300, 900);
  ExchangeNibbles(tall.data(), tall.size());
  std::atomic<int> calls{0};
  std::map<int, PictureResult> results;
  {
    PictureQueue queue(3, [&calls] { ++calls; });
    for (int cell = 1; cell <= 24; ++cell) {
      PictureJob job = Job(cell, static_cast<std::uint64_t>(cell));
      const std::vector<std::uint8_t>& bytes = cell % 2 == 0 ? tall : wide;
      job.bytes = bytes.data();
      job.count = bytes.size();
      job.exchanged = cell % 2 == 0;
      job.boxWidth = job.boxHeight = 260;
      queue.Add(job);
    }
    for (int round = 0; round < 20000 && results.size() < 24; ++round) {
      for (PictureResult& r : queue.TakeResults()) {
        EXPECT_TRUE(results.emplace(r.cell, std::move(r)).second) << "cell " << r.cell << " came twice";
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(queue.Idle());
  }
  ASSERT_EQ(results.size(), 24u);
  EXPECT_GE(calls.load(), 1) << "the window thread was told";
  for (const auto& [cell, result] : results) {
    const QSize expected = cell % 2 == 0 ? QSize(86, 260) : QSize(260, 130);
    EXPECT_EQ(result.pixels.image.size(), expected) << "cell " << cell;
    EXPECT_EQ(result.sequence, static_cast<std::uint64_t>(cell));
  }
}

}  // namespace
