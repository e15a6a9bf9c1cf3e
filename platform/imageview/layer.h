// SPDX-License-Identifier: MIT
#pragma once

#include "imageview/bitmap.h"

// Owns one bitmap and hands it out through a fixed pointer.
class TIELayer {
 public:
  TIEBitmap* const Bitmap = &FBitmap;

 private:
  TIEBitmap FBitmap;
};
