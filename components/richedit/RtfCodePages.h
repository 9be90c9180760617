#pragma once
// Windows code pages of RTF documents: the code page of a font's \fcharset, and decoding
// of 8-bit text in a code page (through Qt's converters; unknown pages read as Windows-1252).
#include <QByteArray>
#include <QString>

int CodePageOfCharset(int charset);
QString DecodeCodePage(const QByteArray& bytes, int codePage);
// Encodes `text` in Windows-1252; characters it lacks become "?".
QByteArray EncodeAnsi(const QString& text);
