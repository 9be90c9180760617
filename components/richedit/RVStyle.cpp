/*
 * Keeps the style sheet's text and paragraph styles and derives new text styles from existing
 * ones. Each derivation copies a style, clears its name, changes fields and passes it to
 * FindOrAppend. FindOrAppend returns an equal existing style (font name compared ignoring case) or
 * appends the copy under a generated name.
 */
#include "components/richedit/RVStyle.h"

// Sizes outside MinFontSize to MaxFontSize are pinned to the nearer bound.
int ClampFontSize(int size) { return qBound(MinFontSize, size, MaxFontSize); }

bool TFontInfo::SameFont(const TFontInfo& o) const {
    // StyleName and Standard are not compared, so styles that look alike match whatever their
    // names.
    return FontName.compare(o.FontName, Qt::CaseInsensitive) == 0 && Size == o.Size && Bold == o.Bold &&
           Italic == o.Italic && Underline == o.Underline && StrikeOut == o.StrikeOut && Color == o.Color &&
           Hypertext == o.Hypertext && Unicode == o.Unicode;
}

TRVStyle::TRVStyle() { Reset(); }

void TRVStyle::Reset() {
    TFontInfo normal;
    normal.StyleName = QStringLiteral("Normal text");
    textStyles = {normal};
    TParaInfo left;
    left.StyleName = QStringLiteral("Left");
    paraStyles = {left};
}

const TFontInfo& TRVStyle::TextStyle(int no) const {
    // Any out-of-range number falls back to style 0.
    return no >= 0 && no < textStyles.size() ? textStyles[no] : textStyles[0];
}

int TRVStyle::FindTextStyle(const TFontInfo& style) const {
    for (int i = 0; i < textStyles.size(); ++i)
        if (textStyles[i].SameFont(style))
            return i;
    return -1;
}

int TRVStyle::FindOrAppend(TFontInfo style) {
    // The size is clamped before the search, so an out-of-range size finds the style with the
    // clamped size.
    style.Size = ClampFontSize(style.Size);
    const int found = FindTextStyle(style);
    if (found >= 0)
        return found;
    style.Standard = false;
    if (style.StyleName.isEmpty())
        style.StyleName = QStringLiteral("Style %1").arg(textStyles.size());
    textStyles << style;
    return int(textStyles.size()) - 1;
}

int TRVStyle::MakeLinkStyle(int styleNo) {
    TFontInfo copy = TextStyle(styleNo);
    copy.StyleName.clear();
    copy.Color = QColor(0, 0, 255);
    copy.Underline = true;
    copy.Hypertext = true;
    return FindOrAppend(copy);
}

int TRVStyle::MakeTextStyle(int styleNo) {
    TFontInfo copy = TextStyle(styleNo);
    copy.StyleName.clear();
    copy.Color = QColor(0, 0, 0); // window text
    copy.Underline = false;
    copy.Hypertext = false;
    return FindOrAppend(copy);
}

int TRVStyle::Convert(int styleNo, int kind, const Conversion& params) {
    TFontInfo copy = TextStyle(styleNo);
    copy.StyleName.clear();
    switch (kind) {
    case rvcBold: copy.Bold = params.On; break;
    case rvcItalic: copy.Italic = params.On; break;
    case rvcUnderline: copy.Underline = params.On; break;
    case rvcFontName: copy.FontName = params.FontName; break;
    case rvcFont:
        copy.FontName = params.Font.FontName;
        copy.Size = params.Font.Size;
        copy.Bold = params.Font.Bold;
        copy.Italic = params.Font.Italic;
        copy.Underline = params.Font.Underline;
        copy.StrikeOut = params.Font.StrikeOut; // a font dialog has no colour: each run keeps its own
        break;
    case rvcFontSize: copy.Size = params.FontSize; break;
    case rvcMakeLink: return MakeLinkStyle(styleNo);
    case rvcMakeText: return MakeTextStyle(styleNo);
    // An unknown kind changes nothing and returns the number clamped to the list: -1 gives 0.
    default: return qBound(0, styleNo, TextStyleCount() - 1);
    }
    return FindOrAppend(copy);
}
