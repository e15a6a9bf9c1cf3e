// The brush tool: paints dabs into a stroke that the view shows live and that is merged into
// the current layer's bitmap when it ends. The user's strokes and the program's go through it.
#pragma once

#include <cstdint>
#include <functional>

#include "imageview/dab.h"
#include "imageview/stroke.h"

class TIEViewCore;

class TIEBrushToolInteraction {
 public:
  explicit TIEBrushToolInteraction(TIEViewCore& Owner) : FOwner(Owner) {}

  TIEBrushShape BrushShape = iecsDefault;
  int BrushSize = 10;
  TColor BrushColor = clBlack;
  TIEBrushFill BrushFill = iebfSolid;
  // The share of a spray dab's pixels that it paints.
  double SprayDensity = 0.25;
  TIESprayGenerator SprayGenerator{RandomSeed()};

  // Drops any open stroke unmerged, records an undo entry when automatic undo is on, and
  // begins a stroke with one dab there. Each returns the rectangle it changed.
  TRect StartPainting(int BmpX, int BmpY);
  // A straight run of dabs from the last point to this one.
  TRect AddToPainting(int BmpX, int BmpY);
  // Merges the open stroke into the bitmap.
  TRect EndPainting();
  // Drops the open stroke unmerged.
  TRect CancelPainting() { return Discard(); }

  // The user's press: like StartPainting, but a press that paints nothing starts no stroke,
  // records nothing and drops nothing. Returns whether a stroke began.
  bool BeginUserStroke(int BmpX, int BmpY);

  bool Painting() const { return FStrokeId != 0; }
  // Tells one stroke from the next; 0 while none is open.
  std::uint64_t StrokeId() const { return FStrokeId; }
  // What the view shows on top of the bitmap while a stroke is open.
  const TIEStroke& Stroke() const { return FStroke; }

  // Told of every StartPainting call, with its point: what the program stamped where.
  std::function<void(int BmpX, int BmpY)> OnStartPainting;

 private:
  static std::uint64_t RandomSeed();
  TRect Begin(int BmpX, int BmpY);
  TRect Discard();
  TRect Dab(int BmpX, int BmpY);
  void RecordUndo();

  TIEViewCore& FOwner;
  TIEStroke FStroke;
  TPoint FLast;
  std::uint64_t FStrokeId = 0;
  std::uint64_t FNextId = 1;
};
