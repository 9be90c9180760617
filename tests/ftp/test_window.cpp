// The FTP window against vsftpd on loopback and against a scripted server for hostile
// listings, a failing listing and a stalled transfer.
#include "components/ftp/TipwFTP.h"
#include "ftp/ftp.h"
#include "platform/Wait.h"
#include "tests/support/TestPeer.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTcpServer>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest>
#include <optional>

namespace {

// Answers the window's questions from a queue and records what it asked and reported.
struct FakeDialogs {
    // Each queued answer serves one dialog in turn. std::nullopt acts as Cancel, a null QString as
    // OK on the value shown, and any other string as the typed reply.
    QList<std::optional<QString>> answers;
    // asked holds the titles of the input dialogs in order; the others record what Message,
    // ErrorReport and Open received.
    QStringList asked, messages, errors, opened;
    // The lambdas capture this, so the same FakeDialogs object must outlive every window made from
    // it. TestWindow keeps it as a member, and init reassigns it in place.
    TFtpDialogs Make() {
        TFtpDialogs d;
        d.InputBox = [this](const QString& title, const QString&, const QString&) {
            asked << title;
            // InputBox has no Cancel: an empty queue or a nullopt answer both give an empty
            // string.
            return answers.isEmpty() ? QString() : answers.takeFirst().value_or(QString());
        };
        d.InputQuery = [this](const QString& title, const QString&, QString& value) {
            asked << title;
            if (answers.isEmpty())
                return false;
            // Each answer is consumed even when it cancels, so the queue must follow the exact
            // order of dialogs.
            const auto a = answers.takeFirst();
            if (!a)
                return false;
            // A null answer leaves the prefilled value untouched, which is how the tests confirm
            // the name the window proposes.
            if (!a->isNull())
                value = *a;
            return true;
        };
        d.Message = [this](const QString& t) { messages << t; };
        d.ErrorReport = [this](const QString& t) { errors << t; };
        // Open always reports success and only records the path.
        d.Open = [this](const QString& p) {
            opened << p;
            return true;
        };
        return d;
    }
};

// Reads the protocol trail top to bottom, so last() is the newest note.
QStringList Notes(const TfrmFTP& w) {
    QStringList out;
    for (int i = 0; i < w.ListBoxPiTrail->count(); ++i)
        out << w.ListBoxPiTrail->item(i)->text();
    return out;
}

// Column 0 holds the row name with its directory prefix, and column 1 holds the size.
QStringList RemoteRows(const TfrmFTP& w) {
    QStringList out;
    for (int i = 0; i < w.ListBoxRemFiles->topLevelItemCount(); ++i)
        out << w.ListBoxRemFiles->topLevelItem(i)->text(0);
    return out;
}

QStringList LocalRows(const TfrmFTP& w) {
    QStringList out;
    for (int i = 0; i < w.ListBoxLocFiles->count(); ++i)
        out << w.ListBoxLocFiles->item(i)->text();
    return out;
}

// Clears the selection first so exactly one row is selected. It returns false when no row matches
// exactly, which callers wrap in QVERIFY.
bool SelectRemote(TfrmFTP& w, const QString& row) {
    w.ListBoxRemFiles->clearSelection();
    for (int i = 0; i < w.ListBoxRemFiles->topLevelItemCount(); ++i)
        if (w.ListBoxRemFiles->topLevelItem(i)->text(0) == row) {
            w.ListBoxRemFiles->topLevelItem(i)->setSelected(true);
            return true;
        }
    return false;
}

bool SelectLocal(TfrmFTP& w, const QString& row) {
    w.ListBoxLocFiles->clearSelection();
    const auto items = w.ListBoxLocFiles->findItems(row, Qt::MatchExactly);
    if (items.isEmpty())
        return false;
    items.first()->setSelected(true);
    return true;
}

// If the file cannot be opened, nothing is written and nothing is reported.
void WriteFile(const QString& path, const QByteArray& data) {
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(data);
}

// Gives an empty array both for a missing file and for an empty one.
QByteArray ReadFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

// The vsftpd peer is started once for all tests. Scripted peers are made per test for listings and
// failures vsftpd will not produce, and every test runs in its own working directory.
class TestWindow : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void notesKeepTheNewest255();
    void failedLogon();
    void remoteSession();
    void gauge_data();
    void gauge();
    void listingFailureDisconnects();
    void modeRadioAndAbort();
    void hostileListing();
    void stallTimesOutWindowResponsive();
    void cancelInterruptsTransfer();
    void localPane();
    void quitDuringLogonEnds(); // last: the program counts as ending afterwards

private:
    std::unique_ptr<TfrmFTP> Window(int port);
    bool StartScript(TestPeer& peer, const QStringList& args, const QByteArray& listing);
    // serverRoot is what vsftpd serves, and localRoot holds the per-test working directories and
    // the listing files for the script.
    QTemporaryDir serverRoot, localRoot;
    QString work;
    TestPeer vsftpd;
    FakeDialogs fake;
};

