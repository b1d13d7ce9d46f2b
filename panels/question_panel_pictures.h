// The question panel's pictures, decoded and fitted by worker threads while the
// window shows: each cell is placed from its picture's header at once, and
// takes its bitmap when the picture is ready. Window thread only.
#pragma once

#include <vector>

#include "pictures/picture_loading.h"
#include "platform/win_types.h"

// Posted to the panel by the workers: finished pictures wait for their cells.
inline constexpr UINT WM_CELL_PICTURES_READY = WM_APP + 1;

// How many threads decode the pictures of the panels built from now on: 0
// loads them while the panel is built, as LoadPicture does (tests compare both
// ways); negative, one a core (the default).
void SetPictureWorkers(int count);
// Tests: the panels built from now on queue their pictures and start no
// worker, so that the queue's order can be seen.
void HoldPictureWorkers(bool held);
// The cells whose pictures wait, in the order they will be decoded.
std::vector<int> QueuedCellPictures();
// Whether a panel built now loads its pictures in the background: workers,
// and no test picture source.
bool PicturesInBackground();

// A picture panel being built: the workers for `panel` are made; on a machine
// of more than two cores all but two start while the window thread still
// builds and paints it.
void StartCellPictures(HWND panel);
// The panel is painted: the workers held until then start too (WM_PAINT).
void StartHeldPictureWorkers();
// The panel is built: a reveal picture asked for from now on goes first.
void FinishCellPicturesStart();
// The size picture `id` takes in a cell, from its header alone: that of the
// bitmap LoadPicture would give, 260 x 0 for none.
PictureDimensions HeaderFittedSize(int id);
// Question n's picture, for its cell.
void QueueQuestionPicture(int n);
// Whether the panel's pictures come from the workers.
bool CellPicturesActive();
// Question n's reveal picture, for its cell (none stored: nothing).
void QueueRevealPicture(HWND panel, int n);
// Puts the finished pictures in their cells (WM_CELL_PICTURES_READY). A
// picture that came after a later one for its cell (a reveal picture) is
// dropped; one that failed shows its message.
void PlaceFinishedPictures(HWND panel);
// The cells in the panel's view that still wait for a picture get it first.
void PromoteCellsInView(HWND panel);
// Stops the workers: what they had not done is dropped.
void StopCellPictures();
// Nothing queued or being decoded; finished pictures may wait for their cells.
bool CellPicturesDecoded();
// Nothing queued, being decoded or waiting for its cell.
bool CellPicturesSettled();
