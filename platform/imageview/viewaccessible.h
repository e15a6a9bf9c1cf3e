// SPDX-License-Identifier: MIT
// The image view as assistive technology sees it: a canvas, named by its layout, whose
// description says what the mouse does on it.
#pragma once

// Idempotent; the view calls it when made.
void RegisterViewAccessible();
