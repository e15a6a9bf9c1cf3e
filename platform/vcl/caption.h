// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

// The layout file cannot hold a carriage return (the form compiler drops it), so it writes each
// line break as a bare line feed; captions keep it as CR LF, the program's line break.
QString CaptionFromLayout(const QString& Text);
// A caption drawn on one line: each run of line breaks or other control characters shows as one
// blank, a trailing one as nothing.
QString SingleLine(const QString& Caption);
// The caption as a window title: one line, and literal even where it holds the toolkit's
// "[*]" modified-marker.
QString WindowTitleOf(const QString& Caption);
