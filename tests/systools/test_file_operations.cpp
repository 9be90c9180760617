// The file manager's file operations on real files in temporary folders: no overwrite,
// no copy into itself, links never followed, cross-file-system moves that keep the
// source, cancel that leaves nothing behind.
#include "platform/Errors.h"
#include "systools/FileOperations.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/mount.h>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

namespace {
// Creates any missing parent folders first; if the open fails, QVERIFY2 records the failure and
// returns from this helper only.
void Write(const QString& path, const QByteArray& data) {
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    QVERIFY2(f.open(QIODevice::WriteOnly), qPrintable(path));
    f.write(data);
}

QByteArray Read(const QString& path) {
    QFile f(path);
    // A missing file reads as "<missing>", so comparisons with file contents fail and show a
    // readable value.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// The error of an operation, "" when it succeeded.
QString ErrorOf(const std::function<void()>& op) {
    try {
        op();
    } catch (const Exception& e) {
        return e.Message;
    }
    return {};
}

// A folder of count files of size bytes each, in two levels.
void MakeBigTree(const QString& root, int count, int size) {
    // Files go into sub0 to sub2 by index modulo 3: with count 4, f0 and f3 go in sub0, f1 in sub1
    // and f2 in sub2.
    const QByteArray block(size, 'x');
    for (int i = 0; i < count; ++i)
        Write(QStringLiteral("%1/sub%2/f%3.bin").arg(root).arg(i % 3).arg(i), block);
}

// A tmpfs of the given size mounted on a fresh folder; unmounted when it goes.
struct TmpFs {
    // Declared as a member so the folder exists before the mount, and it is removed only after the
    // destructor body has unmounted it.
    QTemporaryDir dir;
    bool mounted = false;
    explicit TmpFs(const char* size) {
        const QByteArray options = QByteArray("size=") + size;
        // A zero return means the mount worked; without the needed privilege it fails and mounted
        // stays false.
        mounted = ::mount("tmpfs", QFile::encodeName(dir.path()).constData(), "tmpfs", 0, options.constData()) == 0;
    }
    ~TmpFs() {
        if (mounted)
            ::umount2(QFile::encodeName(dir.path()).constData(), MNT_DETACH);
    }
    QString path(const QString& name) const { return dir.filePath(name); }
};
} // namespace

class TestFileOperations : public QObject {
    Q_OBJECT
private slots:
    // Runs before every test function and every data row, so each gets a fresh empty temporary
    // folder; replacing tmp removes the previous one.
    void init();
    void resolveTakesNamesInTheShownFolder();
    void renameNeverOverwrites_data();
    void renameNeverOverwrites();
    void transferRefusals_data();
    void transferRefusals();
    void transferTargetFollowsTheShellRule();
    void copyTreeKeepsLinksAndContent();
    void deleteFolderLeavesLinkTargets();
    void protectedFoldersRefused();
    void survivingFolder_data();
    void survivingFolder();
    void moveAcrossFileSystems();
    void cancelledCopyLeavesNothing();
    void jobOnWorkerThread();

private:
    std::unique_ptr<QTemporaryDir> tmp;
    QString p(const QString& name) const { return tmp->filePath(name); }
    QString p(const char* name) const { return p(QString::fromUtf8(name)); }
};

void TestFileOperations::init() {
    tmp = std::make_unique<QTemporaryDir>();
    QVERIFY(tmp->isValid());
}

void TestFileOperations::resolveTakesNamesInTheShownFolder() {
    // Relative names are joined to the shown folder, ".." and trailing slashes are cleaned away,
    // absolute paths are kept, a blank name gives a null string and "~" stands for the home
    // folder.
    QCOMPARE(FileOps::Resolve(QStringLiteral("/a/b"), QStringLiteral("c")), QStringLiteral("/a/b/c"));
    QCOMPARE(FileOps::Resolve(QStringLiteral("/a/b"), QStringLiteral("../c/")), QStringLiteral("/a/c"));
    QCOMPARE(FileOps::Resolve(QStringLiteral("/a/b"), QStringLiteral("/x")), QStringLiteral("/x"));
    QCOMPARE(FileOps::Resolve(QStringLiteral("/a/b"), QStringLiteral("  ")), QString());
    QCOMPARE(FileOps::Resolve(QStringLiteral("/a"), QStringLiteral("~/d")), QDir::homePath() + QStringLiteral("/d"));
}

void TestFileOperations::renameNeverOverwrites_data() {
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    // The second column is a new name, not a path, which is why "dirA/x" is refused.
    QTest::addColumn<QString>("error"); // part of the message, "" for success
    QTest::newRow("file onto file") << u"a.txt"_s << u"b.txt"_s << u"already exists"_s;
    QTest::newRow("folder onto empty folder") << u"dirA"_s << u"empty"_s << u"already exists"_s;
    QTest::newRow("file onto folder") << u"a.txt"_s << u"empty"_s << u"already exists"_s;
    QTest::newRow("name with a slash") << u"a.txt"_s << u"dirA/x"_s << u"not a valid name"_s;
    QTest::newRow("dot-dot") << u"a.txt"_s << u".."_s << u"not a valid name"_s;
    QTest::newRow("missing source") << u"nothing"_s << u"z"_s << u"does not exist"_s;
    QTest::newRow("free name") << u"a.txt"_s << u"c.txt"_s << u""_s;
}

void TestFileOperations::renameNeverOverwrites() {
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(QString, error);
    Write(p("a.txt"), "A");
    Write(p("b.txt"), "B");
    Write(p("dirA/in.txt"), "in");
    QVERIFY(QDir().mkpath(p("empty")));
    // Rename takes the full source path and only the new name.
    const QString message = ErrorOf([&] { FileOps::Rename(p(from), to); });
    if (error.isEmpty()) {
        QCOMPARE(message, QString());
        QCOMPARE(Read(p(to)), QByteArray("A"));
        QVERIFY(!QFileInfo::exists(p(from)));
        return;
    }
    QVERIFY2(message.contains(error), qPrintable(message));
    // On every refused rename all four fixtures must be exactly as they were written.
    QCOMPARE(Read(p("a.txt")), QByteArray("A"));
    QCOMPARE(Read(p("b.txt")), QByteArray("B"));
    QCOMPARE(Read(p("dirA/in.txt")), QByteArray("in"));
    QVERIFY(QFileInfo(p("empty")).isDir());
}

void TestFileOperations::transferRefusals_data() {
    QTest::addColumn<bool>("move");
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("error");
    QTest::newRow("copy into itself") << false << u"tree"_s << u"tree/sub/tree"_s << u"into itself"_s;
    QTest::newRow("move into itself") << true << u"tree"_s << u"tree/tree"_s << u"into itself"_s;
    // alias is a link to tree, so alias/sub/copy lies inside tree once the link is followed.
    QTest::newRow("copy into itself through a link") << false << u"tree"_s << u"alias/sub/copy"_s << u"into itself"_s;
    QTest::newRow("copy onto itself") << false << u"tree"_s << u"tree"_s << u"already exists"_s;
    QTest::newRow("copy onto a file") << false << u"tree"_s << u"file.txt"_s << u"already exists"_s;
    QTest::newRow("move a file onto a file") << true << u"file.txt"_s << u"other.txt"_s << u"already exists"_s;
    QTest::newRow("copy into a missing folder") << false << u"file.txt"_s << u"nowhere/file.txt"_s << u"does not exist"_s;
    QTest::newRow("copy a missing source") << false << u"ghost"_s << u"copy"_s << u"does not exist"_s;
}

void TestFileOperations::transferRefusals() {
    QFETCH(bool, move);
    QFETCH(QString, source);
    QFETCH(QString, target);
    QFETCH(QString, error);
    Write(p("tree/sub/x.txt"), "x");
    Write(p("file.txt"), "file");
    Write(p("other.txt"), "other");
    QVERIFY(QFile::link(p("tree"), p("alias")));
    const QString message = ErrorOf([&] {
        FileOps::Transfer(move ? FileOps::Kind::Move : FileOps::Kind::Copy, p(source), p(target));
    });
    QVERIFY2(message.contains(error), qPrintable(message));
    QCOMPARE(Read(p("tree/sub/x.txt")), QByteArray("x"));
    QCOMPARE(Read(p("file.txt")), QByteArray("file"));
    QCOMPARE(Read(p("other.txt")), QByteArray("other"));
    // Neither refused transfer may leave a partial copy inside the source tree.
    QVERIFY(!QFileInfo::exists(p("tree/sub/tree")) && !QFileInfo::exists(p("tree/tree")));
}

void TestFileOperations::transferTargetFollowsTheShellRule() {
    QVERIFY(QDir().mkpath(p("dest")));
    // An existing folder receives the source inside it; any other path names the copy.
    QCOMPARE(FileOps::TransferTarget(p("src/tree/"), p("dest")), p("dest/tree"));
    QCOMPARE(FileOps::TransferTarget(p("src/tree"), p("newname")), p("newname"));
}

void TestFileOperations::copyTreeKeepsLinksAndContent() {
    Write(p("outside/secret.txt"), "secret");
    Write(p("tree/a.txt"), "a");
    Write(p("tree/ro/b.txt"), "b");
    QVERIFY(QFile::link(QStringLiteral("../outside"), p("tree/rel-link")));
    QVERIFY(QFile::link(p("outside/secret.txt"), p("tree/abs-link")));
    // ro has no write permission, so the copy must still be able to write b.txt into it and set
    // the same permissions on copy/ro afterwards.
    QVERIFY(QFile::setPermissions(p("tree/ro"), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    QCOMPARE(ErrorOf([&] { FileOps::Transfer(FileOps::Kind::Copy, p("tree"), p("copy")); }), QString());
    QCOMPARE(Read(p("copy/a.txt")), QByteArray("a"));
    QCOMPARE(Read(p("copy/ro/b.txt")), QByteArray("b"));
    // Links are copied as the same links, not as the files or folders they point to.
    QVERIFY(QFileInfo(p("copy/rel-link")).isSymLink());
    // The relative link target "../outside" is compared as text, so the copy points to the same
    // relative place.
    QCOMPARE(QFile::symLinkTarget(p("copy/rel-link")), QFile::symLinkTarget(p("tree/rel-link")));
    QVERIFY(QFileInfo(p("copy/abs-link")).isSymLink());
    QCOMPARE(QFileInfo(p("copy/ro")).permissions() & QFileDevice::WriteOwner, QFileDevice::Permissions());
    // Write permission is given back so that QTemporaryDir can remove both folders.
    QFile::setPermissions(p("tree/ro"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QFile::setPermissions(p("copy/ro"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

void TestFileOperations::deleteFolderLeavesLinkTargets() {
    Write(p("outside/keep/deep.txt"), "deep");
    Write(p("outside/file.txt"), "file");
    Write(p("tree/own.txt"), "own");
    // Links to a folder and to a file inside the tree: deleting the tree must remove the links but
    // not what they point to.
    QVERIFY(QFile::link(p("outside/keep"), p("tree/dirlink")));
    QVERIFY(QFile::link(p("outside/file.txt"), p("tree/filelink")));
    QCOMPARE(ErrorOf([&] { FileOps::DeleteFolder(p("tree")); }), QString());
    QVERIFY(!QFileInfo::exists(p("tree")));
    QCOMPARE(Read(p("outside/keep/deep.txt")), QByteArray("deep"));
    QCOMPARE(Read(p("outside/file.txt")), QByteArray("file"));
    // A link to a folder given itself goes alone; a file is not a folder.
    QVERIFY(QFile::link(p("outside/keep"), p("toplink")));
    QCOMPARE(ErrorOf([&] { FileOps::DeleteFolder(p("toplink")); }), QString());
    QCOMPARE(Read(p("outside/keep/deep.txt")), QByteArray("deep"));
    QVERIFY(ErrorOf([&] { FileOps::DeleteFolder(p("outside/file.txt")); }).contains(QLatin1String("not a folder")));
    QVERIFY(ErrorOf([&] { FileOps::DeleteFile(p("outside")); }).contains(QLatin1String("is a folder")));
}

void TestFileOperations::protectedFoldersRefused() {
    // Only the checks run here: nothing is ever deleted by this test.
    for (const QString& path : QStringList{QStringLiteral("/"), QDir::homePath(), QDir::homePath() + QStringLiteral("/"),
                                            QStringLiteral("/proc")}) {
        QVERIFY2(FileOps::IsProtected(path), qPrintable(path));
        QVERIFY2(ErrorOf([&] { FileOps::CheckFolderDeletion(path); }).contains(QLatin1String("cannot be deleted")),
                 qPrintable(path));
        QVERIFY(ErrorOf([&] { FileOps::CheckTransfer(FileOps::Kind::Move, path, p("moved")); })
                    .contains(QLatin1String("cannot be moved")));
    }
    QVERIFY(QDir().mkpath(p("plain")));
    QVERIFY(!FileOps::IsProtected(p("plain")));
    QVERIFY(QFile::link(QDir::homePath(), p("homelink")));
    // Home itself is protected, but a link to it is not, because deleting the link removes only
    // the link.
    QVERIFY(!FileOps::IsProtected(p("homelink"))); // only the link would go
}

void TestFileOperations::survivingFolder_data() {
    QTest::addColumn<QString>("working");
    QTest::addColumn<QString>("gone");
    QTest::addColumn<QString>("expected");
    // An empty expected value means SurvivingFolder returns a null string because the working
    // folder is not affected; otherwise it returns the nearest folder above the removed one, so
    // working a/b/c with a removed gives the temporary root.
    QTest::newRow("the working folder itself") << u"a/b"_s << u"a/b"_s << u"a"_s;
    QTest::newRow("a folder above it") << u"a/b/c"_s << u"a"_s << u"."_s;
    QTest::newRow("a sibling") << u"a/b"_s << u"a/bb"_s << u""_s;
    QTest::newRow("a folder below it") << u"a"_s << u"a/b"_s << u""_s;
}

void TestFileOperations::survivingFolder() {
    QFETCH(QString, working);
    QFETCH(QString, gone);
    QFETCH(QString, expected);
    QVERIFY(QDir().mkpath(p("a/b/c")));
    QVERIFY(QDir().mkpath(p("a/bb")));
    // The expected path is built from the canonical form of the temporary root, because
    // SurvivingFolder's results are compared as resolved paths.
    const QString root = QFileInfo(tmp->path()).canonicalFilePath();
    const QString got = FileOps::SurvivingFolder(p(working), p(gone));
    QCOMPARE(got, expected.isEmpty() ? QString() : QDir::cleanPath(root + u'/' + expected));
}

void TestFileOperations::moveAcrossFileSystems() {
    // mount needs root, so the test is skipped for other users.
    if (::geteuid() != 0)
        QSKIP("mounting a tmpfs needs root");
    TmpFs small("1m");
    if (!small.mounted)
        QSKIP("this machine does not allow mounting a tmpfs");
    // A mount point counts as protected.
    QVERIFY(FileOps::IsProtected(small.dir.path())); // a mount point
    // Fits: the move copies, then removes the source.
    Write(p("fits/a.txt"), "a");
    // A relative link that must arrive on the other file system as a link, not as a copy of a.txt.
    QVERIFY(QFile::link(QStringLiteral("a.txt"), p("fits/link")));
    QCOMPARE(ErrorOf([&] { FileOps::Transfer(FileOps::Kind::Move, p("fits"), small.path(QStringLiteral("fits"))); }),
             QString());
    QVERIFY(!QFileInfo::exists(p("fits")));
    QCOMPARE(Read(small.path(QStringLiteral("fits/a.txt"))), QByteArray("a"));
    QVERIFY(QFileInfo(small.path(QStringLiteral("fits/link"))).isSymLink());
    // Does not fit: the copy fails, its part goes, the source stays whole.
    MakeBigTree(p("big"), 4, 512 * 1024);
    const QString message =
        ErrorOf([&] { FileOps::Transfer(FileOps::Kind::Move, p("big"), small.path(QStringLiteral("big"))); });
    QVERIFY2(message.contains(QLatin1String("Could not write")), qPrintable(message));
    QVERIFY(!QFileInfo::exists(small.path(QStringLiteral("big"))));
    // Every source file keeps its full size, so the failed move removed nothing.
    for (int i = 0; i < 4; ++i)
        QCOMPARE(QFileInfo(p(QStringLiteral("big/sub%1/f%2.bin").arg(i % 3).arg(i))).size(), 512 * 1024);
}

void TestFileOperations::cancelledCopyLeavesNothing() {
    // 12 files of 1 MiB give a total of 12 MiB, the total the callback checks.
    MakeBigTree(p("big"), 12, 1 << 20);
    std::atomic_bool cancel{false};
    int calls = 0;
    const QString message = ErrorOf([&] {
        FileOps::Transfer(FileOps::Kind::Copy, p("big"), p("copy"), &cancel, [&](qint64 done, qint64 total) {
            ++calls;
            // A failed QCOMPARE here returns from the callback only, not from the test function.
            QCOMPARE(total, qint64(12) << 20);
            // Cancel is set once 4 MiB, a third of the total, has been copied; calls > 1 then
            // shows that progress was reported more than once before the copy stopped.
            if (done >= total / 3)
                cancel = true;
        });
    });
    QCOMPARE(message, QStringLiteral("Cancelled."));
    QVERIFY(calls > 1);
    QVERIFY(!QFileInfo::exists(p("copy")));
    // The source stays whole after the copy is cancelled.
    QVERIFY(QFileInfo(p("big/sub0/f0.bin")).size() == 1 << 20);
}

void TestFileOperations::jobOnWorkerThread() {
    MakeBigTree(p("big"), 6, 1 << 20);
    {
        // Completed: progress reaches the total, Finished says "".
        TTransferJob job(FileOps::Kind::Copy, p("big"), p("copy"));
        QSignalSpy finished(&job, &TTransferJob::Finished);
        QSignalSpy progress(&job, &TTransferJob::Progress);
        job.Start();
        // Finished is emitted from the job's thread; the wait runs the event loop for up to 20
        // seconds until the signal arrives.
        QVERIFY(finished.wait(20000));
        QCOMPARE(finished.first().first().toString(), QString());
        QCOMPARE(progress.last().at(0).toLongLong(), qint64(6) << 20);
        QVERIFY(!job.IsRunning());
        QCOMPARE(Read(p("copy/sub2/f5.bin")).size(), 1 << 20);
    }
    {
        // Cancelled from its first progress step: nothing is left behind.
        TTransferJob job(FileOps::Kind::Move, p("copy"), p("moved-into-a-new-name"));
        QSignalSpy finished(&job, &TTransferJob::Finished);
        // DirectConnection runs Cancel in the worker thread while Progress is being emitted, so it
        // takes effect before the next step.
        connect(&job, &TTransferJob::Progress, &job, [&job] { job.Cancel(); }, Qt::DirectConnection);
        job.Start();
        QVERIFY(finished.wait(20000));
        // A move inside one file system is one rename: too quick to cancel, and complete.
        QCOMPARE(finished.first().first().toString(), QString());
        QVERIFY(!QFileInfo::exists(p("copy")));
    }
    {
        TTransferJob job(FileOps::Kind::Copy, p("big"), p("copy2"));
        QSignalSpy finished(&job, &TTransferJob::Finished);
        // A copy, unlike the move above, does report progress; cancelling on its first step gives
        // "Cancelled." and removes copy2.
        connect(&job, &TTransferJob::Progress, &job, [&job] { job.Cancel(); }, Qt::DirectConnection);
        job.Start();
        QVERIFY(finished.wait(20000));
        QCOMPARE(finished.first().first().toString(), QStringLiteral("Cancelled."));
        QVERIFY(!QFileInfo::exists(p("copy2")));
    }
    {
        // A job deleted while it runs stops and removes its part (or had finished whole).
        auto* job = new TTransferJob(FileOps::Kind::Copy, p("big"), p("copy3"));
        job->Start();
        // Deleting the job while it may still be running: afterwards either copy3 is gone or its
        // last file is complete.
        delete job;
        QVERIFY(!QFileInfo::exists(p("copy3")) || Read(p("copy3/sub2/f5.bin")).size() == 1 << 20);
    }
}

// QTEST_GUILESS_MAIN makes a QCoreApplication, which gives QSignalSpy::wait an event loop without
// needing a display.
QTEST_GUILESS_MAIN(TestFileOperations)
#include "test_file_operations.moc"
