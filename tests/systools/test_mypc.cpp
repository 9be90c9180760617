// "My PC" in the main window: opened from the Tools menu and the tab menu, one at a time,
// its form kept when its tab closes; and its commands acting on the folder it shows while
// the FTP client's local pane moves the process's current directory elsewhere.
#include "app/MainMenu.h"
#include "app/SystemTools.h"
#include "app/ToolLauncher.h"
#include "app/Unit1.h"
#include "browser/TabSet.h"
#include "components/urlhistory/UrlHistory.h"
#include "ftp/ftp.h"
#include "platform/IniFile.h"
#include "platform/Registry.h"
#include "systools/About.h"
#include "systools/LaunchTable.h"
#include "systools/ListView.h"
#include "systools/UpdateDialog.h"
#include "tests/support/TestPeer.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QTimer>
#include <QTabWidget>
#include <QRegularExpression>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::Literals::StringLiterals;

class TestMyPC : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void launchAndClose_data();
    void launchAndClose();
    void actsOnItsOwnFolderWhileFtpMoves();
    void launcherEntries();
    void systemCommands();
    void updateOneAtATime();

private:
    QString p(const QString& name) const { return QDir::cleanPath(dir.filePath(name)); }
    QString p(const char* name) const { return p(QString::fromUtf8(name)); }
    QAction* entry(const QString& menu, const QString& caption) const { return w->Menu->Action(menu, caption); }

    QTemporaryDir dir;
    std::unique_ptr<TRegistry> registry;
    std::unique_ptr<TUrlHistory> history;
    std::unique_ptr<TfrmQuillmoor> w;
    QList<QString> answers;
    QStringList errors;
};

void TestMyPC::initTestCase() {
    QVERIFY(dir.isValid());
    QDir().mkpath(p("mine"));
    QDir().mkpath(p("ftp-side"));
    for (const QString& folder : {QStringLiteral("mine"), QStringLiteral("ftp-side")}) {
        QFile f(p(folder + QStringLiteral("/a.txt")));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(folder.toUtf8());
    }
    QVERIFY(QDir::setCurrent(p("mine")));
    registry = std::make_unique<TRegistry>(dir.filePath(QStringLiteral("registry")));
    history = std::make_unique<TUrlHistory>(dir.filePath(QStringLiteral("History.json")));
    w = std::make_unique<TfrmQuillmoor>(*registry, *history, dir.path());
    w->ConfirmExit = [] { return int(QMessageBox::Yes); };
    w->FormCreate();
    // The file manager's questions answered here; everything else is the real program.
    w->Launcher->SetFactory(QStringLiteral("My PC"), [this](QWidget* parent) {
        TListViewDialogs d;
        d.InputQuery = [this](const QString&, const QString&, QString& value) {
            if (answers.isEmpty())
                return false;
            value = answers.takeFirst();
            return true;
        };
        d.Question = [](const QString&) { return false; };
        d.Message = [](const QString&) {};
        d.ErrorReport = [this](const QString& text) { errors << text; };
        return new TfrmListView(d, parent);
    });
    w->show();
}

void TestMyPC::cleanupTestCase() {
    w->close();
    w.reset();
    QDir::setCurrent(QDir::tempPath());
}

void TestMyPC::launchAndClose_data() {
    QTest::addColumn<bool>("viaTabMenu");
    QTest::newRow("Tools menu") << false;
    QTest::newRow("tab menu") << true;
}

void TestMyPC::launchAndClose() {
    QFETCH(bool, viaTabMenu);
    QAction* tools = entry(QStringLiteral("Tools"), QStringLiteral("My PC"));
    QAction* tab = entry(QStringLiteral("Tab"), QStringLiteral("My PC"));
    QVERIFY(tools && tab);
    QVERIFY(tools->isEnabled() && tab->isEnabled());
    QTabWidget* pc = w->Tabs->PageControl;
    const int before = pc->count();
    (viaTabMenu ? tab : tools)->trigger();
    QCOMPARE(pc->count(), before + 1);
    QCOMPARE(pc->tabText(pc->currentIndex()), QStringLiteral("My PC"));
    QPointer<TfrmListView> form = pc->currentWidget()->findChild<TfrmListView*>();
    QVERIFY(form);
    QCOMPARE(form->windowTitle(), QStringLiteral("List View"));
    QVERIFY(form->isVisible());
    QVERIFY(!tools->isEnabled() && !tab->isEnabled());
    tools->trigger(); // at most one open
    QCOMPARE(pc->count(), before + 1);
    w->Tabs->CloseButtonClicked(pc->currentIndex());
    QCOMPARE(pc->count(), before);
    QVERIFY(tools->isEnabled() && tab->isEnabled());
    QVERIFY(form); // the form lives on until the program ends
}