// Builds the served tree: pub/sub, small.txt with 11 bytes, an empty file, and big.bin of 6291456
// bytes for the gauge.
void TestWindow::initTestCase() {
    QVERIFY(serverRoot.isValid() && localRoot.isValid());
    QVERIFY(QDir(serverRoot.path()).mkpath(QStringLiteral("pub/sub")));
    WriteFile(serverRoot.filePath(QStringLiteral("pub/small.txt")), "hello world");
    WriteFile(serverRoot.filePath(QStringLiteral("pub/empty.bin")), QByteArray());
    WriteFile(serverRoot.filePath(QStringLiteral("pub/big.bin")), QByteArray(6 * 1024 * 1024, 'b'));
    QVERIFY2(vsftpd.Start(TestPeer::Script(QStringLiteral("vsftpd.sh")), {serverRoot.path()}),
             qPrintable(vsftpd.Error()));
}

// Each test starts in an empty local working directory of its own.
void TestWindow::init() {
    // Adding the data tag, as in "gauge-6 MB", keeps the rows of a data-driven test from sharing a
    // directory.
    work = localRoot.filePath(QString::fromLatin1(QTest::currentTestFunction()) + u'-' +
                              QString::fromLatin1(QTest::currentDataTag()));
    QVERIFY(QDir().mkpath(work));
    // The window's local pane and downloads use the process's current directory, so relative paths
    // such as "small.txt" below refer to work.
    QVERIFY(QDir::setCurrent(work));
    // Clears answers and records left by an earlier test; windows built earlier still point at
    // this same object.
    fake = FakeDialogs();
}

std::unique_ptr<TfrmFTP> TestWindow::Window(int port) {
    auto w = std::make_unique<TfrmFTP>(fake.Make());
    // The port goes with the host, as a user types it.
    w->EditHostName->setText(QStringLiteral("127.0.0.1:%1").arg(port));
    w->EditUser->setText(QStringLiteral("anonymous"));
    w->show();
    return w;
}

// Writes the listing to a file named after the test function and runs ftpscript.py with it,
// followed by extra switches such as --fail-list or --stall.
bool TestWindow::StartScript(TestPeer& peer, const QStringList& args, const QByteArray& listing) {
    const QString file = localRoot.filePath(
        QStringLiteral("listing-%1.txt").arg(QString::fromLatin1(QTest::currentTestFunction())));
    WriteFile(file, listing);
    return peer.Start(QStringLiteral("python3"),
                      QStringList{TestPeer::Script(QStringLiteral("ftpscript.py")),
                                  QStringLiteral("--listing"), file} +
                          args);
}

// After 256 notes the oldest one is dropped, leaving "note 2" through "note 256" in 255 rows.
void TestWindow::notesKeepTheNewest255() {
    TfrmFTP w(fake.Make());
    for (int i = 1; i <= 256; ++i)
        w.UpdateNotes(QStringLiteral("note %1").arg(i));
    QCOMPARE(w.ListBoxPiTrail->count(), 255);
    QCOMPARE(w.ListBoxPiTrail->item(0)->text(), QStringLiteral("note 2"));
    QCOMPARE(w.ListBoxPiTrail->item(254)->text(), QStringLiteral("note 256"));
}

