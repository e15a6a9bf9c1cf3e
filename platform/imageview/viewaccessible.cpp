// SPDX-License-Identifier: MIT
#include "imageview/viewaccessible.h"

#include <QAccessibleWidget>
#include <QCoreApplication>

#include "imageview/imageenview.h"
#include "vcl/accessible.h"

namespace {

class TAccessibleView : public QAccessibleWidget {
 public:
  explicit TAccessibleView(TImageEnView* View) : QAccessibleWidget(View, QAccessible::Canvas) {}

  // A form that uses the view for more than the brush says so in its layout; otherwise the
  // view tells what it does itself.
  QString text(QAccessible::Text Kind) const override {
    const QString Own = QAccessibleWidget::text(Kind);
    if (Kind == QAccessible::Description && Own.isEmpty())
      return QCoreApplication::translate("TImageEnView", "Press and drag to paint; the mouse wheel zooms.");
    if (Kind == QAccessible::Name && Own.isEmpty()) return QCoreApplication::translate("TImageEnView", "Image");
    return Own;
  }
};

QAccessibleInterface* MakeView(QObject* Object) { return new TAccessibleView(static_cast<TImageEnView*>(Object)); }

}  // namespace

void RegisterViewAccessible() {
  static const bool Registered = (RegisterAccessible("TImageEnView", MakeView), true);
  (void)Registered;
}
