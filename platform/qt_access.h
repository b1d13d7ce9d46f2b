// Not part of the platform: what tests and the pictures code need to see of the
// Qt side of a handle.
#pragma once

#include <QFont>
#include <QImage>
#include <QWidget>

#include "platform/win_types.h"

namespace ploxa::win {

// The widget of a window's outer rectangle (its top-level QWidget for a top-level
// window), and the widget of its client area; null for a stale handle.
QWidget* FrameWidgetOf(HWND hwnd);
QWidget* ClientWidgetOf(HWND hwnd);
// The pixels of a bitmap (for a section, its bits converted anew at each call);
// null for a stale handle.
QImage* BitmapImage(HBITMAP bitmap);
// A compatible bitmap holding `image`: 32-bit RGB pixels are shared, not
// copied; other formats are converted. Null when the layer refuses the size.
HBITMAP BitmapFromImage(const QImage& image);
// Whether the layer makes a bitmap of this size (sides up to 16384, 64 Mi pixels).
bool BitmapSizeAllowed(long long width, long long height);
// `image` resampled to width x height as StretchBlt does in HALFTONE mode:
// every source pixel that falls in a target pixel is averaged. Safe on any
// thread; the image itself when it already has that size.
QImage HalftoneScaled(const QImage& image, int width, int height);
// The Qt font of a font handle (the system font for null or stale handles).
QFont FontOf(HFONT font);
// The cursor of a cursor handle.
QCursor CursorOf(HCURSOR cursor);
// The pixels of an icon handle; null pixmap for a stale handle.
QPixmap IconPixmap(HICON icon);

}  // namespace ploxa::win