// vsftpd refuses the user "bob" with reply 530. The window stays disconnected, and every control
// that needs a session stays disabled.
void TestWindow::failedLogon() {
    auto w = Window(vsftpd.Port());
    w->EditUser->setText(QStringLiteral("bob"));
    w->btnLogin->click();
    QCOMPARE(w->btnLogin->text(), QStringLiteral("Connect"));
    QVERIFY(!w->IsConnected());
    for (QWidget* c : std::initializer_list<QWidget*>{w->hChgDir, w->hRefresh, w->btnDownload,
                                                      w->CancelBtn, w->CurrentDirEdit})
        QVERIFY(!c->isEnabled());
    // Error notes have the form "code: text", unlike the raw command and reply lines of the trail;
    // exactly one must appear.
    const QStringList errors = Notes(*w).filter(QRegularExpression(QStringLiteral("^\\d+: .+")));
    QCOMPARE(errors.size(), 1);
    QVERIFY2(errors[0].startsWith(QStringLiteral("530: ")), qPrintable(errors[0]));

    // A port nobody listens on, and a port that is no port: sentences with their code.
    QTcpServer closed;
    // Listening and then closing yields a local port that is known to have no listener.
    QVERIFY(closed.listen(QHostAddress::LocalHost));
    const quint16 unused = closed.serverPort();
    closed.close();
    w->EditHostName->setText(QStringLiteral("127.0.0.1:%1").arg(unused));
    w->btnLogin->click();
    QCOMPARE(Notes(*w).last(), QStringLiteral("7: Could not connect to 127.0.0.1:%1: no FTP server answers there.").arg(unused));
    w->EditHostName->setText(QStringLiteral("127.0.0.1:99999"));
    w->btnLogin->click();
    // 99999 is refused as a port with code 1002 and its range, before any connection is tried.
    QCOMPARE(Notes(*w).last(), QStringLiteral("1002: \"99999\" is not a port number (1 to 65535)."));
    QVERIFY(!w->IsConnected());
}

