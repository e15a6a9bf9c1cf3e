// SPDX-License-Identifier: MIT
#include "pixels.h"

#include <algorithm>
#include <cmath>

// Searches screenshots for exact colours and measures where white paint lies against a path. One
// direction starts from the paint: WhitePixels lists it, and FarFrom keeps the listed points that
// DistanceToPath puts beyond a limit. The other starts from the path: SamplesAlong turns it into
// points, and FirstBare asks WhiteNear about each until one has no white. The functions share no
// state, so they can be called in any order.
QImage ViewOf(const QImage& Shot) { return Shot.copy(ViewArea); }

std::vector<QPoint> WhitePixels(const QImage& Shot, const QRect& Area) {
  std::vector<QPoint> Whites;
  // Clipping keeps pixel() inside the image; an area wholly outside the shot gives an empty list.
  const QRect In = Area.intersected(Shot.rect());
  for (int Y = In.top(); Y <= In.bottom(); ++Y)
    for (int X = In.left(); X <= In.right(); ++X)
      if (Shot.pixel(X, Y) == BrushWhite) Whites.emplace_back(X, Y);
  return Whites;
}

bool WhiteNear(const QImage& Shot, QPoint P, int Reach) {
  return !WhitePixels(Shot, QRect(P.x() - Reach, P.y() - Reach, 2 * Reach + 1, 2 * Reach + 1)).empty();
}

int CountOtherThan(const QImage& Shot, const QRect& Area, std::initializer_list<QRgb> Colours) {
  int Count = 0;
  const QRect In = Area.intersected(Shot.rect());
  for (int Y = In.top(); Y <= In.bottom(); ++Y)
    for (int X = In.left(); X <= In.right(); ++X)
      if (std::find(Colours.begin(), Colours.end(), Shot.pixel(X, Y)) == Colours.end()) ++Count;
  return Count;
}

std::optional<std::pair<QPoint, int>> FirstRun(const QImage& Shot, QRgb Colour, int MinLength) {
  // RGB32 makes each scan line an array of QRgb, so Row can be indexed directly.
  const QImage I = Shot.convertToFormat(QImage::Format_RGB32);
  for (int Y = 0; Y < I.height(); ++Y) {
    const auto* Row = reinterpret_cast<const QRgb*>(I.constScanLine(Y));
    // X goes one past the last column to close a run that touches the right edge. A run of 5
    // closed at X = 12 begins at 7.
    for (int X = 0, Run = 0; X <= I.width(); ++X) {
      if (X < I.width() && Row[X] == Colour) {
        ++Run;
        continue;
      }
      if (Run >= MinLength) return std::pair(QPoint(X - Run, Y), Run);
      Run = 0;
    }
  }
  return std::nullopt;
}

namespace {
double DistanceToSegment(QPointF P, QPointF A, QPointF B) {
  const QPointF AB = B - A;
  const double Length2 = QPointF::dotProduct(AB, AB);
  // Clamping measures to the nearer end when P lies beyond the segment: from (0,0)-(10,0), P
  // (13,4) gives T = 1.3, cut to 1, and distance 5. A segment of no length takes T = 0 instead of
  // dividing by zero.
  const double T = Length2 == 0 ? 0 : std::clamp(QPointF::dotProduct(P - A, AB) / Length2, 0.0, 1.0);
  const QPointF Off = P - (A + T * AB);
  return std::hypot(Off.x(), Off.y());
}
}  // namespace

double DistanceToPath(QPoint P, const Path& Along) {
  double Best = INFINITY;
  // The last point is paired with itself, so a path of one point still has a distance. An empty
  // path leaves infinity.
  for (std::size_t I = 0; I < Along.size(); ++I)
    Best = std::min(Best, DistanceToSegment(P, Along[I], Along[std::min(I + 1, Along.size() - 1)]));
  return Best;
}

std::vector<QPoint> SamplesAlong(const Path& Along, int Step) {
  std::vector<QPoint> Samples;
  for (std::size_t I = 0; I + 1 < Along.size(); ++I) {
    const QPointF A = Along[I], B = Along[I + 1];
    // Rounding up keeps the spacing within Step before the points snap to pixels: length 10 at
    // Step 4 gives N = 3, and offsets 0, 3, 7 and 10.
    const int N = std::max(1, int(std::ceil(std::hypot(B.x() - A.x(), B.y() - A.y()) / Step)));
    for (int K = 0; K <= N; ++K) Samples.push_back((A + (B - A) * (double(K) / N)).toPoint());
  }
  if (Along.size() == 1) Samples.push_back(Along[0]);
  return Samples;
}

std::optional<QPoint> FirstBare(const QImage& Shot, const Path& Along) {
  for (const QPoint& P : SamplesAlong(Along))
    if (!WhiteNear(Shot, P)) return P;
  return std::nullopt;
}

double WhiteShare(const QImage& Shot, const std::function<bool(QPoint)>& InBand) {
  int Band = 0, White = 0;
  // Nothing is clipped here, so Shot must cover the whole of ViewArea.
  for (int Y = ViewArea.top(); Y <= ViewArea.bottom(); ++Y)
    for (int X = ViewArea.left(); X <= ViewArea.right(); ++X)
      if (InBand({X, Y})) {
        ++Band;
        White += Shot.pixel(X, Y) == BrushWhite;
      }
  return Band ? double(White) / Band : 0.0;
}

std::vector<QPoint> FarFrom(const std::vector<QPoint>& Whites, const Path& Along, double Limit) {
  std::vector<QPoint> Far;
  for (const QPoint& P : Whites)
    if (DistanceToPath(P, Along) > Limit) Far.push_back(P);
  return Far;
}

// GoogleTest finds this overload by QPoint's namespace and uses it to print points in failed
// expectations.
void PrintTo(const QPoint& P, std::ostream* Out) { *Out << '(' << P.x() << ", " << P.y() << ')'; }
