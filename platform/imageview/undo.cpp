// SPDX-License-Identifier: MIT
#include "imageview/undo.h"

#include <algorithm>
#include <new>

// Trims from the front, so the oldest entries go first; an UndoLimit of zero or below discards
// even the entry just added.
void TImageEnProc::Push(std::deque<TIEBitmapSnapshot>& To, TIEBitmapSnapshot Entry) const {
  To.push_back(std::move(Entry));
  while (!To.empty() && int(To.size()) > std::max(0, UndoLimit)) To.pop_front();
}

bool TImageEnProc::SaveUndo(TIEUndoSource, bool ClearRedo) {
  try {
    Push(FUndo, FBitmap.Snapshot());
  } catch (const std::bad_alloc&) {
    return false;
  }
  // Reached only once the snapshot is stored, so a failed save keeps the redo entries.
  if (ClearRedo) FRedo.clear();
  return true;
}

void TImageEnProc::Swap(std::deque<TIEBitmapSnapshot>& From, std::deque<TIEBitmapSnapshot>& To) {
  if (From.empty()) return;
  // The other side's entry first: once it is in, nothing below allocates.
  try {
    Push(To, FBitmap.Snapshot());
  } catch (const std::bad_alloc&) {
    return;
  }
  // Moved out first, because pop_back destroys the slot it came from.
  TIEBitmapSnapshot Entry = std::move(From.back());
  From.pop_back();
  FBitmap.Restore(std::move(Entry));
}

// Undo and Redo are one exchange with the deques' roles reversed.
void TImageEnProc::Undo() { Swap(FUndo, FRedo); }

void TImageEnProc::Redo() { Swap(FRedo, FUndo); }
