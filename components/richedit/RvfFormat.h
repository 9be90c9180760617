#pragma once
// The editor's own format (".rvf"): a small versioned binary container holding the style
// sheet and the document item by item (text runs with their style number and link target,
// pictures as PNG, paragraph alignment and horizontal rules). Every length and count read
// is checked against what is left of the input.
#include <QByteArray>
#include <QStringList>

class QTextCursor;
class QTextDocument;
class TRVStyle;

constexpr quint32 RvfVersion = 1;
constexpr qsizetype RvfMaxInput = qsizetype(256) * 1024 * 1024;

QByteArray WriteRvf(const QTextDocument& document, TRVStyle& sheet);
// Inserts the document at `cursor`; its styles join `sheet` (find-or-append). Items with a
// style the file lacks or a picture that cannot be read are reported in `warnings`
// ("text, paragraph or list style is not present;", "unknown picture format;"). Throws
// EInOutError for a file that is not this format, is damaged, or is of a newer version.
void ReadRvf(const QByteArray& data, QTextCursor& cursor, TRVStyle& sheet, QStringList& warnings);
