#pragma once
// HTML in and out of an editor document. Import reads pictures only from local files
// beside the page (or from data: addresses): no network, no script, nothing absolute.
// Export writes the pictures as PNG files beside the page under names no other file has.
#include <QStringList>

class QTextCursor;
class QTextDocument;

struct THtmlLimits {
    qsizetype MaxInput = qsizetype(32) * 1024 * 1024;   // characters of HTML
    qsizetype MaxPicture = qsizetype(32) * 1024 * 1024; // bytes of one picture file
    int MaxPictures = 1000;
    int MaxPictureSide = 16384; // pixels
};

// Inserts `html` at `cursor`. A picture that cannot be found or read is left out and
// reported once in `warnings`. Throws EInOutError when the text is over the limit.
void ImportHtml(const QString& html, const QString& baseFolder, QTextCursor& cursor, QStringList* warnings = nullptr,
                const THtmlLimits& limits = {});

// Writes `document` as HTML to `path`: with CSS (Qt's rich HTML) or simplified (plain
// tags). Pictures go beside it as imagePrefix + number + ".png"; returns the files
// written besides the page. Throws EInOutError when a file cannot be written.
QStringList ExportHtml(const QTextDocument& document, const QString& path, const QString& title,
                       const QString& imagePrefix, bool withCss);
// The simplified HTML of `document`: paragraphs, font tags, links, pictures by their names.
QString SimpleHtml(const QTextDocument& document, const QString& title);