// Walks a whole session on vsftpd: log on, enter pub, download, upload, directory and rename
// actions, errors, going back and disconnecting.
void TestWindow::remoteSession() {
    auto w = Window(vsftpd.Port());
    w->btnLogin->click();
    QCOMPARE(w->btnLogin->text(), QStringLiteral("Disconnect"));
    QCOMPARE(w->CurrentDirEdit->text(), QStringLiteral("/"));
    QVERIFY(w->hChgDir->isEnabled());
    QVERIFY(RemoteRows(*w).contains(QStringLiteral("<DIR>  pub")));

    QVERIFY(SelectRemote(*w, QStringLiteral("<DIR>  pub")));
    // Double-clicking a directory row changes into it; only the end of the path is checked.
    w->ListBoxRemFilesDblClick();
    QVERIFY2(w->CurrentDirEdit->text().endsWith(QStringLiteral("/pub")),
             qPrintable(w->CurrentDirEdit->text()));
    QVERIFY(RemoteRows(*w).contains(QStringLiteral("small.txt")));
    // 11 is the byte count of "hello world".
    QCOMPARE(w->ListBoxRemFiles->findItems(QStringLiteral("small.txt"), Qt::MatchExactly)
                 .value(0)
                 ->text(1),
             QStringLiteral("11"));

    w->ListBoxRemFiles->clearSelection();
    w->btnDownload->click();
    QCOMPARE(Notes(*w).last(), QStringLiteral("No file selected to download."));
    QVERIFY(SelectRemote(*w, QStringLiteral("<DIR>  sub")));
    const int before = w->ListBoxPiTrail->count();
    w->btnDownload->click();
    QCOMPARE(Notes(*w).last(), QStringLiteral("Can not download directories."));
    // A single new note means the directory row was refused locally and no command went to the
    // server.
    QCOMPARE(w->ListBoxPiTrail->count(), before + 1); // nothing was sent
    QVERIFY(!QFileInfo::exists(QStringLiteral("sub")));

    QVERIFY(SelectRemote(*w, QStringLiteral("small.txt")));
    // Double-clicking a file row downloads it into the working directory and refreshes the local
    // pane.
    w->ListBoxRemFilesDblClick();
    QCOMPARE(ReadFile(QStringLiteral("small.txt")), QByteArray("hello world"));
    QVERIFY(LocalRows(*w).contains(QStringLiteral("small.txt")));

    // Upload, then the refusals of the local side.
    WriteFile(QStringLiteral("up.txt"), "uploaded");
    // The local pane is reread so that the file written after the window was built can be
    // selected.
    w->UpdateLocal();
    QVERIFY(SelectLocal(*w, QStringLiteral("up.txt")));
    w->btnUpload->click();
    QCOMPARE(ReadFile(serverRoot.filePath(QStringLiteral("pub/up.txt"))), QByteArray("uploaded"));
    QVERIFY(RemoteRows(*w).contains(QStringLiteral("up.txt")));
    // The ".." row counts as a directory, so upload refuses it.
    QVERIFY(SelectLocal(*w, QStringLiteral("<DIR>  ..")));
    w->UploadClick();
    QCOMPARE(Notes(*w).last(), QStringLiteral("Can not upload directories."));
    w->ListBoxLocFiles->clearSelection();
    w->UploadClick();
    QCOMPARE(Notes(*w).last(), QStringLiteral("No file selected to upload."));

    // Make a directory, then delete its row: removed by its bare name.
    fake.answers = {QStringLiteral("made")};
    w->hMkDir->click();
    QVERIFY(QFileInfo(serverRoot.filePath(QStringLiteral("pub/made"))).isDir());
    QVERIFY(SelectRemote(*w, QStringLiteral("<DIR>  made")));
    w->hDelete->click();
    QVERIFY(!QFileInfo::exists(serverRoot.filePath(QStringLiteral("pub/made"))));
    // The directory row's prefix is stripped, and the trail shows RMD with the bare name.
    QVERIFY(Notes(*w).contains(QStringLiteral("RMD made")));

    fake.answers = {QStringLiteral("up2.txt")};
    QVERIFY(SelectRemote(*w, QStringLiteral("up.txt")));
    w->hRename->click();
    QVERIFY(QFile::exists(serverRoot.filePath(QStringLiteral("pub/up2.txt"))));
    QVERIFY(RemoteRows(*w).contains(QStringLiteral("up2.txt")));

    w->ListBoxRemFiles->clearSelection();
    w->hDelete->click();
    // These reports go through the Message dialog, not the notes. Comparing the whole list proves
    // that Delete produced exactly one message.
    QCOMPARE(fake.messages, QStringList{QStringLiteral("No file selected for deletion")});
    w->RemoveRemoteDirClick();
    QCOMPARE(fake.messages.last(), QStringLiteral("No directory selected to remove"));

    w->CurrentDirEdit->setText(QStringLiteral("/no-such"));
    w->hChgDir->click();
    QCOMPARE(fake.errors.size(), 1);
    // A failed directory change is reported through ErrorReport, carrying the server's 550 code.
    QVERIFY2(fake.errors[0].startsWith(QStringLiteral("550: ")), qPrintable(fake.errors[0]));

    // Back returns from /pub to the previous directory, "/", and lists it again.
    w->BackBtn->click();
    QCOMPARE(w->CurrentDirEdit->text(), QStringLiteral("/"));
    QVERIFY(RemoteRows(*w).contains(QStringLiteral("<DIR>  pub")));

    w->btnLogin->click();
    QCOMPARE(w->btnLogin->text(), QStringLiteral("Connect"));
    // Disconnecting clears the remote list and the directory field and sends QUIT.
    QCOMPARE(w->ListBoxRemFiles->topLevelItemCount(), 0);
    QCOMPARE(w->CurrentDirEdit->text(), QString());
    QVERIFY(Notes(*w).contains(QStringLiteral("QUIT")));
    const int notes = w->ListBoxPiTrail->count();
    w->BackBtnClick(); // no connection: nothing happens
    QCOMPARE(w->ListBoxPiTrail->count(), notes);
    // Still the single error from the failed directory change: Back added none.
    QVERIFY(fake.errors.size() == 1);
}

