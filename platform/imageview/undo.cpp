// SPDX-License-Identifier: MIT
#include "imageview/undo.h"

#include <algorithm>

// Keeps whole-bitmap snapshots in two stacks, newest at the back; undo and redo are one swap run
// in opposite directions. A limit of zero or less keeps no entry.
void TImageEnProc::Push(std::deque<TIEBitmapSnapshot>& To, TIEBitmapSnapshot Entry) const {
  To.push_back(std::move(Entry));
  while (!To.empty() && int(To.size()) > std::max(0, UndoLimit)) To.pop_front();
}

void TImageEnProc::SaveUndo(TIEUndoSource, bool ClearRedo) {
  Push(FUndo, FBitmap.Snapshot());
  if (ClearRedo) FRedo.clear();
}

void TImageEnProc::Swap(std::deque<TIEBitmapSnapshot>& From, std::deque<TIEBitmapSnapshot>& To) {
  if (From.empty()) return;
  TIEBitmapSnapshot Entry = std::move(From.back());
  From.pop_back();
  // Taken before Restore, which replaces the state that the opposite step must bring back.
  Push(To, FBitmap.Snapshot());
  FBitmap.Restore(Entry);
}

void TImageEnProc::Undo() { Swap(FUndo, FRedo); }

void TImageEnProc::Redo() { Swap(FRedo, FUndo); }
