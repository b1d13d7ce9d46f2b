// The window thread paints a tall scroll bar and the question icon alone. Qt
// hands some large fills to its painting threads and waits for them; while the
// player starts, with every core busy, that wait delays the first frame by
// milliseconds. A program of its own, so that nothing painted before has
// started those threads.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>

#include "tests/platform/platform_test_support.h"

using namespace ploxa::test;
using ploxa::win::FrameWidgetOf;

namespace {

// The threads of Qt's pools, which Qt names so.
int PooledThreads() {
  int count = 0;
  const QStringList tasks = QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
  for (const QString& task : tasks) {
    QFile name(QStringLiteral("/proc/self/task/%1/comm").arg(task));
    if (name.open(QIODevice::ReadOnly) && name.readAll().trimmed() == "Thread (pooled)") ++count;
  }
  return count;
}

TEST(PaintingThreads, ATallScrollBarAndTheQuestionIconArePaintedWithoutThem) {
  ASSERT_EQ(PooledThreads(), 0) << "a pool ran before the test";
  const HWND win = CreateRecorder(200, 400, WS_POPUP | WS_VISIBLE | WS_VSCROLL);
  SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE, 0, 999, 100, 0, 0};
  SetScrollInfo(win, SB_VERT, &si, TRUE);
  SendMessageA(win, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(LoadIconA(nullptr, IDI_QUESTION)));
  const QImage frame = FrameWidgetOf(win)->grab().toImage();
  // Row 300 of the bar is its track below the thumb: the dither of white and button face.
  const QColor a = frame.pixelColor(184 + 8, 300);
  const QColor b = frame.pixelColor(184 + 9, 300);
  EXPECT_NE(a, b);
  EXPECT_TRUE(a == Qt::white || b == Qt::white);
  EXPECT_EQ(PooledThreads(), 0);

  // The same dither in one fill of 200 rows does start them, so the count sees them.
  QImage track(16, 200, QImage::Format_RGB32);
  QPainter(&track).fillRect(track.rect(), QBrush(Qt::white, Qt::Dense4Pattern));
  EXPECT_GT(PooledThreads(), 0);
  DestroyWindow(win);
  PumpMessages();
}

}  // namespace
