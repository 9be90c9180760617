// The Vietnamese typing state machine over a simulated line of text: every vowel with every
// mark against Unicode composition, the choosers' classes, "dd"/"DD", and the reset rules.
#include "mail/VietTyping.h"

#include <QSet>
#include <QTest>

namespace {
// Types `keys` into a line, applying the machine's answers as the editor does.
QString typeKeys(TVietTyping& viet, const QString& keys) {
    QString line;
    for (QChar k : keys) {
        const TVietTyping::Answer a = viet.KeyPress(k, line.isEmpty() ? QChar() : line.back());
        if (a.Replace && !line.isEmpty())
            line.back() = a.Letter[0];
        else if (a.Replace)
            line += a.Letter;
        else
            line += k;
    }
    return line;
}

QString typeKeys(const QString& keys) {
    TVietTyping viet;
    return typeKeys(viet, keys);
}

QString nfc(const QString& s) { return s.normalized(QString::NormalizationForm_C); }

// The combining mark each key stands for.
QString combining(QChar key) {
    switch (key.unicode()) {
    case '`': return QString(QChar(0x0300));
    case '\'': return QString(QChar(0x0301));
    case '?': return QString(QChar(0x0309));
    case '~': return QString(QChar(0x0303));
    case '.': return QString(QChar(0x0323));
    case '^': return QString(QChar(0x0302));
    case '(': return QString(QChar(0x0306));
    default: return QString(QChar(0x031B)); // ')': the horn
    }
}
} // namespace

class TestVietTyping : public QObject {
    Q_OBJECT
private slots:
    void everyVowelWithEveryMark() {
        // The shapes each vowel takes; every tone applies to the bare vowel and to each shape.
        const QList<QPair<QChar, QString>> vowels = {
            {QLatin1Char('a'), QStringLiteral("^(")}, {QLatin1Char('e'), QStringLiteral("^")},
            {QLatin1Char('i'), QString()},            {QLatin1Char('o'), QStringLiteral("^)")},
            {QLatin1Char('u'), QStringLiteral(")")},  {QLatin1Char('y'), QString()}};
        const QString tones = QStringLiteral("`'?~.");
        int checked = 0;
        for (const auto& [lower, shapes] : vowels)
            for (QChar base : {lower, lower.toUpper()}) {
                for (QChar shape : QStringLiteral("^()")) {
                    const QString typed = typeKeys(QString(base) + shape);
                    if (shapes.contains(shape)) {
                        QCOMPARE(typed, nfc(QString(base) + combining(shape)));
                        for (QChar tone : tones) {
                            const QString expected =
                                nfc(QString(base) + combining(shape) + combining(tone));
                            QCOMPARE(typeKeys(QString(base) + shape + tone), expected);
                            ++checked;
                        }
                    } else {
                        QCOMPARE(typed, QString(base) + shape); // no such letter: typed as it is
                    }
                }
                for (QChar tone : tones) {
                    QCOMPARE(typeKeys(QString(base) + tone),
                             nfc(QString(base) + combining(tone)));
                    ++checked;
                }
            }
        QCOMPARE(checked, 12 * 5 + 2 * (2 + 1 + 2 + 1) * 5); // every tone on every vowel and shape
    }

    // Class S holds exactly the letters whose last key is "^", "(", ")", "?", "~" (or the
    // second "D"), class R those ending in "'", "`", "." (or the second "d").
    void chooserClassesFollowTheLastKey() {
        QSet<ushort> classS, classR;
        for (int c = 0; c < VowelChooserCount; ++c)
            for (int i = 0; i < VowelChoosers()[c].Count; ++i)
                (VowelChoosers()[c].Entries[i].Class == 'S' ? classS : classR) << VowelChoosers()[c].Entries[i].Letter;
        QCOMPARE(classS.size() + classR.size(), 134);
        const QString vowels = QStringLiteral("aeiouyAEIOUY");
        for (QChar base : vowels)
            for (const QString& keys : {QStringLiteral("^"), QStringLiteral("("), QStringLiteral(")"), QStringLiteral("`"),
                                        QStringLiteral("'"), QStringLiteral("?"), QStringLiteral("~"), QStringLiteral("."),
                                        QStringLiteral("^'"), QStringLiteral("^?"), QStringLiteral("(."), QStringLiteral("(~"),
                                        QStringLiteral(")`"), QStringLiteral(")?")}) {
                const QString typed = typeKeys(QString(base) + keys);
                if (typed.size() != 1)
                    continue; // no such letter
                const bool shifted = QStringLiteral("^()?~").contains(keys.back());
                QVERIFY2(shifted ? classS.contains(typed[0].unicode()) : classR.contains(typed[0].unicode()),
                         qPrintable(QString(base) + keys));
            }
        QVERIFY(classR.contains(0x0111) && classS.contains(0x0110));
    }

