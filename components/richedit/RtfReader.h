#pragma once
// Reads RTF into a text document: character formatting (font, size, bold, italic,
// underline, strike-out, colour), paragraph alignment, font and colour tables, code pages
// and \u escapes with their fallbacks, pictures (\pict PNG, JPEG, BMP as DIB), hyperlink
// fields, horizontal rules (bottom-bordered empty paragraphs), and tables as text (cells
// separated by tabs, one row a paragraph). The parser keeps its group stack in a list,
// not on the call stack, and every size it reads is bounded.
#include <QByteArray>
#include <QStringList>

class QTextCursor;

struct TRtfLimits {
    qsizetype MaxInput = qsizetype(64) * 1024 * 1024; // bytes of RTF
    int MaxDepth = 512;                                 // nested groups
    qsizetype MaxPicture = qsizetype(32) * 1024 * 1024; // bytes of one picture
    int MaxPictures = 1000;
    qsizetype MaxText = qsizetype(32) * 1024 * 1024;    // characters of document text
};

class TRtfReader {
public:
    TRtfLimits Limits;
    // Warnings of the last read ("unknown picture format;" once per kind of trouble).
    QStringList Warnings;
    // Inserts the document at `cursor`. Throws EInOutError with a clear message when the
    // input is not RTF or goes over a limit; the text read up to then stays inserted.
    void Read(const QByteArray& rtf, QTextCursor& cursor);
};
