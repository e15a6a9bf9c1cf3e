// SPDX-License-Identifier: MIT
// Reading screenshots of the window: its areas and colours, and where white paint lies against
// the path that was drawn.
#pragma once

#include <QImage>
#include <QPoint>
#include <QRect>
#include <functional>
#include <initializer_list>
#include <optional>
#include <ostream>
#include <utility>
#include <vector>

// At start-up, at 100 % zoom, window pixels are image pixels in the view.
inline const QRect ViewArea(0, 0, 1065, 590);
inline const QRect PanelArea(0, 590, 1065, 35);

inline constexpr QRgb ImageBlue = 0xFF053959;   // RGB(5, 57, 89)
inline constexpr QRgb BrushWhite = 0xFFFFFFFF;  // RGB(255, 255, 255)
inline constexpr QRgb Around = 0xFF252525;      // RGB(37, 37, 37), the view beside the image

// A path as the points the pointer went through, drawn as straight segments between them.
using Path = std::vector<QPoint>;

QImage ViewOf(const QImage& Shot);

std::vector<QPoint> WhitePixels(const QImage& Shot, const QRect& Area = ViewArea);
// White within Reach pixels across and down of P.
bool WhiteNear(const QImage& Shot, QPoint P, int Reach = 2);
// Pixels of Area in none of the colours.
int CountOtherThan(const QImage& Shot, const QRect& Area, std::initializer_list<QRgb> Colours);
// The first run of at least MinLength pixels of Colour along a row, rows from the top: where it
// begins, and its length. A window's image found in a shot of a whole output.
std::optional<std::pair<QPoint, int>> FirstRun(const QImage& Shot, QRgb Colour, int MinLength);

double DistanceToPath(QPoint P, const Path& Along);
// Points every few pixels along each segment, ends included: where a stroke must have paint.
std::vector<QPoint> SamplesAlong(const Path& Along, int Step = 4);
// The first sample along the path with no white near it.
std::optional<QPoint> FirstBare(const QImage& Shot, const Path& Along);
// The share of the view's pixels in the band that are white.
double WhiteShare(const QImage& Shot, const std::function<bool(QPoint)>& InBand);
// White pixels farther than Limit from the path.
std::vector<QPoint> FarFrom(const std::vector<QPoint>& Whites, const Path& Along, double Limit);

void PrintTo(const QPoint& P, std::ostream* Out);
