// Every window in every skin: each control is as large as its text needs in the skin's
// font, texts and icons stand out from what is behind them, dialogs are as wide as the
// caption the window manager draws, and the main window fits a 1280-pixel screen.
#include "app/ContactPanel.h"
#include "app/HotKeyPanel.h"
#include "app/MainMenu.h"
#include "app/ToolLauncher.h"
#include "app/Unit1.h"
#include "browser/InternetOptions.h"
#include "browser/PageDialogs.h"
#include "browser/TabSet.h"
#include "components/browser/EmbeddedWB.h"
#include "components/skin/TextFit.h"
#include "components/urlhistory/UrlHistory.h"
#include "datamgr/FavoritesPanel.h"
#include "datamgr/ImportExportWizard.h"
#include "datamgr/OrganizeFavoritesDialog.h"
#include "mail/Composer.h"
#include "mail/MessageSourceForm.h"
#include "systools/About.h"
#include "systools/ListView.h"
#include "systools/UpdateDialog.h"
#include "components/webcopy/WebCopy.h"
#include "components/panels/FloatingPanel.h"
#include "mail/Progress.h"
#include "mail/main.h"
#include "platform/Files.h"
#include "platform/Registry.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QGroupBox>
#include <QHeaderView>
#include <QCursor>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTextDocument>
#include <QToolButton>
#include <algorithm>
#include <cmath>