void TestMyPC::actsOnItsOwnFolderWhileFtpMoves() {
    entry(QStringLiteral("Tools"), QStringLiteral("My PC"))->trigger();
    auto* mypc = w->Tabs->PageControl->currentWidget()->findChild<TfrmListView*>();
    QVERIFY(mypc);
    QCOMPARE(mypc->WorkingDir(), p("mine"));
    // The FTP client's local pane changes the shared current directory.
    QAction* ftpButton = w->findChild<QAction*>(QStringLiteral("FTPbtn"));
    QVERIFY(ftpButton);
    ftpButton->trigger();
    auto* ftp = w->Tabs->PageControl->currentWidget()->findChild<TfrmFTP*>();
    QVERIFY(ftp);
    ftp->LocalDirEdit->setText(p("ftp-side"));
    ftp->lChgDir->click();
    QCOMPARE(QDir::currentPath(), p("ftp-side"));
    // The file manager renames and makes folders where it shows, not where the process is.
    QVERIFY(mypc->SelectFile(QStringLiteral("a.txt")));
    answers = {QStringLiteral("renamed.txt"), QStringLiteral("made")};
    mypc->RenameFile1Click();
    mypc->MakeDir1Click();
    QCOMPARE(errors, QStringList());
    QVERIFY(QFileInfo::exists(p("mine/renamed.txt")));
    QVERIFY(QFileInfo(p("mine/made")).isDir());
    QVERIFY(QFileInfo::exists(p("ftp-side/a.txt")));
    QVERIFY(!QFileInfo::exists(p("ftp-side/made")));
    // Removing a folder the FTP pane stands in moves the current directory out of it.
    mypc->ChangeWorkingDir(p("mine"));
    QDir::setCurrent(p("mine/made"));
    QVERIFY(mypc->SelectDir(p("mine/made")));
    answers = {p("mine/made")};
    mypc->RemoveDir1Click();
    QVERIFY(!QFileInfo::exists(p("mine/made")));
    QCOMPARE(QDir::currentPath(), p("mine"));
}

void TestMyPC::launcherEntries() {
    // Every launcher entry is a real menu entry; one without a Linux counterpart stays
    // disabled and says so.
    for (const Launch::Entry& e : Launch::Table())
        QVERIFY2(entry(e.Menu, e.Caption), qPrintable(e.Menu + u'|' + e.Caption));
    QAction* verifier = entry(QStringLiteral("Windows"), QStringLiteral("Driver Verifier"));
    QVERIFY(!verifier->isEnabled());
    QVERIFY(!verifier->toolTip().isEmpty());
}

