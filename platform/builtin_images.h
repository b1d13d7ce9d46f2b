// Not part of the platform: icons and cursors compiled into the program. LoadIconA
// and LoadCursorA of the program's own module find them by id, as they would find
// a program file's icon and cursor resources. The first image given an id stands;
// the handles that load them are shared and never deleted.
#pragma once

#include <QImage>
#include <QPoint>

#include "platform/win_types.h"

void AddBuiltinIcon(WORD id, const QImage& image);
// `hotSpot` is the pixel of `image` that points.
void AddBuiltinCursor(WORD id, const QImage& image, QPoint hotSpot);
