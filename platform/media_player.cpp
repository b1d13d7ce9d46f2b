// The media player component on Qt Multimedia: a QMediaPlayer with its audio
// output, and a QVideoSink whose frames a surface widget paints over the host
// window's client area.
#include "platform/media_player.h"

#include <QAudioOutput>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMediaPlayer>
#include <QPainter>
#include <QPointer>
#include <QUrl>
#include <QVideoFrame>
#include <QVideoSink>
#include <QWidget>
#include <cstring>

#include "platform/win_internal.h"

namespace {

bool playersAvailable = true;

// Covers the host's client area and paints the latest frame, fitted and centred
// on black. Hidden while there is no frame, so the host shows through.
class VideoSurface : public QWidget {
 public:
  explicit VideoSurface(QWidget* client) : QWidget(client) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setGeometry(client->rect());
    client->installEventFilter(this);
    hide();
  }

  void ShowFrame(const QVideoFrame& frame) {
    if (!frame.isValid()) return;
    image_ = frame.toImage();
    if (image_.isNull()) return;
    if (isHidden()) show();
    update();
  }

  void Clear() {
    image_ = QImage();
    hide();
  }

  int painted = 0;

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (watched == parent() && e->type() == QEvent::Resize) setGeometry(parentWidget()->rect());
    return false;
  }

  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), Qt::black);
    if (image_.isNull()) return;
    const QSize fitted = image_.size().scaled(size(), Qt::KeepAspectRatio);
    const QRect target(QPoint((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(target, image_);
    ++painted;
  }

 private:
  QImage image_;
};

// Whether Qt Multimedia has a working backend, asked once.
bool BackendAvailable() {
  static const bool available = QMediaPlayer().isAvailable();
  return available;
}

}  // namespace

// What plays: made on the first Open, so that a quiz of many clips does not pay
// for a player per question at start-up. The sink and the output outlive the
// player that uses them.
struct MediaEngine {
  QVideoSink sink;
  QAudioOutput audio;
  // What the player reads: it outlives the player, and goes only once the
  // player reads another.
  std::unique_ptr<QFile> file;
  QMediaPlayer player;

  // A loaded clip's pipeline is taken down before the player goes: Qt 6.4's
  // player otherwise hears its decoder's streams go while it is half
  // destroyed. A loading one has no streams yet, and taking it down would
  // wait a second for the load.
  ~MediaEngine() {
    if (!Loading()) player.setSource(QUrl());
  }

  bool Loading() const { return player.mediaStatus() == QMediaPlayer::LoadingMedia; }
};

namespace {

// An engine let go while its clip was still loading. While a clip loads, Qt
// 6.4's GStreamer player links each stream the decoder finds from the decoder's
// own thread, and a stop, a new source or the player's end on this thread
// meanwhile can deadlock with it. So the engine is silenced, its pictures go
// nowhere, and it is destroyed once its clip has loaded or failed to.
class RetiredEngine : public QObject {
 public:
  RetiredEngine(std::unique_ptr<MediaEngine> engine, QObject* parent)
      : QObject(parent), engine_(std::move(engine)) {
    engine_->audio.setMuted(true);
    connect(&engine_->player, &QMediaPlayer::mediaStatusChanged, this, [this](QMediaPlayer::MediaStatus status) {
      if (status != QMediaPlayer::LoadingMedia) deleteLater();
    });
  }

 private:
  std::unique_ptr<MediaEngine> engine_;
};

}  // namespace

struct MediaPlayer::Impl {
  QPointer<VideoSurface> surface;
  // The engines let go while loading; they go with this at the latest.
  QObject retired;
  std::unique_ptr<MediaEngine> engine;

  void MakeEngine() {
    engine = std::make_unique<MediaEngine>();
    MediaEngine& e = *engine;
    e.player.setAudioOutput(&e.audio);
    e.player.setVideoOutput(&e.sink);
    VideoSurface* host = surface.data();
    QObject::connect(&e.sink, &QVideoSink::videoFrameChanged, host,
                     [host](const QVideoFrame& frame) { host->ShowFrame(frame); });
    // The host's window is gone: the player goes quiet with it. The surface,
    // half destroyed by now, is forgotten first; its connections go with it.
    QObject::connect(host, &QObject::destroyed, &e.player, [this]() {
      surface = nullptr;
      StopEngine();
    });
  }

