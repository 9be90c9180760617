#pragma once
// TRVStyle: the editor's style sheet. Text styles are numbered from 0; formatting asks the
// sheet for the number of a changed copy of a style (find-or-append), so equal formatting
// always shares one number. Widget-free: tests and file readers use it directly.
#include <QColor>
#include <QList>
#include <QString>

struct TFontInfo {
    QString StyleName;
    QString FontName = QStringLiteral("Arial");
    int Size = 10; // points
    bool Bold = false;
    bool Italic = false;
    bool Underline = false;
    bool StrikeOut = false;
    QColor Color = QColor(0, 0, 0);
    bool Hypertext = false;
    bool Unicode = true;
    bool Standard = true;
    // Equal in every font property (name ignoring case, size, attributes, colour, link, Unicode).
    bool SameFont(const TFontInfo& other) const;
};

struct TParaInfo {
    QString StyleName;
    Qt::Alignment Alignment = Qt::AlignLeft;
};

// The conversion kinds of ApplyStyleConversion.
enum TRVConversionKind {
    rvcBold = 1,
    rvcItalic = 2,
    rvcUnderline = 3,
    rvcFontName = 4,
    rvcFont = 5,
    rvcFontSize = 6,
    rvcMakeLink = 9,
    rvcMakeText = 10,
};

// Font sizes the sheet accepts; anything outside is clamped.
constexpr int MinFontSize = 1;
constexpr int MaxFontSize = 1638;
int ClampFontSize(int size);

class TRVStyle {
public:
    TRVStyle(); // "Normal text" (Arial, Unicode) and the paragraph style "Left"

    int TextStyleCount() const { return int(textStyles.size()); }
    const TFontInfo& TextStyle(int no) const; // an out-of-range number reads style 0
    QList<TFontInfo> TextStyles() const { return textStyles; }
    const QList<TParaInfo>& ParaStyles() const { return paraStyles; }

    // The number of a style equal to `style` in every font property, -1 when none.
    int FindTextStyle(const TFontInfo& style) const;
    // FindTextStyle, or append `style` (marked as not standard) and return its number.
    int FindOrAppend(TFontInfo style);
    // Back to the single "Normal text" style.
    void Reset();

    int MakeLinkStyle(int styleNo);
    int MakeTextStyle(int styleNo);

    // Parameters of one conversion.
    struct Conversion {
        bool On = false;       // kinds 1-3: attribute on (button down) or off
        QString FontName;      // kind 4
        int FontSize = 10;     // kind 6
        TFontInfo Font;        // kind 5: name, size, bold, italic, underline, strike-out
    };
    // The style number the text of style `styleNo` gets under conversion `kind`.
    int Convert(int styleNo, int kind, const Conversion& params);

private:
    QList<TFontInfo> textStyles;
    QList<TParaInfo> paraStyles;
};
