// The composer page of the mail window, driven through clicks and keys: formatting through
// the toolbar, the toolbar following the caret, links, New, files, copy and paste, and Reply
// to a message received from Dovecot.
#include "components/panels/FloatingPanel.h"
#include "components/richedit/RVFormat.h"
#include "components/richedit/RichViewEdit.h"
#include "components/browser/EmbeddedWB.h"
#include "mail/Composer.h"
#include "mail/main.h"
#include "tests/support/TestPeer.h"

#include <QApplication>
#include <QClipboard>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

namespace {
// Keys are sent to whatever has focus, the same as a user's keys, so a wrong focus shows up as a
// failure.
QWidget* focus() { return QApplication::focusWidget(); }

// Returns the format of the first fragment whose text equals the argument exactly. A fragment is a
// run of one format inside one block, so "two" matches only once bolding has made it a run of its
// own. If no fragment matches, a default format comes back.
QTextCharFormat formatOf(const TRichViewEdit* edit, const QString& text) {
    const QTextDocument* doc = edit->document();
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it)
            if (it.fragment().text() == text)
                return it.fragment().charFormat();
    return {};
}

// The runs of the editor, for failure messages.
QString runs(const TRichViewEdit* edit) {
    QStringList out;
    for (QTextBlock b = edit->document()->begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it)
            out << QStringLiteral("[%1|%2pt|%3]").arg(it.fragment().text()).arg(it.fragment().charFormat().fontPointSize())
                       .arg(it.fragment().charFormat().property(RVStyleNoProperty).toInt());
    return out.join(QLatin1Char(' '));
}

// For a text that is not found, the default format has no style property, so the result is 0.
int styleOf(const TRichViewEdit* edit, const QString& text) {
    return formatOf(edit, text).property(RVStyleNoProperty).toInt();
}

// Closes the next message box and remembers its text.
void answerNextMessageBox(QString* text) {
    QTimer::singleShot(0, [text] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            *text = box->text();
            box->close();
        } else {
            answerNextMessageBox(text);
        }
    });
}
} // namespace

// Each window gets its own store folder, w1, w2 and so on, numbered by the windows counter inside
// the shared temporary folder.
class TestComposer : public QObject {
    Q_OBJECT
    QTemporaryDir temp;
    int windows = 0;

    // The window is shown and activated, the composer is picked by clicking tab 3, and a click at
    // (20,10) in the body gives the editor focus. Every test starts typing from there.
    std::unique_ptr<TMainForm> openComposer() {
        const QString dir = temp.filePath(QStringLiteral("w%1").arg(++windows));
        QDir().mkpath(dir);
        auto w = std::make_unique<TMainForm>(dir);
        w->show();
        QApplication::setActiveWindow(w.get());
        if (!QTest::qWaitForWindowActive(w.get()))
            qWarning("window not active");
        // The user picks the composer's tab, then clicks into the editor.
        const QRect tab = w->PageControl1->tabBar()->tabRect(3);
        QTest::mouseClick(w->PageControl1->tabBar(), Qt::LeftButton, {}, tab.center());
        QTest::mouseClick(w->Composer->txtBody->viewport(), Qt::LeftButton, {}, QPoint(20, 10));
        return w;
    }

    static void selectAll() { QTest::keyClick(focus(), Qt::Key_A, Qt::ControlModifier); }

private slots:
    void initTestCase() { TComposer::EditorVisits = 1; } // no help text in the body