namespace {
// Linearises each 0–255 channel and weights the three, giving 0 for black and 1 for white; pure
// green alone already gives 0.7152, so green dominates the result.
double Luminance(QRgb rgb) {
    auto channel = [](int v) {
        const double c = v / 255.0;
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(qRed(rgb)) + 0.7152 * channel(qGreen(rgb)) + 0.0722 * channel(qBlue(rgb));
}

// Ratio of the lighter to the darker luminance, each offset by 0.05, so it runs from 1 for equal
// colours to 21 for black on white: (1 + 0.05) / (0 + 0.05) = 21. The threshold of 3 used below
// sits on this scale.
double Contrast(QRgb a, QRgb b) {
    const double la = Luminance(a), lb = Luminance(b);
    return (qMax(la, lb) + 0.05) / (qMin(la, lb) + 0.05);
}

// What the text or icon of an area is drawn on: the pixel of median brightness on a ring
// just inside the area's border (bars may be gradients).
QRgb Background(const QImage& whole) {
    // The inset is at most 2 pixels and shrinks for small areas so a ring is always left: a 40×20
    // area gets min(2, 20/4 = 5) = 2, while a 6×6 area gets min(2, 1) = 1.
    const int inset = qMin(2, qMin(whole.width(), whole.height()) / 4);
    const QImage image = whole.copy(whole.rect().adjusted(inset, inset, -inset, -inset));
    // The ring holds both full rows and the columns between them, so no corner is counted twice; a
    // 36×16 image gives 2·36 + 2·14 = 100 pixels.
    QList<QRgb> edge;
    for (int x = 0; x < image.width(); ++x)
        edge << image.pixel(x, 0) << image.pixel(x, image.height() - 1);
    for (int y = 1; y + 1 < image.height(); ++y)
        edge << image.pixel(0, y) << image.pixel(image.width() - 1, y);
    // Only an empty image leaves no ring; black is returned then.
    if (edge.isEmpty())
        return 0;
    // Sorting by luminance and taking the middle element means a thin dark border or a few
    // highlight pixels on the ring cannot decide the background; with 100 pixels the element at
    // index 50 is chosen.
    std::sort(edge.begin(), edge.end(), [](QRgb a, QRgb b) { return Luminance(a) < Luminance(b); });
    return edge.at(edge.size() / 2);
}

// The strongest contrast of any pixel of the area against its background.
double StrongestContrast(const QImage& area) {
    const QRgb back = Background(area);
    // Starts at 1, the contrast of equal colours, so an area with no pixels reports "no contrast"
    // rather than a false pass.
    double best = 1;
    for (int y = 0; y < area.height(); ++y)
        for (int x = 0; x < area.width(); ++x)
            best = qMax(best, Contrast(area.pixel(x, y), back));
    return best;
}

// The strongest contrast of an icon's opaque pixels laid on a background colour.
double IconContrast(const QIcon& icon, const QSize& size, QRgb back) {
    // Converted to ARGB32 so pixel() returns the alpha channel for every source format the pixmap
    // may have.
    const QImage image = icon.pixmap(size).toImage().convertToFormat(QImage::Format_ARGB32);
    double best = 1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            // Pixels less than half opaque are left out, so soft anti-aliased edges do not count
            // as the visible icon.
            if (qAlpha(p) < 128)
                continue;
            // Each kept pixel is blended over the background by its alpha, as it would appear on
            // screen; with alpha 204 (a = 0.8), a red of 255 over a background red of 0 gives 204.
            const double a = qAlpha(p) / 255.0;
            const QRgb mixed = qRgb(int(qRed(p) * a + qRed(back) * (1 - a)), int(qGreen(p) * a + qGreen(back) * (1 - a)),
                                    int(qBlue(p) * a + qBlue(back) * (1 - a)));
            best = qMax(best, Contrast(mixed, back));
        }
    return best;
}

// Builds the fault line as class name, object name and quoted text, e.g. QLabel labelName "Name:".
QString Describe(const QWidget* w, const QString& text) {
    return QStringLiteral("%1 %2 \"%3\"").arg(QString::fromLatin1(w->metaObject()->className()), w->objectName(), text);
}

// A tool button set to icon-only keeps its text but does not draw it, so its text is not measured.
bool ShowsText(const QAbstractButton* b) {
    auto* tool = qobject_cast<const QToolButton*>(b);
    return !b->text().isEmpty() && !(tool && tool->toolButtonStyle() == Qt::ToolButtonIconOnly);
}

// Controls of `window` (a top-level window, or a panel floating in one) that are shown and
// whose text is cut, or whose text or icon hardly differs from what it is drawn on.
QStringList Faults(QWidget* window) {
    // Each entry is one human-readable fault; an empty list means the window passes.
    QStringList faults;
    // Every control as it shows when the mouse is elsewhere.
    for (QWidget* w : window->findChildren<QWidget*>())
        w->setAttribute(Qt::WA_UnderMouse, false);
    // One grab of the whole window serves every control's pixels, so all areas come from the same
    // rendered frame.
    const QImage shot = window->grab().toImage();
    // Maps a widget's rectangle (its whole rect when none is given) into window coordinates and
    // clips it to the shot, so a control partly outside the window yields only its visible pixels.
    auto area = [&](const QWidget* w, QRect r = {}) {
        if (r.isNull())
            r = w->rect();
        return shot.copy(QRect(w->mapTo(window, r.topLeft()), r.size()) & shot.rect());
    };
    // Listed again after the hover reset; findChildren returns every descendant, not just direct
    // children.
    QList<QWidget*> widgets = window->findChildren<QWidget*>();
    for (QWidget* w : widgets) {
        // Hidden controls and zero-width ones draw nothing and are skipped.
        if (!w->isVisibleTo(window) || w->width() <= 0)
            continue;
        // Only what shows within its parent's visible part.
        if (w->parentWidget() && w->parentWidget()->isWindow() && w->parentWidget() != window)
            continue;
        // need and room stay 0 for control types that are not measured, so the width check below
        // can only fire when a case sets them.
        QString text;
        int need = 0;
        int room = 0;
        if (auto* b = qobject_cast<QAbstractButton*>(w)) {
            if (ShowsText(b)) {
                text = b->text();
                // For a button the size hint already includes its frame, padding and icon, so it
                // is compared with the full width.
                need = b->sizeHint().width();
                room = b->width();
                // Tool buttons are exempt from the height check, which applies to the other
                // buttons only.
                if (b->height() < b->sizeHint().height() && !qobject_cast<QToolButton*>(b))
                    faults << Describe(w, text) + QStringLiteral(": %1 pixels high, its text needs %2")
                                                      .arg(b->height()).arg(b->sizeHint().height());
            }
            auto* tool = qobject_cast<QToolButton*>(b);
            // Disabled buttons are skipped since a greyed icon is meant to be faint; text-only
            // tool buttons draw no icon.
            if (!b->icon().isNull() && b->isEnabled() && !(tool && tool->toolButtonStyle() == Qt::ToolButtonTextOnly)) {
                // The icon's background is taken from the button's own area in the shot, so
                // skinned gradients and hover-free states count.
                const QRgb back = Background(area(b));
                const double contrast = IconContrast(b->icon(), b->iconSize(), back);
                if (contrast < 3)
                    faults << Describe(w, b->text()) + QStringLiteral(": icon hardly shows on its background (contrast %1 on %2)")
                                                           .arg(contrast, 0, 'f', 1).arg(QColor(back).name());
            }
        } else if (auto* l = qobject_cast<QLabel*>(w)) {
            // Rich text and word-wrapped labels are not measured, since their width is not one
            // line of plain text in the label's font.
            const bool rich = l->textFormat() == Qt::RichText ||
                              (l->textFormat() == Qt::AutoText && Qt::mightBeRichText(l->text()));
            if (!l->wordWrap() && !rich && !l->text().isEmpty() && l->pixmap().isNull()) {
                text = l->text();
                if (l->buddy()) // "&" marks the mnemonic and is not shown
                    text = QString(text).replace(QStringLiteral("&&"), QStringLiteral("\x01")).remove(QLatin1Char('&')).replace(QLatin1Char('\x01'), QLatin1Char('&'));
                // A multi-line label needs the width of its widest line.
                for (const QString& line : text.split(QLatin1Char('\n')))
                    need = qMax(need, l->fontMetrics().horizontalAdvance(line));
                // The room left for text is the contents width minus the margin on both sides and
                // the indent; negative margin or indent values are treated as 0.
                room = l->contentsRect().width() - 2 * qMax(0, l->margin()) - qMax(0, l->indent());
            }
        } else if (auto* header = qobject_cast<QHeaderView*>(w)) {
            // Column captions: each shown column as wide as its caption needs.
            if (header->orientation() == Qt::Horizontal && header->model())
                for (int c = 0; c < header->count(); ++c) {
                    // The caption comes from the model, which is where a QHeaderView takes its
                    // text from.
                    const QString caption = header->model()->headerData(c, Qt::Horizontal).toString();
                    // sectionSizeHint is the width the caption needs in the header's font; hidden
                    // sections and empty captions are ignored.
                    if (!header->isSectionHidden(c) && !caption.isEmpty() && header->sectionSize(c) < header->sectionSizeHint(c))
                        faults << Describe(w, caption) + QStringLiteral(": column %1 pixels wide, its caption needs %2")
                                                             .arg(header->sectionSize(c)).arg(header->sectionSizeHint(c));
                }
        } else if (auto* g = qobject_cast<QGroupBox*>(w)) {
            if (!g->title().isEmpty()) {
                text = g->title();
                // Only the title's text width is compared with the whole box width; the frame
                // around the title is not added.
                need = g->fontMetrics().horizontalAdvance(text);
                room = g->width();
            }
        }
        if (text.isEmpty())
            continue;
        // Labels, group boxes and buttons with shown text all end here with the same width test.
        if (room < need)
            faults << Describe(w, text) + QStringLiteral(": %1 pixels wide, its text needs %2").arg(room).arg(need);
        // Nor is it covered by a control drawn after it in the same parent.
        if (QWidget* parent = w->parentWidget()) {
            // Among siblings, those later in children() are painted above earlier ones, so only
            // controls after w can hide it.
            const QObjectList& siblings = parent->children();
            for (qsizetype i = siblings.indexOf(w) + 1; i < siblings.size(); ++i) {
                auto* other = qobject_cast<QWidget*>(siblings.at(i));
                // Separate windows among the children, and controls not shown in this window,
                // cannot cover w.
                if (other && !other->isWindow() && other->isVisibleTo(window) && other->geometry().intersects(w->geometry()))
                    faults << Describe(w, text) + QStringLiteral(": covered by ") + Describe(other, QString());
            }
        }
        // A disabled control is given the maximum contrast of 21 so it always passes, since greyed
        // text is meant to be faint.
        if (const double contrast = w->isEnabled() ? StrongestContrast(area(w)) : 21; contrast < 3)
            faults << Describe(w, text) + QStringLiteral(": text hardly shows on its background (contrast %1)").arg(contrast, 0, 'f', 1);
    }
    return faults;
}
} // namespace

