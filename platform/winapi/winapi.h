// SPDX-License-Identifier: MIT
// The two key queries and the point test the program uses.
#pragma once

#include "vcl/types.h"

using SHORT = short;
using BOOL = int;

enum : int { VK_CONTROL = 0x11, VK_MENU = 0x12 };

// Negative while the key is down, as of the input message being handled.
SHORT GetKeyState(int nVirtKey);
// Left and top inside, right and bottom outside. Inline: a dotted circle asks it for every point.
inline BOOL PtInRect(const TRect& lprc, const TPoint& pt) { return lprc.Contains(pt.X, pt.Y) ? 1 : 0; }
