#pragma once
// Writes a text document as RTF: fonts and colours in tables, character formatting per
// run, paragraph alignment, hyperlinks as HYPERLINK fields, pictures as PNG \pict groups,
// horizontal rules as bottom-bordered empty paragraphs, non-ASCII text as \u with a "?"
// fallback (or the Windows-1252 byte when it has one).
#include <QByteArray>

class QTextDocument;

QByteArray WriteRtf(const QTextDocument& document);
