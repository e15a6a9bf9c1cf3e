// The image processor's undo: whole-image entries that cost a tile table each, a limited
// number of levels (one by default), and redo.
#pragma once

#include <deque>
#include <functional>

#include "imageview/bitmap.h"

class TImageEnProc {
 public:
  // The bitmap the entries are taken from and restored to: the view's current layer.
  explicit TImageEnProc(std::function<TIEBitmap*()> CurrentBitmap) : FCurrentBitmap(std::move(CurrentBitmap)) {}

  // While on, the start of every stroke records an entry by itself.
  bool AutoUndo = true;
  // How many entries are kept; each one past it pushes out the oldest.
  int UndoLimit = 1;

  void SaveUndo(TIEUndoSource Source = ieuImage, bool ClearRedo = true);
  bool CanUndo() const { return !FUndo.empty(); }
  bool CanRedo() const { return !FRedo.empty(); }
  // Each returns the rectangle whose pixels changed, empty when there was nothing to do.
  TRect Undo();
  TRect Redo();
  void ClearAllUndo() { FUndo.clear(); }
  void ClearAllRedo() { FRedo.clear(); }

 private:
  struct TEntry {
    TIEUndoSource Source;
    TIEBitmapSnapshot Image;
  };
  void Push(std::deque<TEntry>& To, TEntry Entry) const;
  TRect Swap(std::deque<TEntry>& From, std::deque<TEntry>& To);

  std::function<TIEBitmap*()> FCurrentBitmap;
  std::deque<TEntry> FUndo;
  std::deque<TEntry> FRedo;
};