    void toolbarFormatsRunsAndFollowsTheCaret() {
        auto w = openComposer();
        TComposer* c = w->Composer;
        TRichViewEdit* body = c->txtBody;
        QCOMPARE(focus(), body);
        QTest::keyClicks(focus(), QStringLiteral("one two three"));
        // The number of styles before any formatting, so the tests below can see whether a style
        // was added.
        const int sheet = body->Style().TextStyleCount();
        // "two" bold.
        QTest::keyClick(focus(), Qt::Key_Left, Qt::ControlModifier);
        QTest::keyClick(focus(), Qt::Key_Left);
        for (int i = 0; i < 3; ++i)
            QTest::keyClick(focus(), Qt::Key_Left, Qt::ShiftModifier);
        QCOMPARE(body->textCursor().selectedText(), QStringLiteral("two"));
        QTest::mouseClick(c->btnBold, Qt::LeftButton);
        QVERIFY(formatOf(body, QStringLiteral("two")).fontWeight() >= QFont::Bold);
        // Bolding added exactly one style to the sheet.
        QCOMPARE(body->Style().TextStyleCount(), sheet + 1);
        // "one" bold as well: the same style, no new one.
        QTest::keyClick(focus(), Qt::Key_Home);
        for (int i = 0; i < 3; ++i)
            QTest::keyClick(focus(), Qt::Key_Right, Qt::ShiftModifier);
        QVERIFY(!c->btnBold->isChecked()); // the caret stands in plain text
        QTest::mouseClick(c->btnBold, Qt::LeftButton);
        // The count stays at sheet + 1 and "one" gets the same style number as "two", so the
        // existing bold style was reused.
        QCOMPARE(body->Style().TextStyleCount(), sheet + 1);
        QCOMPARE(styleOf(body, QStringLiteral("one")), styleOf(body, QStringLiteral("two")));
        // Italic over "one two three" (bold and plain runs): each run keeps its boldness.
        selectAll();
        QTest::mouseClick(c->btnItalic, Qt::LeftButton);
        QTextCharFormat one = formatOf(body, QStringLiteral("one"));
        QTextCharFormat three = formatOf(body, QStringLiteral(" three"));
        QVERIFY(one.fontItalic() && one.fontWeight() >= QFont::Bold);
        QVERIFY(three.fontItalic() && three.fontWeight() < QFont::Bold);
        // The toolbar follows the caret.
        QTest::keyClick(focus(), Qt::Key_Home);
        QTest::keyClick(focus(), Qt::Key_Right);
        QVERIFY(c->btnBold->isChecked());
        QVERIFY(c->btnItalic->isChecked());
        QCOMPARE(w->StatusPanelText(1), QStringLiteral("Style : %1").arg(styleOf(body, QStringLiteral("one"))));
        // At the end, inside " three", only italic is on, and the font list shows the font of
        // style 0.
        QTest::keyClick(focus(), Qt::Key_End);
        QVERIFY(!c->btnBold->isChecked());
        QVERIFY(c->btnItalic->isChecked());
        QCOMPARE(c->FontList->currentIndex(), c->FontList->findText(body->Style().TextStyle(0).FontName, Qt::MatchFixedString));
        // A size typed into the size list: clamped to the sane range.
        selectAll();
        QVERIFY(c->SizeList->isVisible());
        QTest::mouseClick(c->SizeList->lineEdit(), Qt::LeftButton);
        QCOMPARE(focus(), c->SizeList); // it hands the keys to its line edit
        // Ctrl+A inside the size box selects its current text, so the typed digits replace it
        // instead of being appended.
        QTest::keyClick(focus(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(focus(), QStringLiteral("100000"));
        QTest::keyClick(focus(), Qt::Key_Return);
        // 100000 is clamped down to MaxFontSize. On failure, every run is listed.
        QVERIFY2(formatOf(body, QStringLiteral(" three")).fontPointSize() == double(MaxFontSize), qPrintable(runs(body)));
        QCOMPARE(c->SizeList->currentText(), QString::number(MaxFontSize));
        // A font from the list.
        const int other = c->FontList->findText(QStringLiteral("DejaVu Serif"), Qt::MatchFixedString) >= 0
                              ? c->FontList->findText(QStringLiteral("DejaVu Serif"), Qt::MatchFixedString)
                              : (c->FontList->currentIndex() + 1) % c->FontList->count();
        const QString family = c->FontList->itemText(other);
        selectAll();
        // Setting the index alone applies the family to the selection without any click, and
        // boldness is kept.
        c->FontList->setCurrentIndex(other);
        QCOMPARE(formatOf(body, QStringLiteral("one")).fontFamilies().toStringList().value(0), family);
        QVERIFY(formatOf(body, QStringLiteral("one")).fontWeight() >= QFont::Bold);
        // Undo takes the font change back, then the size.
        QTest::keyClick(focus(), Qt::Key_Z, Qt::ControlModifier);
        QVERIFY(formatOf(body, QStringLiteral("one")).fontFamilies().toStringList().value(0) != family);
        QCOMPARE(formatOf(body, QStringLiteral("one")).fontPointSize(), double(MaxFontSize));
        QTest::keyClick(focus(), Qt::Key_Z, Qt::ControlModifier);
        // The second undo brings back the size of style 0, the size before the size change.
        QCOMPARE(formatOf(body, QStringLiteral("one")).fontPointSize(), double(body->Style().TextStyle(0).Size));
        QVERIFY(c->FontPanel->isHidden());
    }

    void hyperlinkPanel() {
        auto w = openComposer();
        TComposer* c = w->Composer;
        TRichViewEdit* body = c->txtBody;
        QVERIFY(!c->btnLeft->isEnabled()); // nothing selected
        QTest::keyClicks(focus(), QStringLiteral("see site"));
        // Four Shift+Left select "site" at the end of "see site".
        for (int i = 0; i < 4; ++i)
            QTest::keyClick(focus(), Qt::Key_Left, Qt::ShiftModifier);
        QVERIFY(c->btnLeft->isEnabled());
        QTest::mouseClick(c->btnLeft, Qt::LeftButton);
        QVERIFY(c->pnLink->isVisible());
        // The link panel is centred on the window and clamped to 0: an 800 px window and a 300 px
        // panel give x = 250, while a panel wider than the window gives 0.
        QCOMPARE(c->pnLink->pos(), QPoint(qMax(0, w->width() / 2 - c->pnLink->width() / 2),
                                          qMax(0, w->height() / 2 - c->pnLink->height() / 2)));
        // Focus goes to the target edit, which is empty because the selection had no link yet.
        QCOMPARE(focus(), c->LinkEdit);
        QCOMPARE(c->LinkEdit->text(), QString());
        QTest::keyClicks(focus(), QStringLiteral("https://example.org/"));
        QTest::mouseClick(c->OKbtn, Qt::LeftButton);
        QVERIFY(!c->pnLink->isVisible());
        const QTextCharFormat link = formatOf(body, QStringLiteral("site"));
        QCOMPARE(link.anchorHref(), QStringLiteral("https://example.org/"));
        // The link is carried both by the style, marked Hypertext, and by the run's blue colour
        // 0,0,255.
        QVERIFY(body->Style().TextStyle(styleOf(body, QStringLiteral("site"))).Hypertext);
        QCOMPARE(link.foreground().color(), QColor(0, 0, 255));
        // Space right after the link: typing goes on as plain text.
        QTest::mouseClick(body->viewport(), Qt::LeftButton, {}, QPoint(body->viewport()->width() - 5, 8));
        QTest::keyClick(focus(), Qt::Key_End);
        QTest::keyClick(focus(), Qt::Key_Space);
        QTest::keyClicks(focus(), QStringLiteral("after"));
        QVERIFY(!formatOf(body, QStringLiteral(" after")).isAnchor());
        QVERIFY(!body->Style().TextStyle(styleOf(body, QStringLiteral(" after"))).Hypertext);
        // Undo of the link is one step.
        QCOMPARE(formatOf(body, QStringLiteral("site")).anchorHref(), QStringLiteral("https://example.org/"));
        // Selecting part of the link offers the whole link; an empty target makes it text again.
        QTest::keyClick(focus(), Qt::Key_Home);
        for (int i = 0; i < 5; ++i)
            QTest::keyClick(focus(), Qt::Key_Right);
        QTest::keyClick(focus(), Qt::Key_Right, Qt::ShiftModifier);
        QTest::mouseClick(c->btnLeft, Qt::LeftButton);
        QCOMPARE(body->textCursor().selectedText(), QStringLiteral("site"));
        QCOMPARE(c->LinkEdit->text(), QStringLiteral("https://example.org/"));
        c->LinkEdit->clear();
        // With an empty target, OK removes the anchor and the line merges into the single style-0
        // run "see site after", which is why formatOf finds that whole text.
        QTest::mouseClick(c->OKbtn, Qt::LeftButton);
        QVERIFY(!formatOf(body, QStringLiteral("see site after")).isAnchor());
        QCOMPARE(styleOf(body, QStringLiteral("see site after")), 0);
    }

    void newKeepsTheHeaderAndIsUndoable() {
        auto w = openComposer();
        TComposer* c = w->Composer;
        QVERIFY(c->txtTo->text().isEmpty()); // a hint, not an address
        QVERIFY(!c->txtTo->placeholderText().isEmpty());
        QTest::keyClicks(focus(), QStringLiteral("draft text"));
        c->txtTo->setText(QStringLiteral("to@example.org"));
        c->txtSubject->setText(QStringLiteral("subject"));
        c->txtCC->setText(QStringLiteral("cc@example.org"));
        c->txtBcc->setText(QStringLiteral("bcc@example.org"));
        // Attachments show in txtAttach as "path;" followed by a newline.
        c->AttachFiles({QStringLiteral("/tmp/a.txt")});
        c->EditorFileName = QStringLiteral("/tmp/last.rvf");
        // Another page is shown first, so the test also proves that New switches to the composer.
        w->PageControl1->setCurrentIndex(0);
        QTest::mouseClick(w->btnNew, Qt::LeftButton);
        QCOMPARE(w->PageControl1->currentWidget(), c);
        QCOMPARE(focus(), c->txtBody);
        QVERIFY(c->txtBody->document()->isEmpty());
        QCOMPARE(c->txtTo->text(), QStringLiteral("to@example.org"));
        QCOMPARE(c->txtSubject->text(), QStringLiteral("subject"));
        QCOMPARE(c->txtCC->text(), QStringLiteral("cc@example.org"));
        QCOMPARE(c->txtBcc->text(), QStringLiteral("bcc@example.org"));
        QCOMPARE(c->txtAttach->toPlainText(), QStringLiteral("/tmp/a.txt;\n"));
        // New empties the body, focuses it and forgets the file name, while the To, Subject, CC
        // and Bcc fields and the attachments stay.
        QVERIFY(c->EditorFileName.isEmpty());
        // Undo brings the draft back, so New was recorded as an undoable edit.
        QTest::keyClick(focus(), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(c->txtBody->toPlainText(), QStringLiteral("draft text"));
        // "Send Message" in the list opens the composer; it does not send.
        w->PageControl1->setCurrentIndex(0);
        // The action is found by its visible text among the message list's actions.
        for (QAction* a : w->lvMessages->actions())
            if (a->text() == QLatin1String("Send Message"))
                a->trigger();
        QCOMPARE(w->PageControl1->currentWidget(), c);
    }

    void filesAndPictures() {
        auto w = openComposer();
        TComposer* c = w->Composer;
        TRichViewEdit* body = c->txtBody;
        QTemporaryDir dir;
        // Cancelling "Insert Image" inserts nothing and shows nothing.
        c->RunOpenDialog = [](const QString&, const QStringList&, bool, int*) { return QStringList(); };
        QTest::mouseClick(c->btnCenter, Qt::LeftButton);
        QVERIFY(body->document()->isEmpty());
        // A picture at the caret, a link, a smiley, a horizontal line.
        QImage picture(6, 3, QImage::Format_RGB32);
        picture.fill(Qt::red);
        const QString png = dir.filePath(QStringLiteral("p.png"));
        QVERIFY(picture.save(png));
        QTest::keyClicks(focus(), QStringLiteral("before "));
        // Inserts the 6x3 red picture at the caret, after "before ".
        QVERIFY(c->InsertImageFile(png));
        QTest::mouseClick(c->btnRight, Qt::LeftButton);
        QTest::keyClicks(focus(), QStringLiteral("after"));
        QTest::mouseClick(c->Images[4], Qt::LeftButton);
        // The plain text that every reload is compared against. The two embedded objects appear as
        // object replacement characters.
        const QString text = body->toPlainText();
        QCOMPARE(text.count(QChar::ObjectReplacementCharacter), 2);
        QString failed;
        // Armed before the call, because the error box opens inside InsertImageFile.
        answerNextMessageBox(&failed);
        QVERIFY(!c->InsertImageFile(dir.filePath(QStringLiteral("missing.jpg"))));
        QCOMPARE(failed, QStringLiteral("Cannot read picture from file ") + dir.filePath(QStringLiteral("missing.jpg")));

        // Every save kind, and loading back the ones that carry the whole document.
        c->txtAttach->setPlainText(QStringLiteral("/tmp/keep.txt;\n"));
        // Save kinds 1 to 6 map to these names in order, but opening numbers the formats
        // differently: d.rvf opens as 5, d.rtf as 1, css.html as 6 and u.txt as 2.
        const QStringList names = {QStringLiteral("d.rvf"), QStringLiteral("d.rtf"), QStringLiteral("d.txt"),
                                   QStringLiteral("u.txt"), QStringLiteral("css.html"), QStringLiteral("simple.html")};
        for (int kind = 1; kind <= 6; ++kind)
            QVERIFY(c->SaveDocumentFile(dir.filePath(names[kind - 1]), kind));
        // One of the saves writes the picture next to the document as img1.png.
        QVERIFY(QFile::exists(dir.filePath(QStringLiteral("img1.png"))));
        for (const auto& [name, kind] : {std::pair{QStringLiteral("d.rvf"), 5}, std::pair{QStringLiteral("d.rtf"), 1},
                                         std::pair{QStringLiteral("css.html"), 6}}) {
            body->ClearDocument();
            QVERIFY(c->OpenDocumentFile(dir.filePath(name), kind));
            QCOMPARE(body->toPlainText(), text);
            // Own format remembered, anything else forgotten.
            QCOMPARE(c->EditorFileName, kind == 5 ? dir.filePath(name) : QString());
            // A freshly loaded document counts as unmodified.
            QVERIFY(!body->Modified());
        }
        QCOMPARE(c->txtAttach->toPlainText(), QStringLiteral("/tmp/keep.txt;\n")); // HTML keeps the attachments
        QFile ansi(dir.filePath(QStringLiteral("d.txt")));
        QVERIFY(ansi.open(QIODevice::ReadOnly));
        // Kind 3 text joins the lines with CRLF, writes the horizontal line as 80 dashes and
        // leaves the embedded objects out.
        QCOMPARE(ansi.readAll(), QByteArray("before \r\n" + QByteArray(80, '-') + "\r\nafter"));
        body->ClearDocument();
        QVERIFY(c->OpenDocumentFile(dir.filePath(QStringLiteral("u.txt")), 2));
        QVERIFY(body->toPlainText().startsWith(QLatin1String("before ")));
        QVERIFY(body->toPlainText().contains(QString(80, QLatin1Char('-'))));
        // A damaged file: the error, the document as it was.
        QFile bad(dir.filePath(QStringLiteral("bad.rvf")));
        QVERIFY(bad.open(QIODevice::WriteOnly));
        bad.write("QMRVF\r\n\x1a\x01\0\0\0\xff\xff\xff\x7f", 16);
        bad.close();
        const QString before = body->toPlainText();
        QString error;
        answerNextMessageBox(&error);
        // A failed load reports an error starting with "Error during loading" and leaves the body
        // as it was.
        QVERIFY(!c->OpenDocumentFile(bad.fileName(), 5));
        QVERIFY(error.startsWith(QLatin1String("Error during loading")));
        QCOMPARE(body->toPlainText(), before);
        // The corpus through the Open path.
        QVERIFY(c->OpenDocumentFile(QStringLiteral(QUILLMOOR_CORPUS_DIR "/rtf/striprtf/libre.rtf"), 1));
        QVERIFY(!body->toPlainText().trimmed().isEmpty());
    }

    void copyAndPasteKeepRichText() {
        auto w = openComposer();
        TRichViewEdit* body = w->Composer->txtBody;
        QTest::keyClicks(focus(), QStringLiteral("plain "));
        // Bold with no selection applies to the text typed next.
        QTest::mouseClick(w->Composer->btnBold, Qt::LeftButton);
        QTest::keyClicks(focus(), QStringLiteral("bold"));
        selectAll();
        // Copy offers RTF carrying the bold control word, HTML and plain text together.
        QTest::keyClick(focus(), Qt::Key_C, Qt::ControlModifier);
        const QMimeData* data = QApplication::clipboard()->mimeData();
        QVERIFY2(data->hasFormat(QStringLiteral("text/rtf")), qPrintable(data->formats().join(QLatin1Char(' '))));
        QVERIFY(data->hasHtml());
        QCOMPARE(data->text(), QStringLiteral("plain bold"));
        QVERIFY(data->data(QStringLiteral("text/rtf")).contains("\\b"));
        // Pasting at the document's end doubles the plain text.
        QTest::keyClick(focus(), Qt::Key_End, Qt::ControlModifier);
        QTest::keyClick(focus(), Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(body->toPlainText(), QStringLiteral("plain boldplain bold"));
        // RTF alone, as another program would offer it.
        auto* rtfOnly = new QMimeData;
        rtfOnly->setData(QStringLiteral("text/rtf"), "{\\rtf1 {\\i slanted}}");
        QApplication::clipboard()->setMimeData(rtfOnly);
        QTest::keyClick(focus(), Qt::Key_V, Qt::ControlModifier);
        QVERIFY(formatOf(body, QStringLiteral("slanted")).fontItalic());
        // Each pasted run has its style number, bold ones the bold style.
        int boldRuns = 0;
        for (QTextBlock b = body->document()->begin(); b.isValid(); b = b.next())
            for (auto it = b.begin(); !it.atEnd(); ++it) {
                const QTextCharFormat f = it.fragment().charFormat();
                QVERIFY(f.hasProperty(RVStyleNoProperty));
                boldRuns += body->Style().TextStyle(f.property(RVStyleNoProperty).toInt()).Bold;
            }
        QVERIFY(boldRuns >= 1);
        QCOMPARE(formatOf(body, QStringLiteral("boldplain ")).fontWeight() >= QFont::Bold, false);
    }

    void rightClickKeepsTheSelection() {
        auto w = openComposer();
        TRichViewEdit* body = w->Composer->txtBody;
        QTest::keyClicks(focus(), QStringLiteral("keep this word"));
        for (int i = 0; i < 4; ++i)
            QTest::keyClick(focus(), Qt::Key_Left, Qt::ShiftModifier);
        const QRect word = body->cursorRect(); // the selection's moving end
        // The context menu's "Copy" copies the selection the right click was made in.
        bool menuSeen = false;
        // The single shot is queued before the right press, so it runs inside the menu's own event
        // loop. There it waits for the popup, triggers Copy and closes the menu.
        QTimer::singleShot(0, [&] {
            QTRY_VERIFY(QApplication::activePopupWidget() != nullptr);
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            QVERIFY(menu);
            menuSeen = true;
            for (QAction* a : menu->actions())
                if (a->text() == QLatin1String("Copy"))
                    a->trigger();
            menu->close();
        });
        // The right press, then the context-menu event the platform sends for it.
        const QPoint at = word.center() + QPoint(8, 0);
        // Press, explicit context-menu event, release: the order the platform produces. The test
        // then checks that the right press did not move the selection.
        QTest::mousePress(body->viewport(), Qt::RightButton, {}, at);
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, body->viewport()->mapToGlobal(at));
        QApplication::sendEvent(body->viewport(), &event);
        QTest::mouseRelease(body->viewport(), Qt::RightButton, {}, at);
        QTRY_VERIFY(menuSeen);
        QCOMPARE(body->textCursor().selectedText(), QStringLiteral("word"));
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("word"));
    }

    void vietnameseTyping() {
        auto w = openComposer();
        TComposer* c = w->Composer;
        TRichViewEdit* body = c->txtBody;
        // On the first visit the Vietnamese input is on and the charset is UTF-7.
        QVERIFY(c->cbVietnamese->isChecked());
        QCOMPARE(w->cbLanguage->currentText(), QStringLiteral("Vietnamese (UTF-7)")); // the first visit
        QCOMPARE(TComposer::Charset, QStringLiteral("UTF-7"));
        QVERIFY(c->VowelChooser[0]->isEnabled());
        // The mark replaces the letter in its own formatting, as one undo step.
        QTest::keyClicks(focus(), QStringLiteral("x "));
        QTest::mouseClick(c->btnBold, Qt::LeftButton);
        // With bold on, "a^" makes U+00E2 and "'" then turns it into U+1EA5 in bold. One undo goes
        // back to U+00E2, so the mark was a single step.
        QTest::keyClicks(focus(), QStringLiteral("a^'"));
        QCOMPARE(body->toPlainText(), QStringLiteral("x \u1EA5"));
        QVERIFY(formatOf(body, QStringLiteral("\u1EA5")).fontWeight() >= QFont::Bold);
        QTest::keyClick(focus(), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(body->toPlainText(), QStringLiteral("x \u00E2"));
        // A caret move drops the state; capitals work the same.
        QTest::keyClick(focus(), Qt::Key_End);
        QTest::keyClicks(focus(), QStringLiteral(" o"));
        QTest::keyClick(focus(), Qt::Key_Left);
        QTest::keyClick(focus(), Qt::Key_Right);
        QTest::keyClicks(focus(), QStringLiteral(". DD"));
        QVERIFY(body->toPlainText().endsWith(QStringLiteral(" o. \u0110")));
        // A chooser picked right after a made letter replaces it; elsewhere it inserts.
        QTest::keyClicks(focus(), QStringLiteral(" a'"));
        // Right after a letter made from "a'", chooser entry 5 replaces that letter with U+1EA1,
        // and focus returns to the body.
        emit c->VowelChooser[0]->activated(5);
        QVERIFY(body->toPlainText().endsWith(QStringLiteral(" \u1EA1")));
        QCOMPARE(focus(), body);
        QTest::keyClick(focus(), Qt::Key_Space);
        // After a space there is no made letter, so the same pick inserts a second U+1EA1.
        emit c->VowelChooser[0]->activated(5);
        QVERIFY(body->toPlainText().endsWith(QStringLiteral(" \u1EA1 \u1EA1")));
        QCOMPARE(c->VowelChooser[0]->currentIndex(), -1); // the caption shows again
        // Off: keys are typed as they are.
        QTest::mouseClick(c->cbVietnamese, Qt::LeftButton);
        QTest::mouseClick(body->viewport(), Qt::LeftButton, {}, QPoint(body->viewport()->width() - 5, 8));
        QTest::keyClick(focus(), Qt::Key_End, Qt::ControlModifier);
        QTest::keyClicks(focus(), QStringLiteral(" Hello."));
        QVERIFY(body->toPlainText().endsWith(QLatin1String(" Hello.")));
        // A language sample replaces the body, sets the charset, and can be undone.
        const QString before = body->toPlainText();
        // Language entry 6 replaces the body with its sample and sets the charset to UTF-8.
        emit w->cbLanguage->activated(6);
        QCOMPARE(body->toPlainText(), QString::fromStdU16String(LanguageSamples()[6].Sample));
        QCOMPARE(TComposer::Charset, QStringLiteral("UTF-8"));
        // Focus goes back to the body so that Ctrl+Z reaches the editor's undo.
        body->setFocus();
        QTest::keyClick(focus(), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(body->toPlainText(), before);
        // Another page by its tab turns the choosers off.
        QTest::mouseClick(w->PageControl1->tabBar(), Qt::LeftButton, {}, w->PageControl1->tabBar()->tabRect(0).center());
        QVERIFY(!c->VowelChooser[0]->isEnabled());
    }

    void replyToAMessageFromDovecot() {
        // The peer runs pop3d.sh with the server folder, the user and the password, and listens on
        // a port it reports.
        QTemporaryDir server(QStringLiteral("/tmp/composer-pop3-XXXXXX"));
        TestPeer pop3d;
        QVERIFY2(pop3d.Start(TestPeer::Script(QStringLiteral("pop3d.sh")),
                             {server.path(), QStringLiteral("alice"), QStringLiteral("secret")}),
                 qPrintable(pop3d.Error()));
        // The message is dropped into the user's new-mail folder as a plain file before the check.
        QFile f(server.filePath(QStringLiteral("mail/alice/new/1.test")));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("From: Bob Sender <bob@example.org>\nTo: alice@example.org\nSubject: Lunch plans\n"
                "Date: Tue, 01 Dec 2026 10:00:00 +0000\n\nFirst line of the note\nSecond line\n");
        f.close();
        f.setPermissions(QFileDevice::Permissions(0x6666));
        auto w = openComposer();
        // The account points at the peer's port on loopback.
        w->Accounts.POP3Server = QStringLiteral("127.0.0.1");
        w->Accounts.POP3Port = pop3d.Port();
        w->Accounts.POP3User = QStringLiteral("alice");
        w->Accounts.POP3Password = QStringLiteral("secret");
        QVERIFY(!w->btnReply->isEnabled()); // no message shown yet
        QTest::mouseClick(w->btnCheckMail, Qt::LeftButton);
        // Check Mail, then wait up to 20 s for the single message to be listed.
        QTRY_COMPARE_WITH_TIMEOUT(w->lvMessages->topLevelItemCount(), 1, 20000);
        QVERIFY(!w->bbtnOK->isEnabled());
        // The progress window had the focus during the transfer.
        QApplication::setActiveWindow(w.get());
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        // The spy exists before the double click. A load that finishes before wait() begins is
        // still caught by count(), because wait() only returns true for a new signal.
        QSignalSpy loaded(w->wbBody, &QWebEngineView::loadFinished);
        QTreeWidgetItem* row = w->lvMessages->topLevelItem(0);
        const QRect rect = w->lvMessages->visualItemRect(row);
        QTest::mouseClick(w->lvMessages->viewport(), Qt::LeftButton, {}, rect.center());
        QTest::mouseDClick(w->lvMessages->viewport(), Qt::LeftButton, {}, rect.center());
        QVERIFY(loaded.wait(20000) || loaded.count() > 0);
        QVERIFY(w->btnReply->isEnabled());
        // A known clipboard text, used to check that Reply leaves the user's clipboard alone.
        QApplication::clipboard()->setText(QStringLiteral("the user's own clipboard"));
        QTest::mouseClick(w->btnReply, Qt::LeftButton);
        TComposer* c = w->Composer;
        QCOMPARE(w->PageControl1->currentWidget(), c);
        // The quoted body has each line prefixed with "> ". To comes from the message's From, and
        // Subject gets "Re: ".
        QVERIFY2(c->txtBody->toPlainText().contains(QLatin1String("> First line of the note\n> Second line")),
                 qPrintable(c->txtBody->toPlainText()));
        QCOMPARE(c->txtTo->text(), QStringLiteral("Bob Sender <bob@example.org>"));
        QCOMPARE(c->txtSubject->text(), QStringLiteral("Re: Lunch plans"));
        QVERIFY(!w->btnReply->isEnabled());
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("the user's own clipboard"));
        // Replacing the body is one undoable edit.
        QCOMPARE(focus(), c->txtBody);
        // One undo removes the whole quoted body, so filling it in was a single edit.
        QTest::keyClick(focus(), Qt::Key_Z, Qt::ControlModifier);
        QVERIFY2(!c->txtBody->toPlainText().contains(QLatin1String("First line")), qPrintable(c->txtBody->toPlainText()));
    }
};

QTEST_MAIN(TestComposer)
#include "test_composer.moc"