  void StopEngine() {
    if (!engine) return;
    if (engine->Loading()) {
      RetireEngine();
    } else if (engine->player.playbackState() != QMediaPlayer::StoppedState) {
      // The backend's stop of a video can block for a few hundred
      // milliseconds; a player that is not playing need not be asked.
      engine->player.stop();
    }
  }

  // Lets a loading engine go without waiting for it; it ends on its own, or
  // with this player.
  void RetireEngine() {
    CutOffEngine();
    new RetiredEngine(std::move(engine), &retired);
  }

  // Its pictures no longer reach the host, nor the host's end it.
  void CutOffEngine() {
    if (!surface) return;
    QObject::disconnect(&engine->sink, nullptr, surface.data(), nullptr);
    QObject::disconnect(surface.data(), nullptr, &engine->player, nullptr);
  }

  ~Impl() {
    if (engine) CutOffEngine();
    if (surface) delete surface.data();
  }
};

MediaPlayer::MediaPlayer() = default;
MediaPlayer::MediaPlayer(MediaPlayer&& other) noexcept = default;
MediaPlayer& MediaPlayer::operator=(MediaPlayer&& other) noexcept = default;
MediaPlayer::~MediaPlayer() = default;

MediaPlayer MediaPlayer::Create(HWND host) {
  MediaPlayer made;
  QWidget* client = ploxa::win::ClientWidgetOf(host);
  if (client == nullptr || !playersAvailable || !BackendAvailable()) return made;
  made.impl_ = std::make_unique<Impl>();
  made.impl_->surface = new VideoSurface(client);
  return made;
}

BOOL MediaPlayer::SetUiMode(LPCSTR mode) {
  return impl_ != nullptr && mode != nullptr && std::strcmp(mode, "none") == 0 ? TRUE : FALSE;
}

BOOL MediaPlayer::Open(LPCSTR fileName) {
  // A player whose host is gone stays quiet.
  if (impl_ == nullptr || !impl_->surface || fileName == nullptr || fileName[0] == '\0') return FALSE;
  if (impl_->engine && impl_->engine->Loading()) impl_->RetireEngine();
  if (!impl_->engine) impl_->MakeEngine();
  MediaEngine& e = *impl_->engine;
  const QString path = QFileInfo(ploxa::win::FromCp1252(fileName)).absoluteFilePath();
  // The player reads the clip through a file of ours, not by its name: the
  // backend then gets no byte before this thread is back in its event loop, so
  // the decoder cannot find a stream while the backend is still setting the
  // pipeline up here (the same deadlock as in RetiredEngine). A new file each
  // time also reads a clip written again under the same name afresh.
  auto file = std::make_unique<QFile>(path);
  if (!file->open(QIODevice::ReadOnly)) {
    e.player.setSource(QUrl());
    e.file.reset();
    return TRUE;
  }
  e.player.setSourceDevice(file.get(), QUrl::fromLocalFile(path));
  e.file = std::move(file);
  return TRUE;
}

void MediaPlayer::Play() {
  if (impl_ != nullptr && impl_->engine) impl_->engine->player.play();
}

void MediaPlayer::Stop() {
  if (impl_ == nullptr) return;
  impl_->StopEngine();
  if (impl_->surface) impl_->surface->Clear();
}

MediaPlayer::State MediaPlayer::GetState() const {
  if (impl_ == nullptr || !impl_->engine) return State::Stopped;
  switch (impl_->engine->player.playbackState()) {
    case QMediaPlayer::PlayingState: return State::Playing;
    case QMediaPlayer::PausedState: return State::Paused;
    default: return State::Stopped;
  }
}

int MediaPlayer::PaintedFrames() const {
  if (impl_ == nullptr || !impl_->surface) return 0;
  return impl_->surface->painted;
}

void SetMediaPlayersAvailable(bool available) { playersAvailable = available; }
