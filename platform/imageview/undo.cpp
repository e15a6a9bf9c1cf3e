#include "imageview/undo.h"

void TImageEnProc::Push(std::deque<TEntry>& To, TEntry Entry) const {
  To.push_back(std::move(Entry));
  while (!To.empty() && int(To.size()) > std::max(0, UndoLimit)) To.pop_front();
}

void TImageEnProc::SaveUndo(TIEUndoSource Source, bool ClearRedo) {
  TIEBitmap* Bitmap = FCurrentBitmap();
  if (!Bitmap) return;
  Push(FUndo, {Source, Bitmap->Snapshot()});
  if (ClearRedo) FRedo.clear();
}

TRect TImageEnProc::Swap(std::deque<TEntry>& From, std::deque<TEntry>& To) {
  TIEBitmap* Bitmap = FCurrentBitmap();
  if (From.empty() || !Bitmap) return {};
  TEntry Entry = std::move(From.back());
  From.pop_back();
  Push(To, {Entry.Source, Bitmap->Snapshot()});
  return Bitmap->Restore(Entry.Image);
}

TRect TImageEnProc::Undo() { return Swap(FUndo, FRedo); }

TRect TImageEnProc::Redo() { return Swap(FRedo, FUndo); }
