// SPDX-License-Identifier: MIT
// A raised panel in the button-face colour with its caption on one centred line.
#pragma once

#include "vcl/controls.h"

class TPanel : public TControl {
  Q_OBJECT

 public:
  explicit TPanel(QWidget* Parent = nullptr);

  QString Caption() const { return FCaption; }
  void setCaption(const QString& Value);

 protected:
  void paintEvent(QPaintEvent* Event) override;

 private:
  QString FCaption;
};
