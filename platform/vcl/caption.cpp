// SPDX-License-Identifier: MIT
#include "vcl/caption.h"

#include <QRegularExpression>

QString CaptionFromLayout(const QString& Text) {
  QString Result = Text;
  Result.replace(QRegularExpression(QStringLiteral("\r?\n")), QStringLiteral("\r\n"));
  return Result;
}

QString SingleLine(const QString& Caption) {
  // Control characters (C0, DEL, C1) and the Unicode line and paragraph separators.
  static const QRegularExpression Breaks(QStringLiteral("[\\x{0}-\\x{1F}\\x{7F}-\\x{9F}\\x{2028}\\x{2029}]+"));
  static const QRegularExpression TrailingBreaks(Breaks.pattern() + QStringLiteral("$"));
  QString Line = Caption;
  Line.remove(TrailingBreaks);
  Line.replace(Breaks, QStringLiteral(" "));
  return Line;
}

QString WindowTitleOf(const QString& Caption) {
  // The toolkit drops each "[*]" from a title and shows a doubled one as one.
  QString Title = SingleLine(Caption);
  Title.replace(QStringLiteral("[*]"), QStringLiteral("[*][*]"));
  return Title;
}
