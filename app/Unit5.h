// SPDX-License-Identifier: MIT
// The main form: the image view, the instruction panel, and the click-driven shapes.
#pragma once

#include "imageview/imageenview.h"
#include "vcl/forms.h"
#include "vcl/panel.h"

class TForm5 : public TForm {
  Q_OBJECT
  Q_PROPERTY(TImageEnView* Iv MEMBER Iv)
  Q_PROPERTY(TPanel* Panel1 MEMBER Panel1)

 public:  // published: bound by name to the layout's controls
  TImageEnView* Iv = nullptr;
  TPanel* Panel1 = nullptr;

 public:
  TPoint FLinePoint1;  // latest anchor, (0, 0) when unset
  TPoint FLinePoint2;  // previous anchor, (0, 0) when unset

 public slots:  // published: the layout binds these handlers
  void IvUserInteraction(TObject* Sender, TIEUserInteractionEvent Event, int Info);
  void FormCreate(TObject* Sender);

 public:
  void LinePoint(TPoint newpoint, bool adrawcircle);
  void BresenhamCircle(int CenterX, int CenterY, int Radius, TCanvas* Canvas, TColor Color);
};

extern TForm5* Form5;

double PointDistance(TPoint P1, TPoint P2);