    void sequences_data() {
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("text");
        QTest::newRow("a '") << QStringLiteral("a'") << QStringLiteral("\u00E1");
        QTest::newRow("a ^ '") << QStringLiteral("a^'") << QStringLiteral("\u1EA5");
        QTest::newRow("o ) ~") << QStringLiteral("o)~") << QStringLiteral("\u1EE1");
        QTest::newRow("u )") << QStringLiteral("u)") << QStringLiteral("\u01B0");
        QTest::newRow("dd") << QStringLiteral("dd") << QStringLiteral("\u0111");
        QTest::newRow("DD") << QStringLiteral("DD") << QStringLiteral("\u0110");
        QTest::newRow("D d d") << QStringLiteral("Ddd") << QStringLiteral("D\u0111");
        QTest::newRow("d d after a vowel") << QStringLiteral("add") << QStringLiteral("a\u0111");
        QTest::newRow("a n ': the mark needs the vowel before the caret") << QStringLiteral("an'") << QStringLiteral("an'");
        QTest::newRow("a ' ': a tone stays") << QStringLiteral("a''") << QStringLiteral("\u00E1'");
        QTest::newRow("a space '") << QStringLiteral("a '") << QStringLiteral("a '");
        QTest::newRow("don't") << QStringLiteral("don't") << QStringLiteral("don't");
        QTest::newRow("Hello. marks the o") << QStringLiteral("Hello.") << QStringLiteral("Hell\u1ECD");
        QTest::newRow("a sentence") << QStringLiteral("Vie^.t Nam") << QStringLiteral("Vi\u1EC7t Nam");
        QTest::newRow("ddi") << QStringLiteral("ddi") << QStringLiteral("\u0111i");
    }

    void sequences() {
        QFETCH(QString, keys);
        QFETCH(QString, text);
        QCOMPARE(typeKeys(keys), text);
    }

    void resetAndChoosers() {
        TVietTyping viet;
        QCOMPARE(typeKeys(viet, QStringLiteral("a")), QStringLiteral("a"));
        viet.Reset(); // Enter, a click, a caret move
        QVERIFY(!viet.KeyPress(QLatin1Char('\''), QLatin1Char('a')).Replace);
        // A chooser pick right after a letter the method made replaces it (both classes) ...
        TVietTyping picks;
        const QString line = typeKeys(picks, QStringLiteral("a'"));
        QVERIFY(picks.ChooserPick(0, 5, line.back()));  // ạ, class R
        QVERIFY(picks.ChooserPick(0, 6, QChar(0x1EA1))); // ả, class S, replaces the ạ just put there
        // ... and is inserted anywhere else.
        QVERIFY(!picks.ChooserPick(0, 5, QLatin1Char(' ')));
        TVietTyping fresh;
        QVERIFY(!fresh.ChooserPick(0, 5, QLatin1Char('a')));
        QVERIFY(!fresh.ChooserPick(0, 99, QLatin1Char('a'))); // no such entry
    }

    void languageSamples() {
        const TLanguageSample* samples = LanguageSamples();
        QCOMPARE(QString::fromUtf8(samples[VietnameseLanguageIndex].Caption), QStringLiteral("Vietnamese (UTF-7)"));
        QCOMPARE(QString::fromLatin1(samples[VietnameseLanguageIndex].Charset), QStringLiteral("UTF-7"));
        QCOMPARE(QString::fromUtf8(samples[8].Caption), QStringLiteral("Russian  (GOST-13052) "));
        QCOMPARE(QString::fromStdU16String(samples[6].Sample).size(), 25); // Hindi: 25 code points
        QCOMPARE(QString::fromStdU16String(samples[LanguageSampleCount - 1].Sample), QString());
    }
};

QTEST_GUILESS_MAIN(TestVietTyping)
#include "test_viet_typing.moc"
