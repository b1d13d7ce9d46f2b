// System icons and cursors, and those the program registers as built in.
#include <QCursor>
#include <QPainter>
#include <QPainterPath>
#include <map>
#include <string>

#include "platform/builtin_images.h"
#include "platform/win_internal.h"

namespace ploxa::win {
namespace {

// Icons and cursors are shared, like the platform's LoadIcon results: never deleted.
struct IconObject {
  QImage image;
  QPoint hotSpot;
  std::optional<Qt::CursorShape> shape;
};

std::unordered_map<ULONG_PTR, IconObject>& Icons() {
  static auto* icons = new std::unordered_map<ULONG_PTR, IconObject>;
  return *icons;
}

// Cursors made on first use, shared by every window that shows them: a cursor
// made from an image converts its pixels and its mask each time.
std::unordered_map<ULONG_PTR, QCursor>& Cursors() {
  static auto* cursors = new std::unordered_map<ULONG_PTR, QCursor>;
  return *cursors;
}

HICON Shared(const std::string& key, const std::function<IconObject()>& make) {
  static auto* byKey = new std::map<std::string, HICON>;
  auto it = byKey->find(key);
  if (it != byKey->end()) return it->second;
  EnsureApplication();
  const ULONG_PTR v = NextHandleValue();
  Icons().emplace(v, make());
  HICON h = MakeHandle<HICON>(v);
  (*byKey)[key] = h;
  return h;
}

bool IsOwnModule(HINSTANCE instance) { return instance && instance == GetModuleHandleA(nullptr); }

int IdOf(LPCSTR name) { return IS_INTRESOURCE(name) ? static_cast<int>(reinterpret_cast<ULONG_PTR>(name)) : -1; }

QImage ApplicationIconImage() {
  // A small window: the classic generic program icon.
  QImage image(32, 32, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.fillRect(QRect(3, 5, 26, 22), Qt::white);
  p.fillRect(QRect(3, 5, 26, 5), QColor(10, 36, 106));
  p.setPen(Qt::black);
  p.drawRect(QRect(3, 5, 25, 21));
  return image;
}

// A white question mark in a blue disc, drawn rather than taken from the desktop's
// icon theme: reading a theme's index costs about 10 ms at start, and the icon
// would differ from one desktop to the next. Drawn premultiplied, the form Qt
// keeps a window icon in: antialiased shapes drawn in plain ARGB go to Qt's
// painting threads, and the window thread waits for them while it starts.
QImage QuestionIconImage() {
  QImage image(32, 32, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing, true);
  p.setPen(QPen(Qt::white, 1.5));
  p.setBrush(QColor(0, 90, 190));
  p.drawEllipse(QRectF(2, 2, 28, 28));
  QPainterPath mark;
  mark.moveTo(11, 12.5);
  mark.arcTo(QRectF(11, 7, 10, 10), 180, -270);
  mark.quadTo(16, 17, 16, 20);
  p.setPen(QPen(Qt::white, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.setBrush(Qt::NoBrush);
  p.drawPath(mark);
  p.setPen(Qt::NoPen);
  p.setBrush(Qt::white);
  p.drawEllipse(QRectF(14.25, 22.25, 3.5, 3.5));
  return image;
}

// Images registered for the program's own module, by id.
std::map<WORD, IconObject>& Builtins(bool cursors) {
  static auto* icons = new std::map<WORD, IconObject>;
  static auto* pointers = new std::map<WORD, IconObject>;
  return cursors ? *pointers : *icons;
}

HICON SharedBuiltin(HINSTANCE instance, LPCSTR name, bool cursor) {
  const int id = IdOf(name);
  if (!IsOwnModule(instance) || id < 0) return nullptr;
  const auto found = Builtins(cursor).find(static_cast<WORD>(id));
  if (found == Builtins(cursor).end()) return nullptr;
  const IconObject& object = found->second;
  return Shared((cursor ? "cursor " : "icon ") + std::to_string(id), [&object] { return object; });
}

}  // namespace

QPixmap IconPixmap(HICON icon) {
  auto it = Icons().find(HandleValue(icon));
  if (it == Icons().end() || it->second.shape) return {};
  return QPixmap::fromImage(it->second.image);
}

QCursor CursorOf(HCURSOR cursor) {
  auto it = Icons().find(HandleValue(cursor));
  if (it == Icons().end()) return QCursor(Qt::ArrowCursor);
  auto made = Cursors().find(it->first);
  if (made == Cursors().end()) {
    const IconObject& object = it->second;
    made = Cursors()
               .emplace(it->first, object.shape ? QCursor(*object.shape)
                                                : QCursor(QPixmap::fromImage(object.image), object.hotSpot.x(),
                                                          object.hotSpot.y()))
               .first;
  }
  return made->second;
}

}  // namespace ploxa::win

using namespace ploxa::win;

HICON LoadIconA(HINSTANCE instance, LPCSTR name) {
  const int id = IdOf(name);
  if (!instance) {
    if (id == 32512) return Shared("app", [] { return IconObject{ApplicationIconImage(), {}, std::nullopt}; });
    if (id == 32514) {
      return Shared("question", [] { return IconObject{QuestionIconImage(), {}, std::nullopt}; });
    }
    return nullptr;
  }
  return SharedBuiltin(instance, name, false);
}

HCURSOR LoadCursorA(HINSTANCE instance, LPCSTR name) {
  const int id = IdOf(name);
  if (!instance) {
    if (id == 32512) return Shared("arrow", [] { return IconObject{{}, {}, Qt::ArrowCursor}; });
    return nullptr;
  }
  return SharedBuiltin(instance, name, true);
}

void AddBuiltinIcon(WORD id, const QImage& image) {
  Builtins(false).emplace(id, IconObject{image, {}, std::nullopt});
}

void AddBuiltinCursor(WORD id, const QImage& image, QPoint hotSpot) {
  Builtins(true).emplace(id, IconObject{image, hotSpot, std::nullopt});
}
