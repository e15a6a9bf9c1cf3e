// SPDX-License-Identifier: MIT
// The sizes the image view's parts share, each set here once with why it is that size.
#pragma once

// The bitmap's tiles are 64 x 64 pixels: a stroke tile keeps each row's coverage in one 64-bit
// word, a tile row is 256 bytes (four cache lines), and an undo entry of a 1920 x 1080 image is
// a few hundred tiles, small enough to compare and share one by one.
constexpr int TileSize = 64;

// The damage waits in cells of a tile: a drag's dabs join into one rectangle while they fit in
// one, and past a few rectangles each cell keeps the box of what changed in it, so a repaint of a
// cell reads one tile's rows. At most 255: a cell's box is kept in bytes.
constexpr int DamageCell = TileSize;

// The pyramid's levels above the image: at the zoom's floor, 1 %, a screen pixel covers 100
// image pixels, which six halvings bring within two texels.
constexpr int PyramidLevels = 6;
// Its unit of staleness: one texel of the top level, and so a tile at the bottom.
constexpr int PyramidCell = 1 << PyramidLevels;

static_assert(DamageCell <= 255 && PyramidCell == TileSize);
