// SPDX-License-Identifier: MIT
// The image processor's undo: whole-image entries that cost a tile table each, a limited
// number of levels (one by default), and redo.
#pragma once

#include <deque>

#include "imageview/bitmap.h"

class TImageEnProc {
 public:
  // The bitmap the entries are taken from and restored to: the view's layer.
  explicit TImageEnProc(TIEBitmap& Bitmap) : FBitmap(Bitmap) {}

  // While on, the start of every stroke records an entry by itself.
  bool AutoUndo = true;
  // How many entries are kept; each one past it pushes out the oldest.
  int UndoLimit = 1;

  // Every entry holds the whole image, whatever its source says. False when there was no memory
  // for it: the entries stay as they were.
  bool SaveUndo(TIEUndoSource Source = ieuImage, bool ClearRedo = true);
  bool CanUndo() const { return !FUndo.empty(); }
  bool CanRedo() const { return !FRedo.empty(); }
  // Each does nothing when there is nothing to do, or no memory for the other side's entry; the
  // bitmap reports what changed.
  void Undo();
  void Redo();
  void ClearAllUndo() { FUndo.clear(); }
  void ClearAllRedo() { FRedo.clear(); }

 private:
  void Push(std::deque<TIEBitmapSnapshot>& To, TIEBitmapSnapshot Entry) const;
  void Swap(std::deque<TIEBitmapSnapshot>& From, std::deque<TIEBitmapSnapshot>& To);

  TIEBitmap& FBitmap;
  std::deque<TIEBitmapSnapshot> FUndo;
  std::deque<TIEBitmapSnapshot> FRedo;
};
