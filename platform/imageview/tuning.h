// SPDX-License-Identifier: MIT
// Where the image view's fast paths hand over to one another, each value set here once with what
// it trades. Unlike the sizes in sizes.h, none of them shapes the data: the paths each chooses
// between give the same pixels, so changing one moves only speed.
#pragma once

#include <cstddef>

// The zoomed-out filter's runs of pairs or singles: a shorter run costs more to set up than its
// columns taken with the rest of the row, one at a time.
constexpr std::size_t MinRun = 8;

// The same above the image, where columns with no regular run are averaged in blocks nearly as
// fast as a run: a shorter run costs more in the cuts it makes (as at 26 %, twelve pairs and a
// single) than it saves.
constexpr std::size_t MinRunAbove = 32;

// Fewer than one pixel in this many two texels wide (a zoom above about 96 %): nearly every pixel
// is one texel, and the row loops take such rows faster whole than the lanes do eight columns at
// a time.
constexpr int FewPairs = 25;

// How far ahead the repaint asks for the target's rows, which lie a page or more apart where no
// prefetcher follows: far enough that a narrow rectangle's row misses overlap, near enough that
// its requests in flight stay within what the core keeps outstanding at once.
constexpr int RowsAhead = 8;
