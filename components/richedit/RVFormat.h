#pragma once
// The bridge between the style sheet and the text document: every character run of an
// editor document carries its style number as a format property.
#include "components/richedit/RVStyle.h"

#include <QTextCharFormat>
#include <QTextFormat>

class QTextDocument;

constexpr int RVStyleNoProperty = QTextFormat::UserProperty + 1;

// The font properties a character format shows.
TFontInfo FontInfoOf(const QTextCharFormat& format);
// A character format showing `style` (no link target; the caller adds one).
QTextCharFormat CharFormatOf(const TFontInfo& style, int styleNo);
// Gives every run of `document` a style number of `sheet`, adding the styles it lacks,
// and makes each run's format match its style exactly.
void AssignStyles(QTextDocument& document, TRVStyle& sheet);