// A 6 MB file must end the gauge at 100, and an empty file must leave it at 0 throughout.
void TestWindow::gauge_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("last");
    QTest::newRow("6 MB") << "big.bin" << 100;
    QTest::newRow("empty") << "empty.bin" << 0;
}

// The gauge climbs from 0 to 100 without stepping back, and stays 0 for an empty file.
void TestWindow::gauge() {
    QFETCH(QString, file);
    QFETCH(int, last);
    auto w = Window(vsftpd.Port());
    w->btnLogin->click();
    w->CurrentDirEdit->setText(QStringLiteral("/pub"));
    w->hChgDir->click();
    QVERIFY(SelectRemote(*w, file));
    // The window's own handlers run first; these read the gauge they left.
    QList<int> values;
    // These connections are made after the window's own, so the lambdas read the value the window
    // has just set.
    connect(w->ipwFTP1, &TipwFTP::OnStartTransfer, this,
            [&] { values << w->ProgressBar->value(); });
    connect(w->ipwFTP1, &TipwFTP::OnTransfer, this, [&] { values << w->ProgressBar->value(); });
    w->btnDownload->click();
    QVERIFY(QFile::exists(file));
    // Once the transfer ends, the gauge is back at 0.
    QCOMPARE(w->ProgressBar->value(), 0);
    QVERIFY(values.size() >= 2);
    QCOMPARE(values.first(), 0);
    // Sorted in ascending order means the gauge never stepped back between events.
    QVERIFY(std::is_sorted(values.begin(), values.end()));
    QCOMPARE(values.last(), last);
}

// The scripted server refuses the listing with 550 right after log-on. The window then disconnects
// and shows only the raw reply, with no "code: text" error note.
void TestWindow::listingFailureDisconnects() {
    TestPeer script;
    QVERIFY(StartScript(script, {QStringLiteral("--fail-list")}, QByteArray()));
    auto w = Window(script.Port());
    w->btnLogin->click();
    QVERIFY(Notes(*w).contains(QStringLiteral("550 Listing refused.")));
    QVERIFY(!w->IsConnected());
    QCOMPARE(w->btnLogin->text(), QStringLiteral("Connect"));
    QVERIFY(!w->hRefresh->isEnabled());
    QVERIFY(Notes(*w).filter(QRegularExpression(QStringLiteral("^\\d+: "))).isEmpty());
}

// Auto maps to tmDefault, ASCII to tmASCII and Binary to tmBinary. Abort sends QUIT, drops the
// connection and hides the window.
void TestWindow::modeRadioAndAbort() {
    auto w = Window(vsftpd.Port());
    QVERIFY(w->rbAuto->isChecked());
    QCOMPARE(w->ipwFTP1->TransferMode, TipwFTP::tmDefault);
    w->rbASCII->click();
    QCOMPARE(w->ipwFTP1->TransferMode, TipwFTP::tmASCII);
    w->rbBinary->click();
    QCOMPARE(w->ipwFTP1->TransferMode, TipwFTP::tmBinary);
    w->btnLogin->click();
    QVERIFY(w->IsConnected());
    w->btnAbort->click();
    QVERIFY(Notes(*w).contains(QStringLiteral("QUIT")));
    QVERIFY(!w->ipwFTP1->Connected());
    QVERIFY(!w->isVisible());
}

