/*
 * Converts between QTextCharFormat and TFontInfo and numbers a document's text runs by style.
 * FontInfoOf reads the visible font properties, and CharFormatOf writes a full format carrying the
 * style number in RVStyleNoProperty. AssignStyles finds or appends a sheet style for each text
 * run, then rewrites only the runs whose format differs.
 */
#include "components/richedit/RVFormat.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

TFontInfo FontInfoOf(const QTextCharFormat& format) {
    TFontInfo info;
    const QStringList families = format.fontFamilies().toStringList();
    // An absent or empty family, size or colour leaves the corresponding TFontInfo default in
    // place.
    if (!families.isEmpty() && !families.first().isEmpty())
        info.FontName = families.first();
    if (format.hasProperty(QTextFormat::FontPointSize))
        info.Size = ClampFontSize(qRound(format.fontPointSize()));
    info.Bold = format.fontWeight() >= QFont::DemiBold;
    info.Italic = format.fontItalic();
    info.Underline = format.fontUnderline();
    info.StrikeOut = format.fontStrikeOut();
    if (format.foreground().style() != Qt::NoBrush)
        info.Color = format.foreground().color();
    // A run counts as hypertext only when it is an anchor with a non-empty target.
    info.Hypertext = format.isAnchor() && !format.anchorHref().isEmpty();
    return info;
}

QTextCharFormat CharFormatOf(const TFontInfo& style, int styleNo) {
    QTextCharFormat f;
    f.setFontFamilies(QStringList{style.FontName});
    f.setFontPointSize(ClampFontSize(style.Size));
    f.setFontWeight(style.Bold ? QFont::Bold : QFont::Normal);
    f.setFontItalic(style.Italic);
    f.setFontUnderline(style.Underline);
    f.setFontStrikeOut(style.StrikeOut);
    f.setForeground(style.Color);
    // The number is a property, so the format comparison in AssignStyles includes it: a run that
    // looks right but has no number, or a wrong one, is still rewritten.
    f.setProperty(RVStyleNoProperty, styleNo);
    return f;
}

void AssignStyles(QTextDocument& document, TRVStyle& sheet) {
    struct Change {
        int from, to;
        QTextCharFormat format;
    };
    QList<Change> changes; // applied after the walk: a change may merge fragments
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QTextCharFormat old = fragment.charFormat();
            // Pictures keep their formats and get no style number.
            if (old.isImageFormat())
                continue;
            const int no = sheet.FindOrAppend(FontInfoOf(old));
            QTextCharFormat format = CharFormatOf(sheet.TextStyle(no), no);
            // The link target is copied back because CharFormatOf sets none.
            if (old.isAnchor() && !old.anchorHref().isEmpty()) {
                format.setAnchor(true);
                format.setAnchorHref(old.anchorHref());
            }
            if (old == format)
                continue;
            changes.append({fragment.position(), fragment.position() + fragment.length(), format});
        }
    }
    QTextCursor cursor(&document);
    for (const Change& change : changes) {
        cursor.setPosition(change.from);
        cursor.setPosition(change.to, QTextCursor::KeepAnchor);
        cursor.setCharFormat(change.format);
    }
}
