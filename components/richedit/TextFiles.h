#pragma once
// Plain-text files of the editor: ANSI (Windows-1252) and Unicode (UTF-16 with a byte-order
// mark; UTF-8 is recognised on reading), and a bounded whole-file read.
#include <QByteArray>
#include <QString>

class QTextDocument;

constexpr qsizetype EditorMaxFile = qsizetype(256) * 1024 * 1024;

// The file's bytes; throws EInOutError when it cannot be read or is over `limit`.
QByteArray ReadEditorFile(const QString& path, qsizetype limit = EditorMaxFile);
// True for text with a UTF-16 or UTF-8 byte-order mark, or valid UTF-8 with non-ASCII text.
bool IsUnicodeText(const QByteArray& bytes);
QString DecodeUnicodeText(const QByteArray& bytes);
QString DecodeAnsiText(const QByteArray& bytes);
// The document as text, CR LF line ends; a horizontal rule becomes `lineWidth` dashes.
QString DocumentText(const QTextDocument& document, int lineWidth);
QByteArray EncodeAnsiText(const QString& text);
QByteArray EncodeUnicodeText(const QString& text);