// Names a server chooses never land outside the local working directory.
void TestWindow::hostileListing() {
    TestPeer script;
    // A Unix-style listing with CRLF line ends: a ".." directory, four names that would leave the
    // working directory or carry a control character, and one ordinary file.
    const QByteArray listing = "drwxr-xr-x 2 0 0 4096 Jan  1  2020 ..\r\n"
                               "-rw-r--r-- 1 0 0 1000 Jan  1  2020 ../../x\r\n"
                               "-rw-r--r-- 1 0 0 1000 Jan  1  2020 /tmp/quillmoor-hostile-x\r\n"
                               "-rw-r--r-- 1 0 0 1000 Jan  1  2020 a/b\r\n"
                               "-rw-r--r-- 1 0 0 1000 Jan  1  2020 bad\x01name\r\n"
                               "-rw-r--r-- 1 0 0 1000 Jan  1  2020 good.txt\r\n";
    QVERIFY(StartScript(script, {}, listing));
    auto w = Window(script.Port());
    w->ipwFTP1->Passive = true; // the scripted server offers PASV and PORT; either works
    w->btnLogin->click();
    // All six rows are shown, so the refusal happens at download and not while listing.
    QCOMPARE(RemoteRows(*w).size(), 6);
    const QStringList hostile = {QStringLiteral("../../x"),
                                 QStringLiteral("/tmp/quillmoor-hostile-x"), QStringLiteral("a/b"),
                                 QStringLiteral("bad\x01name")};
    for (const QString& name : hostile) {
        QVERIFY(SelectRemote(*w, name));
        w->btnDownload->click();
        QVERIFY2(Notes(*w).last().startsWith(QStringLiteral("Refused to download")),
                 qPrintable(Notes(*w).last()));
    }
    // No RETR in the trail means each refusal came before anything was asked of the server.
    QVERIFY(Notes(*w).filter(QStringLiteral("RETR")).isEmpty());
    QVERIFY(SelectRemote(*w, QStringLiteral("good.txt")));
    w->btnDownload->click();
    // Hidden entries are included in the check, so good.txt must be the only thing written
    // anywhere in work.
    QCOMPARE(QDir(work).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList{QStringLiteral("good.txt")});
    QVERIFY(!QFile::exists(localRoot.filePath(QStringLiteral("x"))));
    QVERIFY(!QFile::exists(QStringLiteral("/tmp/quillmoor-hostile-x")));

    // The ".." row: the old path, "/" and "..".
    QVERIFY(SelectRemote(*w, QStringLiteral("<DIR>  ..")));
    w->ListBoxRemFilesDblClick();
    QVERIFY(Notes(*w).contains(QStringLiteral("CWD //..")));
}

// The script holds the data for 4000 ms while Timeout is 2 seconds, so the download fails first
// with code 28 and leaves no partial file.
void TestWindow::stallTimesOutWindowResponsive() {
    TestPeer script;
    QVERIFY(StartScript(script, {QStringLiteral("--stall"), QStringLiteral("4000")},
                        "-rw-r--r-- 1 0 0 1000000 Jan  1  2020 stalled.bin\r\n"));
    auto w = Window(script.Port());
    w->ipwFTP1->Timeout = 2;
    w->btnLogin->click();
    QVERIFY(SelectRemote(*w, QStringLiteral("stalled.bin")));
    // A 20 ms timer counts ticks during the click, which returns only after the transfer. Any tick
    // shows that the wait kept the event loop running.
    int ticks = 0;
    QTimer timer;
    connect(&timer, &QTimer::timeout, this, [&] { ++ticks; });
    timer.start(20);
    w->btnDownload->click();
    timer.stop();
    QVERIFY(ticks > 0); // the event loop ran during the transfer
    QVERIFY(Notes(*w).filter(QRegularExpression(QStringLiteral("^28: "))).size() == 1);
    QVERIFY(!QFile::exists(QStringLiteral("stalled.bin")));
}

