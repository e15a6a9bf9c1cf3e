// SPDX-License-Identifier: MIT
// The brush tool: paints dabs into a stroke that the view shows live and that is merged into
// the bitmap when it ends. The user's strokes and the program's go through it.
#pragma once

#include <array>
#include <cstdint>

#include "imageview/dab.h"
#include "imageview/paintsurface.h"

class TIEBrushToolInteraction {
 public:
  explicit TIEBrushToolInteraction(TIEPaintSurface& Surface)
      : FSurface(Surface), FBitmap(Surface.Bitmap()), FStroke(Surface.Stroke()), FDamage(Surface.Damage()) {}

  TIEBrushShape BrushShape = iecsDefault;
  int BrushSize = 10;
  TColor BrushColor = clBlack;
  TIEBrushFill BrushFill = iebfSolid;
  // The share of a spray dab's pixels that it paints.
  double SprayDensity = 0.25;
  TIESprayGenerator SprayGenerator{RandomSeed()};

  // Drops any open stroke unmerged, tells the surface a stroke begins (its undo entry), and
  // begins a stroke with one dab there, unless the surface refuses it. Every change goes to the surface's damage sink; the
  // rectangle each returns is the same area, for callers that want it.
  TRect StartPainting(int BmpX, int BmpY);
  // A straight run of dabs from the last point to this one.
  TRect AddToPainting(int BmpX, int BmpY);
  // Merges the open stroke into the bitmap.
  TRect EndPainting();
  // Drops the open stroke unmerged.
  TRect CancelPainting();

  // The user's press: like StartPainting, but a press that paints nothing starts no stroke,
  // records nothing and drops nothing. Returns whether a stroke began.
  bool BeginUserStroke(int BmpX, int BmpY);
  // The user's drag on from a point where no stroke began: begins it, as BeginUserStroke, at
  // the first dab of the run From..To that paints. Returns whether one did, and where in Began.
  bool BeginUserStrokeAlong(TPoint From, TPoint To, TPoint& Began);

  // Whether a dab there paints any bitmap pixel.
  bool Paints(int BmpX, int BmpY);

  bool Painting() const { return FStrokeId != 0; }
  // Tells one stroke from the next; 0 while none is open.
  std::uint64_t StrokeId() const { return FStrokeId; }
  const TIEStroke& Stroke() const { return FStroke; }

 private:
  static std::uint64_t RandomSeed();
  // One dab, reported to the damage sink unless Report is false.
  TRect Dab(int BmpX, int BmpY, bool Report = true);
  // The brush's disc, worked out again only when its size changes.
  const TIEDisc& Disc();

  TIEPaintSurface& FSurface;
  // The surface's parts stay put, so each dab need not ask for them.
  const TIEBitmap& FBitmap;
  TIEStroke& FStroke;
  TIEDamageSink& FDamage;
  // The dabs of the run being painted that the damage has not been told of.
  std::array<TRect, 32> FRun;
  TIEDisc FDisc{1};
  int FDiscSize = 1;  // the BrushSize FDisc was made for
  TPoint FLast;
  std::uint64_t FStrokeId = 0;
  std::uint64_t FNextId = 1;
};
