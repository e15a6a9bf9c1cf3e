// SPDX-License-Identifier: MIT
// Controls laid out the way the program's layout describes them: aligned to an edge or to the
// rest of the parent's client area, with bounds in device pixels.
#pragma once

#include <QWidget>

#include "vcl/types.h"

enum TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient };
enum TCursor { crDefault, crArrow, crCross };
enum TStyleElement { seFont, seClient, seBorder };
BRISVANE_SET_MEMBER(TStyleElement);
using TStyleElements = TSet<TStyleElement>;

class TControl : public QWidget {
  Q_OBJECT

 public:
  explicit TControl(QWidget* Parent = nullptr);

  TAlign Align() const { return FAlign; }
  void setAlign(TAlign Value);
  void setCursor(TCursor Value);
  TStyleElements StyleElements() const { return FStyleElements; }
  void setStyleElements(TStyleElements Value) { FStyleElements = Value; }

  // In the parent's client area (the screen for a window), device pixels.
  TRect BoundsRect() const;
  TRect ClientRect() const;
  TPoint ScreenToClient(const TPoint& Screen) const;
  TPoint ClientToScreen(const TPoint& Client) const;

 private:
  TAlign FAlign = alNone;
  TStyleElements FStyleElements{seFont, seClient, seBorder};
};

// Places a parent's aligned children: top and bottom ones first, then left and right, and the
// client one fills what is left. Each keeps its own height or width along the edge it docks to.
void AlignControls(QWidget* Parent);