// Checks the controls once, from inside the first OnTransfer event while the file moves. The
// checked flag stops later events from repeating it.
void TestWindow::cancelInterruptsTransfer() {
    TestPeer script;
    QVERIFY(StartScript(script, {QStringLiteral("--stall"), QStringLiteral("100")},
                        "-rw-r--r-- 1 0 0 1000000 Jan  1  2020 stalled.bin\r\n"));
    auto w = Window(script.Port());
    w->btnLogin->click();
    QVERIFY(SelectRemote(*w, QStringLiteral("stalled.bin")));
    // While the file moves only Cancel works; Refresh and Disconnect (from the menu) do
    // not touch the transfer, and the window refuses to close.
    bool checked = false;
    connect(w->ipwFTP1, &TipwFTP::OnTransfer, this, [&] {
        if (checked)
            return;
        checked = true;
        for (QWidget* c : std::initializer_list<QWidget*>{w->hRefresh, w->btnLogin, w->btnDownload, w->btnUpload,
                                                          w->hChgDir, w->btnAbort, w->CurrentDirEdit})
            QVERIFY(!c->isEnabled());
        QVERIFY(w->CancelBtn->isEnabled());
        // The handlers are called directly because their buttons are disabled; neither may disturb
        // the transfer.
        w->UpdateRemote();
        w->btnLoginClick();
        QVERIFY(!w->close());
        QCOMPARE(fake.messages, QStringList{QStringLiteral("File transfer is in progress")});
        // Cancel is clicked from the event loop after this handler returns, so the interruption
        // arrives during the running transfer.
        QTimer::singleShot(0, w->CancelBtn, &QPushButton::click);
    });
    w->btnDownload->click();
    QVERIFY(checked);
    // Cancelling ends only the transfer with code 1004; the session stays connected and the window
    // can close.
    QVERIFY(Notes(*w).contains(QStringLiteral("1004: Interrupted.")));
    QVERIFY(!QFile::exists(QStringLiteral("stalled.bin")));
    QVERIFY(w->btnDownload->isEnabled());
    QVERIFY(w->IsConnected());
    QCOMPARE(w->btnLogin->text(), QStringLiteral("Disconnect"));
    QVERIFY(w->close());
}