void TestMyPC::systemCommands() {
    auto* tools = w->findChild<TSystemTools*>();
    QVERIFY(tools);
    QStringList messages, reports;
    tools->Message = [&](const QString& t) { messages << t; };
    tools->ErrorReport = [&](const QString& t) { reports << t; };
    // Cancel on the default-browser question writes nothing.
    tools->AskOkCancel = [](const QString&) { return false; };
    entry(QStringLiteral("Options"), QStringLiteral("Set as Default Browser"))->trigger();
    QVERIFY(!QFileInfo::exists(QFileInfo(registry->HiveFile()).path() + QStringLiteral("/HKEY_CLASSES_ROOT.ini")));
    // The uptime from the system.
    entry(QStringLiteral("Tools"), QStringLiteral("Utilities|Windows Uptime?"))->trigger();
    QCOMPARE(messages.size(), 1);
    QVERIFY2(messages[0].contains(QRegularExpression(
                 QStringLiteral("^Windows was up for: \\d+ Days \\d+ Hours \\d+ Minutes \\d+ Seconds$"))),
             qPrintable(messages[0]));
    // "Allow Task Manager" switches the policy value and the task-manager entries.
    QAction* allow = entry(QStringLiteral("Windows"), QStringLiteral("Allow Task Manager"));
    QVERIFY(allow->isChecked());
    allow->trigger();
    QVERIFY(!allow->isChecked());
    TRegistry user(QFileInfo(registry->HiveFile()).path());
    QVERIFY(user.OpenKeyReadOnly(QStringLiteral("\\Software\\Microsoft\\Windows\\CurrentVersion\\Policies\\System")));
    QCOMPARE(user.ReadString(QStringLiteral("DisableTaskMgr")), QStringLiteral("1"));
    QVERIFY(!entry(QStringLiteral("Windows"), QStringLiteral("Open Task Manager"))->isEnabled());
    allow->trigger();
    QVERIFY(allow->isChecked());
    QVERIFY(!user.ValueExists(QStringLiteral("DisableTaskMgr")));
    // About shows this machine's facts; its picture asks for the product page.
    bool sawAbout = false;
    QTimer::singleShot(0, this, [&] {
        if (auto* about = qobject_cast<TAbout*>(QApplication::activeModalWidget())) {
            sawAbout = true;
            about->reject();
        }
    });
    entry(QStringLiteral("Help"), QStringLiteral("About"))->trigger();
    QVERIFY(sawAbout);
    TAbout about(w.get());
    QVERIFY(about.Memo1->toPlainText().startsWith(QStringLiteral("Physical memory:   ")));
    QVERIFY(about.Memo1->toPlainText().contains(QStringLiteral("\nHard drive s/n: ")));
    QCOMPARE(about.PageControl1->tabText(0), QStringLiteral("System"));
    QCOMPARE(reports, QStringList());

    // Help texts beside the program; a missing one is reported.
    QStringList opened;
    tools->Open = [&](const QString& path) {
        opened << path;
        return true;
    };
    QFile tech(p("Tech.txt"));
    QVERIFY(tech.open(QIODevice::WriteOnly));
    tech.close();
    QFile::remove(p("License.txt"));
    entry(QStringLiteral("Help"), QStringLiteral("Technical Problem"))->trigger();
    QCOMPARE(opened, QStringList{p("Tech.txt")});
    if (!QFileInfo::exists(QCoreApplication::applicationDirPath() + QStringLiteral("/License.txt"))) {
        entry(QStringLiteral("Help"), QStringLiteral("License"))->trigger();
        QCOMPARE(reports.size(), 1);
        QVERIFY(reports.takeFirst().contains(QStringLiteral("License.txt")));
    }

    // The update address is a setting of "Mail.ini"; the maker's address when missing.
    QCOMPARE(tools->UpdateUrl(), TSystemTools::DefaultUpdateUrl);
    TIniFile(p("Mail.ini")).WriteString(u"Update"_s, u"Url"_s, u" http://127.0.0.1:9/ "_s);
    QCOMPARE(tools->UpdateUrl(), u"http://127.0.0.1:9/"_s);
    // "Check for Update" from the tab menu is the Help menu's entry; an address that names
    // no file is refused at once, naming the setting.
    entry(QStringLiteral("Help"), QStringLiteral("Check for Update"))->trigger();
    entry(QStringLiteral("Tab"), QStringLiteral("Check for Update"))->trigger();
    QCOMPARE(reports.size(), 2);
    QCOMPARE(reports[0], reports[1]);
    QVERIFY2(reports[0].contains(u"\"http://127.0.0.1:9/\""_s) && reports[0].contains(u"\"Update\""_s),
             qPrintable(reports[0]));
    reports.clear();

    // The screen picture: a BMP under the chosen name (suffix added), or a clear error.
    tools->SaveFileName = [this](const QString& proposed) {
        return proposed == p("Screen/ScreenDump.bmp") ? p("shot") : QString();
    };
    entry(QStringLiteral("Tools"), QStringLiteral("Save Screen To File"))->trigger();
    QFile shot(p("shot.bmp"));
    if (shot.open(QIODevice::ReadOnly)) {
        QCOMPARE(shot.read(2), QByteArray("BM"));
        QCOMPARE(reports, QStringList());
    } else {
        QCOMPARE(reports, QStringList{QStringLiteral("Nothing could be captured from the screen.")});
    }
}

// "Check for Update" while a download runs brings its one window forward; closing that
// window with Escape cancels the download and leaves nothing behind.
void TestMyPC::updateOneAtATime() {
    QTemporaryDir docroot, downloads;
    TestPeer http;
    QVERIFY2(http.StartHttp(docroot.path()), qPrintable(http.Error()));
    auto* tools = w->findChild<TSystemTools*>();
    QStringList reports;
    tools->ErrorReport = [&](const QString& t) { reports << t; };
    tools->DownloadFolder = downloads.path();
    TIniFile(p("Mail.ini")).WriteString(u"Update"_s, u"Url"_s, http.Url(u"/__stall/3000/Quillmoor.zip"_s));

    entry(u"Help"_s, u"Check for Update"_s)->trigger();
    QCOMPARE(w->findChildren<TWebCopyDialog*>().size(), 1);
    auto* dialog = w->findChild<TWebCopyDialog*>();
    QTRY_VERIFY_WITH_TIMEOUT(dialog->FileLabel->text().contains(u"3000 of"_s), 20000);
    QVERIFY(tools->WebCopy1->IsBusy());
    entry(u"Tab"_s, u"Check for Update"_s)->trigger();
    QCOMPARE(w->findChildren<TWebCopyDialog*>(), QList<TWebCopyDialog*>{dialog});
    QVERIFY(dialog->isVisible());
    QCOMPARE(reports, QStringList());

    QPointer<TWebCopyDialog> gone(dialog);
    QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(4, 4));
    QTRY_VERIFY_WITH_TIMEOUT(QApplication::focusWidget() && QApplication::focusWidget()->window() == dialog, 10000);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QTRY_VERIFY_WITH_TIMEOUT(!gone, 10000); // closed and released
    QTRY_VERIFY_WITH_TIMEOUT(!tools->WebCopy1->IsBusy(), 10000);
    QCOMPARE(QDir(downloads.path()).entryList(QDir::Files), QStringList());
    QCOMPARE(reports, QStringList());
}

QTEST_MAIN(TestMyPC)
#include "test_mypc.moc"