// Runs as a Qt Test object: initTestCase builds one main window that every test function then
// reuses, switching skins between data rows.
class TestSkinFit : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    // The registry and history must outlive the main window, which is built from references to
    // them; w is declared after them so it is destroyed first, and cleanupTestCase resets it
    // earlier still.
    std::unique_ptr<TRegistry> registry;
    std::unique_ptr<TUrlHistory> history;
    std::unique_ptr<TfrmQuillmoor> w;
    // Not owned: it points at the mail window found inside the main window and lives as long as w.
    TMainForm* mail = nullptr;

    void check(QWidget* window, const QString& what) {
        // Processing events twice lets relayouts and repaints posted while handling the first
        // batch run before the grab.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        // QUILLMOOR_SKIN_SHOTS=<folder> keeps a picture of each window checked, to look at.
        if (const QString folder = qEnvironmentVariable("QUILLMOOR_SKIN_SHOTS"); !folder.isEmpty())
            window->grab().save(folder + QLatin1Char('/') + QString(what).replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9]+")), QStringLiteral("-")) + QStringLiteral(".png"));
        const QStringList faults = Faults(window);
        // All faults of one window are reported together, one per indented line, under the label
        // saying which skin and view they came from.
        QVERIFY2(faults.isEmpty(), qPrintable(what + QStringLiteral(":\n  ") + faults.join(QStringLiteral("\n  "))));
    }

