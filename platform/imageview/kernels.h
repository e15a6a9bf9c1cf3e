// SPDX-License-Identifier: MIT
// The view's inner loops in one table, chosen once at start-up. The plain table is the product's
// own path on every processor; a faster one starts as a copy of it and replaces only the loops it
// speeds up, so whatever it does not list runs the plain way.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "imageview/boxkernels.h"
#include "imageview/dab.h"

struct TIEKernels {
  const char* Name;
  // Count pixels of one colour: the background, which fills most of a zoomed-out view.
  void (*Fill)(TIEPixel* Line, int Count, TIEPixel Pixel);
  // The zoomed-out filter's row loops (boxkernels.h says what each computes).
  void (*MeanOfPairs)(const TIEPixel* Upper, const TIEPixel* Lower, std::size_t Count, TIEPixel* Out);
  void (*MeanOfSingles)(const TIEPixel* Upper, const TIEPixel* Lower, std::size_t Count, TIEPixel* Out);
  void (*MeanOfPicks)(const TIEPixel* Upper, const TIEPixel* Lower, const TIEPick* Picks, std::uint32_t Skip,
                      std::size_t Count, TIEPixel* Out);
  void (*MeanOfBlocks)(const TIEPixel* Upper, const TIEPixel* Lower, const TIEBlock* Blocks, std::size_t Count,
                       TIEPixel* Out);
  void (*MeanOfLanes)(const TIELaneGroup* Groups, std::size_t Count, const TIEPixel* const* Upper,
                      const TIEPixel* const* Lower, TIEPixel* Out);
  // One dab's rows (dab.h).
  void (*DabRows)(int X, int Y, const TIEDisc& Disc, TIEBrushFill Fill, double Density, TIESprayGenerator& Random,
                  const TRect& Clip, const TIEDabSink& Sink);
};

const TIEKernels& PlainKernels();
// The tables this processor can run, the plain one first and the fastest last.
const std::vector<const TIEKernels*>& KernelTables();
// The table the view runs: the fastest this processor has, or the one BRISVANE_KERNELS names
// (plain, avx2 or avx512). A name that is unknown or beyond the processor gets the fastest,
// with a line on standard error.
const TIEKernels& Kernels();
// The table of that name, if the processor can run it.
const TIEKernels* KernelsNamed(std::string_view Name);
