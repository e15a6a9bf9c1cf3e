// SPDX-License-Identifier: MIT
#include "vcl/accessible.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QHash>
#include <QWidget>

namespace {

// Answers Qt's requests for accessibility interfaces from a table of maker functions keyed by
// class name; the table is built on first use, so registration works even during static
// initialisation.
QHash<QByteArray, TAccessibleMaker>& Makers() {
  static QHash<QByteArray, TAccessibleMaker> Table;
  return Table;
}

QAccessibleInterface* Factory(const QString& ClassName, QObject* Object) {
  if (!Object || !Object->isWidgetType()) return nullptr;
  // An unregistered name yields a null maker; the null result makes Qt go on to the base class's
  // name.
  const TAccessibleMaker Maker = Makers().value(ClassName.toLatin1());
  return Maker ? Maker(Object) : nullptr;
}

QAccessibleInterface* MakeForm(QObject* Object) {
  return new QAccessibleWidget(static_cast<QWidget*>(Object), QAccessible::Window);
}

}  // namespace

void InstallAccessibleFactory() {
  // A static's initialiser runs once, so later calls install no second factory.
  static const bool Installed = [] {
    RegisterAccessible("TForm", MakeForm);
    QAccessible::installFactory(Factory);
    return true;
  }();
  (void)Installed;
}

// Registering a name again replaces its earlier maker.
void RegisterAccessible(const char* ClassName, TAccessibleMaker Maker) { Makers().insert(ClassName, Maker); }
