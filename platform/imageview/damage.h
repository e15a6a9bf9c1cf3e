// SPDX-License-Identifier: MIT
// The bitmap area waiting for a repaint. A few rectangles are kept as they are (one that touches
// the last joins it while both fit in a cell, so a short drag is one repaint); past that the
// area is kept as a grid of cells, each with the box of what changed inside it, so a thousand
// dabs make a few dozen repaints, not a thousand, nor one huge bounding box, and a dotted line
// repaints little more than its dots.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "imageview/sizes.h"
#include "vcl/types.h"

// Where the image view's parts report what they changed, in bitmap pixels: the one way damage
// travels, since the program changes the image through calls the view never sees.
class TIEDamageSink {
 public:
  virtual void Damaged(const TRect& Bmp) = 0;
  // The dabs of one run of the brush, in the order painted.
  virtual void DamagedRun(const TRect* Bmp, std::size_t Count) {
    for (std::size_t I = 0; I < Count; ++I) Damaged(Bmp[I]);
  }

 protected:
  ~TIEDamageSink() = default;
};

class TIEDamage {
 public:
  static constexpr std::size_t ExactLimit = 16;
  static constexpr int Cell = DamageCell;

  void SetBounds(int Width, int Height);
  void Add(const TRect& Area);
  // The dabs of one run, in the order painted, each near the one before: joined while they fit
  // in a cell, touching or not (a spray's dabs leave gaps), then added as above.
  void AddRun(const TRect* Areas, std::size_t Count);
  bool IsEmpty() const { return FExact.empty() && !FCoarse; }
  // Hands out the waiting area as rectangles (runs of cells along a row once coarse), each grown
  // outwards to whole texels Texel pixels wide (a power of two; a zoomed-out view changes a whole
  // texel where any of its pixels changed), and clears it.
  std::vector<TRect> Take(int Texel = 1);
  // Bmp grown outwards to whole texels Texel pixels wide.
  static TRect Snap(const TRect& Bmp, int Texel);

 private:
  void Mark(const TRect& Area);

  // What changed inside one cell, relative to its corner; empty while Right is 0, and then
  // Left and Top are a cell's width, so marking it needs no test for empty.
  struct TCellBox {
    std::uint8_t Left, Top, Right, Bottom;
  };
  static constexpr TCellBox EmptyBox{Cell, Cell, 0, 0};
  static void Join(TCellBox& Box, unsigned Left, unsigned Top, unsigned Right, unsigned Bottom);
  // An area over more than one cell, apart: its loop needs a frame the common case does without.
  [[gnu::noinline]] void JoinAcross(unsigned L, unsigned T, unsigned R, unsigned B);

  TRect FBounds;
  int FCellsAcross = 0;
  std::vector<TRect> FExact;
  bool FCoarse = false;
  std::vector<TCellBox> FCells;
  TRect FMarked;  // the cells' bounding box, so taking them scans only that
};