// The window is built after the files exist, so its first listing of the working directory already
// shows them.
void TestWindow::localPane() {
    WriteFile(QStringLiteral(".hidden"), "h");
    WriteFile(QStringLiteral("keep.txt"), "k");
    WriteFile(QStringLiteral("other.txt"), "o");
    QVERIFY(QDir().mkpath(QStringLiteral("full/inner")));
    TfrmFTP w(fake.Make());
    const QStringList rows = LocalRows(w);
    for (const QString& r : {QStringLiteral("<DIR>  ."), QStringLiteral("<DIR>  .."),
                             QStringLiteral(".hidden"), QStringLiteral("<DIR>  full")})
        QVERIFY2(rows.contains(r), qPrintable(r));
    // LocalSizes runs parallel to the rows, and keep.txt holds one byte, "k".
    QCOMPARE(w.LocalSizes().size(), rows.size());
    QCOMPARE(w.LocalSizes().value(rows.indexOf(QStringLiteral("keep.txt"))), QStringLiteral("1"));

    // For "." and ".." neither rename nor delete asks anything, so fake.asked stays empty.
    for (const QString& r : {QStringLiteral("<DIR>  ."), QStringLiteral("<DIR>  ..")}) {
        QVERIFY(SelectLocal(w, r));
        w.lRename->click();
        w.lDelete->click();
    }
    QCOMPARE(fake.asked, QStringList());

    QVERIFY(SelectLocal(w, QStringLiteral("keep.txt")));
    fake.answers = {QStringLiteral("missing.txt")}; // the confirmed name is what is deleted
    w.lDelete->click();
    // Deleting the confirmed name, missing.txt, fails with this note while keep.txt stays.
    QCOMPARE(Notes(w).last(), QStringLiteral("Could not delete directory"));
    QVERIFY(QFile::exists(QStringLiteral("keep.txt")));
    QVERIFY(SelectLocal(w, QStringLiteral("<DIR>  full")));
    fake.answers = {QString()}; // OK on the name shown
    w.lDelete->click();
    // "full" still holds "inner", so deleting it from the pane fails.
    QCOMPARE(Notes(w).last(), QStringLiteral("Could not delete directory"));
    QVERIFY(QFileInfo::exists(QStringLiteral("full/inner")));
    QVERIFY(SelectLocal(w, QStringLiteral("other.txt")));
    fake.answers = {QString()};
    w.lDelete->click();
    QVERIFY(!QFile::exists(QStringLiteral("other.txt")));
    QVERIFY(!LocalRows(w).contains(QStringLiteral("other.txt")));

    QVERIFY(SelectLocal(w, QStringLiteral("keep.txt")));
    // Renaming onto the existing ".hidden" is refused with a note.
    fake.answers = {QStringLiteral(".hidden")};
    w.lRename->click();
    QCOMPARE(Notes(w).last(), QStringLiteral("Could not change the value."));
    QVERIFY(SelectLocal(w, QStringLiteral("keep.txt")));
    fake.answers = {QStringLiteral("kept.txt")};
    w.lRename->click();
    QVERIFY(LocalRows(w).contains(QStringLiteral("kept.txt")));

    // The new directory appears as a row; double-clicking it makes it the current directory and
    // puts it at the head of the history combo.
    fake.answers = {QStringLiteral("newdir")};
    w.lMkDir->click();
    QVERIFY(LocalRows(w).contains(QStringLiteral("<DIR>  newdir")));
    QVERIFY(SelectLocal(w, QStringLiteral("<DIR>  newdir")));
    w.ListBoxLocFilesDblClick();
    QCOMPARE(QDir::currentPath(), QDir(work).filePath(QStringLiteral("newdir")));
    QCOMPARE(w.ComboBoxLocHistory->itemText(0), QDir::currentPath());
    QCOMPARE(w.ComboBoxLocHistory->currentIndex(), 0);

    // A missing folder is reported through ErrorReport, and the current directory is unchanged.
    w.LocalDirEdit->setText(QStringLiteral("/no/such/folder"));
    w.lChgDir->click();
    QCOMPARE(fake.errors.size(), 1);
    QCOMPARE(QDir::currentPath(), QDir(work).filePath(QStringLiteral("newdir")));

    // Remove Dir takes the tree's directory, with everything in it.
    w.DirectoryListBox1Open(work);
    // The answered path names "full", which is removed even though it still holds "inner".
    fake.answers = {QDir(work).filePath(QStringLiteral("full"))};
    w.RemoveLocalDirClick();
    QVERIFY(!QFileInfo::exists(QDir(work).filePath(QStringLiteral("full"))));
    QVERIFY(!LocalRows(w).contains(QStringLiteral("<DIR>  full")));
}

// A server that accepts and never greets: the log-on waits until the program ends.
void TestWindow::quitDuringLogonEnds() {
    // The server listens but sends no greeting, so the log-on stays busy.
    QTcpServer silent;
    QVERIFY(silent.listen(QHostAddress::LocalHost));
    auto w = Window(silent.serverPort());
    bool waiting = false;
    // BusyChanged(true) marks the start of the log-on wait. From there the test schedules the
    // program's end 200 ms later.
    connect(w->ipwFTP1, &TipwFTP::BusyChanged, this, [&](bool busy) {
        if (!busy)
            return;
        waiting = true;
        QVERIFY(w->CancelBtn->isEnabled()); // Cancel works while logging on
        QVERIFY(!w->btnLogin->isEnabled());
        QTimer::singleShot(200, [] { QCoreApplication::exit(0); });
    });
    w->btnLogin->click(); // returns once the program ends
    QVERIFY(waiting);
    // After the exit request the wait reports the program as ending, and the log-on stops with
    // code 1004 and no connection.
    QVERIFY(TWait::ProgramEnding());
    QVERIFY(!w->IsConnected());
    QCOMPARE(Notes(*w).last(), QStringLiteral("1004: Interrupted."));
}

// A full GUI application is needed because the tests build and show widgets.
QTEST_MAIN(TestWindow)
#include "test_window.moc"
