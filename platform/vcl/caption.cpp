#include "vcl/caption.h"

#include <QRegularExpression>

QString CaptionFromLayout(const QString& Text) {
  QString Result = Text;
  Result.replace(QRegularExpression(QStringLiteral("\r?\n")), QStringLiteral("\r\n"));
  return Result;
}

QString SingleLine(const QString& Caption) {
  QString Line = Caption;
  Line.replace(QRegularExpression(QStringLiteral("[\r\n]+$")), QString());
  Line.replace(QRegularExpression(QStringLiteral("[\r\n]+")), QStringLiteral(" "));
  return Line;
}