private slots:
    void initTestCase() {
        // The display name is what FullWindowCaption appends after the title, as
        // dialogsFitTheirCaptions compares.
        QApplication::setApplicationDisplayName(QStringLiteral("Quillmoor"));
        FitDialogCaptions(qApp);
        // The skin files are copied from the source tree into the temporary folder whose path is
        // handed to the main window.
        for (const char* skin : {"Option.skn", "Chrome.skn", "Energy_Blue.skn", "LiteMedia.skn", "Futurist_Blue.skn"})
            SaveFileAtomically(dir.filePath(QString::fromLatin1(skin)),
                               ReadWholeFile(QStringLiteral(QUILLMOOR_SOURCE_DIR "/components/skin/skins/") + QString::fromLatin1(skin)));
        registry = std::make_unique<TRegistry>(dir.filePath(QStringLiteral("registry")));
        history = std::make_unique<TUrlHistory>(dir.filePath(QStringLiteral("History.json")));
        w = std::make_unique<TfrmQuillmoor>(*registry, *history, dir.path());
        // Answers Yes at once, so closing the window in the test never waits on a question box.
        w->ConfirmExit = [] { return int(QMessageBox::Yes); };
        w->FormCreate();
        w->resize(1280, 860);
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        // Each of these launches must succeed; URL History is launched without checking its
        // result.
        for (const char* tool : {"FTP", "Email", "RSS Reader", "Grab Website", "My PC"})
            QVERIFY(w->Launcher->Launch(QString::fromLatin1(tool)));
        w->Launcher->Launch(QStringLiteral("URL History")); // where it is built
        // No control is under the mouse: each shows as it does when not pointed at.
        QCursor::setPos(w->mapToGlobal(QPoint(w->width() / 2, w->height() / 2)));
        // Placing the cursor and then sending a move event makes no control count as hovered when
        // the windows are grabbed.
        QTest::mouseMove(w.get(), QPoint(w->width() / 2, w->height() / 2));
        mail = w->findChild<TMainForm*>();
        QVERIFY(mail);
    }
    void cleanupTestCase() { w.reset(); }

    void everyWindowFits_data() {
        QTest::addColumn<QString>("skin");
        // Row names are the entries of the View menu's Skins submenu, looked up by that text.
        for (const char* skin : {"Default", "Chrome", "Energy Blue", "Lite Media", "Futurist"})
            QTest::newRow(skin) << QString::fromLatin1(skin);
    }
    void everyWindowFits() {
        QFETCH(QString, skin);
        // The skin is applied through the same menu action a user would pick.
        w->Menu->Action(QStringLiteral("View"), QStringLiteral("Skins|") + skin)->trigger();
        QCoreApplication::processEvents();

        // The main window with each of its tabs in front, and the mail window's pages.
        QTabWidget* pages = w->Tabs->PageControl;
        for (int i = 0; i < pages->count(); ++i) {
            pages->setCurrentIndex(i);
            check(w.get(), skin + QStringLiteral(", tab ") + pages->tabText(i));
            if (pages->currentWidget()->isAncestorOf(mail))
                for (int page = 1; page < mail->PageControl1->count(); ++page) {
                    mail->PageControl1->setCurrentIndex(page);
                    check(w.get(), skin + QStringLiteral(", mail page ") + mail->PageControl1->tabText(page));
                }
        }
        // Resetting both page controls leaves the windows as the next skin expects them.
        mail->PageControl1->setCurrentIndex(0);
        pages->setCurrentIndex(0);

        // The side panel's pages; the main window still fits a 1280-pixel screen with it.
        w->FavoritesPanel->ToolBtnFavoritesClick();
        QVERIFY(w->PageControl1->isVisible());
        for (int i = 0; i < w->PageControl1->count(); ++i) {
            w->PageControl1->setCurrentIndex(i);
            check(w.get(), skin + QStringLiteral(", side panel ") + w->PageControl1->tabText(i));
        }
        // The minimum size hint is checked with the side panel open, the widest layout.
        QVERIFY2(w->minimumSizeHint().width() <= 1280, qPrintable(QString::number(w->minimumSizeHint().width())));
        w->FavoritesPanel->ToolBtnFavoritesClick();

        // The floating panels.
        TComposer* composer = mail->Composer;
        QVERIFY(composer);
        for (QWidget* panel : {static_cast<QWidget*>(w->GroupBox4), static_cast<QWidget*>(w->Panel14),
                               static_cast<QWidget*>(w->FavoritesPanel->GroupBoxFolder),
                               static_cast<QWidget*>(composer->pnLink), static_cast<QWidget*>(composer->IconPanel),
                               static_cast<QWidget*>(composer->FontPanel), static_cast<QWidget*>(composer->SizePanel)}) {
            // Each floating panel is checked as its own window, raised so nothing in the main
            // window covers it in the grab.
            panel->show();
            panel->raise();
            check(panel, skin + QStringLiteral(", panel ") + panel->objectName());
            panel->hide();
        }

        // The file manager's progress row during a copy, in its tab.
        auto* files = w->findChild<TfrmListView*>();
        QVERIFY(files);
        // Switches to whichever tab holds the file manager, so its progress row is visible when
        // grabbed.
        for (int i = 0; i < pages->count(); ++i)
            if (pages->widget(i)->isAncestorOf(files))
                pages->setCurrentIndex(i);
        // A long file name makes the label's width check meaningful.
        files->ProgressLabel->setText(QStringLiteral("Copying \"Quarterly report 2026.ods\"..."));
        files->ProgressPanel->show();
        check(w.get(), skin + QStringLiteral(", file manager copying"));
        files->ProgressPanel->hide();
        pages->setCurrentIndex(0);

        // Dialogs take the skin from the main window.
        TInternetOptionsHost host;
        host.Registry = registry.get();
        host.Profile = TEmbeddedWB::SharedProfile();
        host.CurrentPage = [] { return QString(); };
        host.PopupsAllowed = [] { return true; };
        host.SetPopupsAllowed = [](bool) {};
        host.ClearHistory = [] {};
        // The host callbacks are stubs, so the options dialog opens without a browser page.
        TInternetOptionsDialog options(host, w.get());
        TfrmProgress progress(mail);
        progress.ShowRetrieve(3);
        ShowFindDialog(w.get(), w->Tabs->WebBrowser1);
        // The find dialog is not owned by the test, so it is found by object name and closed at
        // the end.
        QDialog* find = w->findChild<QDialog*>(QStringLiteral("FindDialog"));
        QVERIFY(find);
        TAbout about(w.get());
        datamgr::TFavorites favorites(dir.filePath(QStringLiteral("Favorites")));
        datamgr::TOrganizeFavoritesDialog organize(favorites, datamgr::TPrompts::Standard(), w.get());
        datamgr::TImportExportWizard wizard(favorites, QStringLiteral("Quillmoor"), datamgr::TPrompts::Standard(), w.get());
        TfrmMessageSource source({"Subject: Hello", "From: ann@example.org", "", "Body."}, mail);
        TWebCopy copy;
        TWebCopyDialog downloading(copy, w.get());
        QList<QDialog*> dialogs{&options, &progress, find, &about, &organize, &wizard, &source, &downloading};
        for (QDialog* dialog : dialogs) {
            dialog->show();
            QVERIFY(QTest::qWaitForWindowExposed(dialog));
            check(dialog, skin + QStringLiteral(", dialog ") + dialog->windowTitle());
            // Page 0 of each tab widget was checked with the dialog itself, so only later pages
            // are selected.
            for (QTabWidget* tabs : dialog->findChildren<QTabWidget*>())
                for (int i = 1; i < tabs->count(); ++i) {
                    tabs->setCurrentIndex(i);
                    check(dialog, skin + QStringLiteral(", dialog ") + dialog->windowTitle() + QStringLiteral(", page ") + tabs->tabText(i));
                }
            dialog->hide();
        }
        // The other dialogs are locals destroyed when the function returns.
        find->close();
    }

    // A dialog is at least as wide as the caption the window manager shows for it (its
    // title and the program's name), also a message box, which fixes its own size.
    void dialogsFitTheirCaptions() {
        // The mail window's error box, as a user meets it: modal, over the mail tab.
        int width = 0, need = 0;
        // QMessageBox::critical blocks in its own event loop, so this zero-time timer runs inside
        // that loop; capturing locals by reference is sound because critical returns only after
        // the box is closed.
        QTimer::singleShot(0, this, [&] {
            // Each wait's outcome is checked below: a box that never came leaves need at 0.
            (void)QTest::qWaitFor([] { return QApplication::activeModalWidget() != nullptr; }, 10000);
            QWidget* box = QApplication::activeModalWidget();
            if (!box)
                return;
            need = CaptionWidth(FullWindowCaption(box));
            (void)QTest::qWaitFor([&] { return box->width() >= need; }, 5000); // it settles after showing
            width = box->width();
            // Closing the box ends critical's loop and lets the checks below run.
            box->close();
        });
        QMessageBox::critical(mail, QStringLiteral("E-mail"), QStringLiteral("No server is given"));
        QVERIFY2(need > 0, "the message box never came");
        QVERIFY2(width >= need, qPrintable(QStringLiteral("%1 < %2").arg(width).arg(need)));

        QMessageBox box(QMessageBox::Critical, QStringLiteral("E-mail"), QStringLiteral("No."), QMessageBox::Ok, w.get());
        QInputDialog input(w.get());
        input.setWindowTitle(QStringLiteral("Make a new folder on the server"));
        input.setLabelText(QStringLiteral("Name:"));
        for (QDialog* dialog : {static_cast<QDialog*>(&box), static_cast<QDialog*>(&input)}) {
            dialog->show();
            QVERIFY(QTest::qWaitForWindowExposed(dialog));
            // The caption is the window title, an em dash and the application display name set in
            // initTestCase.
            QCOMPARE(FullWindowCaption(dialog), dialog->windowTitle() + QStringLiteral(" \u2014 Quillmoor"));
            QVERIFY2(dialog->width() >= CaptionWidth(FullWindowCaption(dialog)),
                     qPrintable(QStringLiteral("%1 < %2").arg(dialog->width()).arg(CaptionWidth(FullWindowCaption(dialog)))));
            dialog->hide();
        }
    }
};

// Creates the QApplication the widgets need and runs every private slot in order.
QTEST_MAIN(TestSkinFit)
#include "test_skin_fit.moc"
