// SPDX-License-Identifier: MIT
#include "imageview/boxfilter.h"

TIEPixel BoxMean(const TIEPixel* const* Rows, int Count, int X0, int X1) {
  std::uint32_t Sum[3] = {0, 0, 0};
  for (int Y = 0; Y < Count; ++Y)
    for (int X = X0; X < X1; ++X)
      for (int C = 0; C < 3; ++C) Sum[C] += Rows[Y][X] >> (16 - 8 * C) & 0xFF;
  const std::uint32_t N = std::uint32_t(X1 - X0) * std::uint32_t(Count);
  TIEPixel Out = 0xFF000000u;
  for (int C = 0; C < 3; ++C) Out |= (Sum[C] + N / 2) / N << (16 - 8 * C);
  return Out;
}

const TIEPixel* TIETexelRows::Row(const TIEBitmap& Bitmap, const TIEStroke* Stroke, const TIEPyramid& Pyramid,
                                  int Level, int Y, int X0, int X1, std::size_t Buffer) {
  if (Level > 0) return Pyramid.Row(Level, Y) + X0;
  if (FBuffers.size() <= Buffer) FBuffers.resize(Buffer + 1);
  std::vector<TIEPixel>& Row = FBuffers[Buffer];
  Row.resize(std::size_t(X1 - X0));
  ComposeRow(Bitmap, Stroke, Y, X0, X1, Row.data());
  return Row.data();
}

void BoxFilterRow(TIETexelRows& Rows, const TIEBitmap& Bitmap, const TIEStroke* Stroke, const TIEPyramid& Pyramid,
                  int Level, int Y0, int Y1, const TIEBoxSpan* Spans, std::size_t Count, TIEPixel* Out) {
  if (Count == 0) return;
  const int TX0 = Spans[0].Begin, TX1 = Spans[Count - 1].End;
  std::vector<const TIEPixel*>& Read = Rows.Read;
  Read.resize(std::size_t(Y1 - Y0));
  for (int Y = Y0; Y < Y1; ++Y)
    Read[std::size_t(Y - Y0)] = Rows.Row(Bitmap, Stroke, Pyramid, Level, Y, TX0, TX1, std::size_t(Y - Y0));
  for (std::size_t I = 0; I < Count; ++I)
    Out[I] = BoxMean(Read.data(), Y1 - Y0, Spans[I].Begin - TX0, Spans[I].End - TX0);
}
