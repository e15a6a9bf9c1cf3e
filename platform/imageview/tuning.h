// SPDX-License-Identifier: MIT
// Where the image view's fast paths hand over to one another, each value set here once with what
// it trades. Unlike the sizes in sizes.h, none of them shapes the data: the paths each chooses
// between give the same pixels, so changing one moves only speed.
#pragma once

// The zoomed-out filter's runs of columns two texels wide, or one: a shorter run costs more to
// set up than its columns picked one by one with the rest of the row.
constexpr int MinRun = 8;

// How far ahead the repaint asks for the target's rows, which lie a page or more apart where no
// prefetcher follows: far enough that a narrow rectangle's row misses overlap, near enough that
// its requests in flight stay within what the core keeps outstanding at once.
constexpr int RowsAhead = 8;
