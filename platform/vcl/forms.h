// SPDX-License-Identifier: MIT
// Forms built from a stored layout: CreateForm makes the form, builds its children and binds the
// handlers the layout names, binds the form's published fields to the children of the same
// name, then raises OnCreate before the form is first shown.
#pragma once

#include <QFont>
#include <QPointer>
#include <QSize>
#include <QWindow>

#include "vcl/controls.h"

enum TPosition { poDesigned, poDefault, poDefaultPosOnly, poDefaultSizeOnly, poScreenCenter };

class TForm : public TControl {
  Q_OBJECT

 public:
  explicit TForm(QWidget* Parent = nullptr);
  ~TForm() override;

  QString Caption() const { return FCaption; }
  void setCaption(const QString& Value);
  // The client area in 96-dpi units; the screen's scale factor applies on top. When the window
  // moves to a screen of another scale, or its screen's scale changes, it keeps this size, as a
  // program aware of each monitor's DPI is rescaled.
  int ClientWidth() const { return width(); }
  int ClientHeight() const { return height(); }
  void setClientWidth(int Value);
  void setClientHeight(int Value);
  TColor Color() const { return FColor; }
  void setColor(TColor Value);
  // Takes the family where it is installed, else the desktop's sans at the same size.
  void setFont(const QFont& Value);
  bool KeyPreview() const { return FKeyPreview; }
  void setKeyPreview(bool Value) { FKeyPreview = Value; }
  TPosition Position() const { return FPosition; }
  // Kept; where the window opens is left to the window manager.
  void setPosition(TPosition Value) { FPosition = Value; }

  // Builds the stored layout registered for this form's class; false if there is none.
  bool LoadLayout();
  void DoCreate() { emit OnCreate(this); }

  // Every hide and close of the window comes here.
  void setVisible(bool Visible) override;

 signals:
  void OnCreate(TObject* Sender);

 protected:
  void resizeEvent(QResizeEvent* Event) override;
  void showEvent(QShowEvent* Event) override;

 private:
  void BindPublishedFields();
  void WatchScreen(QScreen* Screen);
  void FollowScale();
  // The scale the window is laid out for.
  qreal Scale() const;

  QString FCaption;
  TColor FColor = clBtnFace;
  bool FKeyPreview = false;
  TPosition FPosition = poDefaultPosOnly;
  // The size the client area keeps across scale changes, and the scale it was last laid out at.
  QSize FUnits;
  qreal FRatio = 0;
  // The window's reports of its old device size under the new scale, still to come and not the user's.
  QSize FStale;
  QPointer<QScreen> FScreen;
};

// Qt 6.4's Wayland client destroys a window's frame callback as the window hides, on the main
// thread, while its event thread destroys the same callback as the compositor's answer comes in,
// neither under a lock: when both meet, the Wayland library aborts the process. A window hidden
// only once its last frame is answered has no callback left to destroy, provided it paints
// nothing in between. This waits for that answer, a few frames' time at most (a stopped
// compositor, or one that holds back a covered window's frames, may never answer); false where
// there is none to wait for (not Wayland, no window) or none came.
bool AwaitLastFrame(QWindow* Window);

// The stored layouts, by form class. A form's unit registers its layout with one object:
//   static const TStoredLayout<TForm5, Ui::Form5> Form5Layout;
namespace StoredLayouts {
using TBuild = void (*)(TForm*);
void Register(const QMetaObject* FormClass, TBuild Build);
TBuild Find(const QMetaObject* FormClass);
}  // namespace StoredLayouts

template <class TFormClass, class TUi>
struct TStoredLayout {
  TStoredLayout() {
    StoredLayouts::Register(&TFormClass::staticMetaObject,
                            [](TForm* Form) { TUi().setupUi(static_cast<TFormClass*>(Form)); });
  }
};

// A colour of the program as Qt paints it; system colours come from the palette.
QColor ToQColor(TColor Color, const QPalette& Palette);
