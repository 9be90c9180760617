// The file manager window on real folders: its lists, the path edit typed into, the
// directory and file menus answered through injected dialogs, the shell views following
// each other, and a big copy cancelled while the window stays live.
#include "systools/FileOperations.h"
#include "systools/ListView.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTreeView>
#include <QTreeWidget>
#include <QtTest>
#include <optional>

using namespace Qt::Literals::StringLiterals;

namespace {
// Answers the window's questions from queues and records what it asked and said.
struct FakeDialogs {
    // Each InputQuery call takes one answer from the front. An empty queue also counts as Cancel,
    // so a handler that asks more often than planned gets false instead of a later answer.
    QList<std::optional<QString>> answers; // nullopt = Cancel; a null string keeps the value
    // Each Question call takes one answer; once the queue is empty, every further question is
    // answered No.
    QList<bool> yesNo;
    // asked holds the query titles; shown holds the value the window proposed before any answer
    // replaced it. The other lists record the texts and paths passed to Question, Message,
    // ErrorReport and Open, in call order.
    QStringList asked, shown, questions, messages, errors, opened;
    // The lambdas capture this, so they read and write this same object for as long as the window
    // keeps the returned dialogs.
    TListViewDialogs Make() {
        TListViewDialogs d;
        d.InputQuery = [this](const QString& title, const QString&, QString& value) {
            asked << title;
            shown << value;
            // With no answer queued the query is cancelled and value stays as the window proposed
            // it.
            if (answers.isEmpty())
                return false;
            const auto a = answers.takeFirst();
            if (!a)
                return false;
            // A null QString answers OK without editing, which is how the tests accept a proposed
            // path such as the folder to remove.
            if (!a->isNull())
                value = *a;
            return true;
        };
        d.Question = [this](const QString& text) {
            questions << text;
            // Short-circuits to No when nothing is queued, so an unplanned confirmation never goes
            // ahead.
            return !yesNo.isEmpty() && yesNo.takeFirst();
        };
        d.Message = [this](const QString& t) { messages << t; };
        d.ErrorReport = [this](const QString& t) { errors << t; };
        // Records the path and reports success without launching anything.
        d.Open = [this](const QString& p) {
            opened << p;
            return true;
        };
        return d;
    }
};

// Creates the parent folders first, so one call builds a nested fixture such as work/sub1/x.txt.
// If the open fails, nothing is written.
void Write(const QString& path, const QByteArray& data) {
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(data);
}

// An unreadable or absent file yields "<missing>", so a failed comparison shows a readable value
// instead of an empty array.
QByteArray Read(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Texts of the lower file list in display order; the expected lists are written sorted by name.
QStringList Files(const TfrmListView& w) {
    QStringList out;
    for (int i = 0; i < w.ListBoxLocFiles->count(); ++i)
        out << w.ListBoxLocFiles->item(i)->text();
    return out;
}

// Pre-order walk of the whole folder tree, collecting the full path stored in UserRole of column 0
// rather than the shown caption.
QStringList DirRows(const TfrmListView& w) {
    QStringList out;
    for (QTreeWidgetItemIterator i(w.DirectoryListBox1); *i; ++i)
        out << (*i)->data(0, Qt::UserRole).toString();
    return out;
}

// Separators become "-" so a whole menu layout compares as one string list.
QStringList Captions(const QMenu* menu) {
    QStringList out;
    for (const QAction* a : menu->actions())
        out << (a->isSeparator() ? QStringLiteral("-") : a->text());
    return out;
}

// Checks every row whose stored path matches; with no match nothing is checked and nothing is
// reported.
void CheckDir(TfrmListView& w, const QString& path) {
    for (QTreeWidgetItemIterator i(w.DirectoryListBox1); *i; ++i)
        if ((*i)->data(0, Qt::UserRole).toString() == path)
            (*i)->setCheckState(0, Qt::Checked);
}

// Matches the shown name exactly; a name absent from the list checks nothing.
void CheckFile(TfrmListView& w, const QString& name) {
    for (QListWidgetItem* item : w.ListBoxLocFiles->findItems(name, Qt::MatchExactly))
        item->setCheckState(Qt::Checked);
}
} // namespace

// Each slot gets a freshly built window over a freshly built folder tree from init, and cleanup
// tears it down.
class TestListView : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void layoutAndLists();
    void pathEditTyped_data();
    void pathEditTyped();
    void directoryCommands();
    void removingTheWorkingFolderMovesUp();
    void deleteSelectedDirs();
    void fileCommands();
    void deleteSelectedFiles();
    void noSelectionDoesNothing();
    void shellViewsFollow();
    void bigCopyCancelled();

private:
    // Absolute path under the temporary root. cleanPath drops "." and ".." parts so the result
    // compares equal to paths the window reports.
    QString p(const QString& name) const { return QDir::cleanPath(root.filePath(name)); }
    // Lets plain literals such as p("work") be passed without wrapping.
    QString p(const char* name) const { return p(QString::fromUtf8(name)); }
    // Created once for the test object; init empties and refills it before every slot.
    QTemporaryDir root;
    FakeDialogs fake;
    // Held by pointer so cleanup can destroy the window before the current directory moves.
    std::unique_ptr<TfrmListView> w;
};

// Fixture: work holds a.txt, b.txt, notes.md, the hidden .hidden, sub1 with x.txt and an empty
// sub2; dest is empty. The window is built with work as the process's current directory, and
// layoutAndLists expects it to open there.
void TestListView::init() {
    QVERIFY(root.isValid());
    // Wipes whatever the previous slot left, then recreates the same root path.
    QDir(root.path()).removeRecursively();
    QDir().mkpath(root.path());
    Write(p("work/a.txt"), "A");
    Write(p("work/b.txt"), "B");
    Write(p("work/notes.md"), "N");
    Write(p("work/.hidden"), "H");
    Write(p("work/sub1/x.txt"), "X");
    QDir().mkpath(p("work/sub2"));
    QDir().mkpath(p("dest"));
    QVERIFY(QDir::setCurrent(p("work")));
    // Assigned in place rather than rebuilt, so the address captured by Make's lambdas stays the
    // same.
    fake = FakeDialogs();
    w = std::make_unique<TfrmListView>(fake.Make());
    // A fixed size and an exposed window let the mouse clicks in pathEditTyped land on laid-out
    // widgets.
    w->resize(1000, 700);
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
}

// The window goes first, then the process leaves the temporary tree before the next init deletes
// and recreates it.
void TestListView::cleanup() {
    w.reset();
    QDir::setCurrent(QDir::tempPath());
}

void TestListView::layoutAndLists() {
    QCOMPARE(w->windowTitle(), QStringLiteral("List View"));
    QCOMPARE(w->WorkingDir(), p("work"));
    QCOMPARE(w->LocalDirEdit->text(), QStringLiteral("*.*"));
    // The "*.*" mask lists the three visible files sorted by name; .hidden is left out.
    QCOMPARE(Files(*w), (QStringList{u"a.txt"_s, u"b.txt"_s, u"notes.md"_s}));
    const QStringList rows = DirRows(*w);
    // The tree starts at the file-system root and runs down to work.
    QCOMPARE(rows.first(), QStringLiteral("/"));
    QVERIFY(rows.contains(p("work")));
    // Everything after work's row is exactly its two children in name order, so nothing is
    // expanded below them.
    QCOMPARE(rows.mid(rows.indexOf(p("work")) + 1), (QStringList{p(u"work/sub1"_s), p(u"work/sub2"_s)}));
    QCOMPARE(Captions(w->DirMenu), (QStringList{u"Remove Dir"_s, u"Make Dir"_s, u"Delete Selected Dir"_s, u"-"_s, u"Rename Dir"_s,
                                                u"Copy Dir"_s, u"Move Dir"_s}));
    QCOMPARE(Captions(w->FileMenu),
             (QStringList{u"Delete File"_s, u"Rename File"_s, u"Delete Selected Files"_s, u"-"_s, u"File Age"_s, u"Move File"_s,
                          u"Copy File"_s, u"-"_s, u"Open File"_s, u"Last Access?"_s}));
    QCOMPARE(w->cbViewStyle->placeholderText(), QStringLiteral("View Style"));
    // Index 0 selects the report view and 1 to 3 the icon view, as shellViewsFollow checks.
    QCOMPARE(w->cbViewStyle->count(), 4);
    QCOMPARE(w->DriveComboBoxEx1->itemText(0), QStringLiteral("/"));
    // Every row has a check box.
    QVERIFY(w->ListBoxLocFiles->item(0)->flags() & Qt::ItemIsUserCheckable);
    // Folder rows are checkable too; CheckDir relies on this.
    QVERIFY(w->DirectoryListBox1->topLevelItem(0)->flags() & Qt::ItemIsUserCheckable);
    // The lists follow the folder on their own.
    Write(p("work/late.txt"), "L");
    // The refresh comes from watching the folder, not from a call, so it may take a while.
    QTRY_VERIFY_WITH_TIMEOUT(Files(*w).contains(QStringLiteral("late.txt")), 15000);
}

// working is relative to the root. An empty typed value stands for the absolute dest path, which
// is only known at run time. An empty selected means no current file.
void TestListView::pathEditTyped_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("working");
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QString>("selected");
    QTest::addColumn<bool>("error");
    QTest::newRow("mask") << u"*.txt"_s << u"work"_s << QStringList{u"a.txt"_s, u"b.txt"_s} << u""_s << false;
    // Masks are split on ';'. b* matches only b.txt, and the union is still shown sorted.
    QTest::newRow("two masks") << u"*.md;b*"_s << u"work"_s << QStringList{u"b.txt"_s, u"notes.md"_s} << u""_s << false;
    // ".*" shows the hidden entry that "*.*" left out.
    QTest::newRow("hidden mask") << u".*"_s << u"work"_s << QStringList{u".hidden"_s} << u""_s << false;
    // A bare folder name is taken relative to the working folder.
    QTest::newRow("folder") << u"sub1"_s << u"work/sub1"_s << QStringList{u"x.txt"_s} << u""_s << false;
    QTest::newRow("absolute folder") << u""_s << u"dest"_s << QStringList{} << u""_s << false;
    // An existing file name keeps the folder and the full list, and only makes that file current.
    QTest::newRow("file name") << u"b.txt"_s << u"work"_s << QStringList{u"a.txt"_s, u"b.txt"_s, u"notes.md"_s} << u"b.txt"_s << false;
    // A path to a file elsewhere moves to its folder and selects it there.
    QTest::newRow("file in another folder") << u"sub1/x.txt"_s << u"work/sub1"_s << QStringList{u"x.txt"_s} << u"x.txt"_s << false;
    // A name that is neither mask, folder nor file gives one error and changes nothing.
    QTest::newRow("missing file") << u"nothing.txt"_s << u"work"_s << QStringList{u"a.txt"_s, u"b.txt"_s, u"notes.md"_s} << u""_s
                                  << true;
}

// Types through real key events: Ctrl+A selects the whole "*.*" so the typed text replaces it, and
// Return commits.
void TestListView::pathEditTyped() {
    QFETCH(QString, typed);
    QFETCH(QString, working);
    QFETCH(QStringList, files);
    QFETCH(QString, selected);
    QFETCH(bool, error);
    // Substitutes the absolute dest path for the empty row value.
    if (typed.isEmpty())
        typed = p("dest");
    // Activation and a click put keyboard focus in the edit; otherwise the key events would go to
    // another widget.
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w.get()));
    QTest::mouseClick(w->LocalDirEdit, Qt::LeftButton);
    QCOMPARE(QApplication::focusWidget(), w->LocalDirEdit);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(QApplication::focusWidget(), typed);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(w->WorkingDir(), p(working));
    QCOMPARE(QDir::currentPath(), p(working)); // shared with the FTP client's local pane
    QCOMPARE(Files(*w), files);
    const QListWidgetItem* current = w->ListBoxLocFiles->currentItem();
    // A missing current item compares as an empty string.
    QCOMPARE(current ? current->text() : QString(), selected);
    QCOMPARE(fake.errors.size(), error ? 1 : 0);
}

// fake.errors grows across the steps: 1 after the duplicate Make Dir, 2 after the refused rename,
// 3 after copying into itself and 4 after the refused move.
void TestListView::directoryCommands() {
    // Each emission carries an error text first; an empty one means success.
    QSignalSpy finished(w.get(), &TfrmListView::TransferFinished);
    // Make Dir: a bare name lands in the folder shown; an existing one is reported.
    fake.answers = {QStringLiteral("made"), QStringLiteral("made")};
    w->MakeDir1Click();
    QVERIFY(QFileInfo(p("work/made")).isDir());
    QVERIFY(DirRows(*w).contains(p("work/made")));
    w->MakeDir1Click();
    QCOMPARE(fake.asked, (QStringList{u"Making directory..."_s, u"Making directory..."_s}));
    QCOMPARE(fake.errors.size(), 1);
    QVERIFY(fake.errors[0].contains(QLatin1String("already exists")));

    // Rename Dir never replaces an existing folder, even an empty one.
    QVERIFY(w->SelectDir(p("work/sub1")));
    // sub2 exists, though empty, so renaming sub1 to it is refused and x.txt stays in sub1.
    fake.answers = {QStringLiteral("sub2")};
    w->RenameDir1Click();
    QCOMPARE(Read(p("work/sub1/x.txt")), QByteArray("X"));
    QCOMPARE(fake.errors.size(), 2);
    QVERIFY(w->SelectDir(p("work/made")));
    fake.answers = {QStringLiteral("renamed")};
    w->RenameDir1Click();
    QVERIFY(QFileInfo(p("work/renamed")).isDir() && !QFileInfo::exists(p("work/made")));

    // Copy Dir into an existing folder puts it inside; into itself is refused.
    QVERIFY(w->SelectDir(p("work/sub1")));
    // Resolved against work: "../dest" names the existing dest, so sub1 is copied inside it as
    // dest/sub1.
    fake.answers = {QStringLiteral("../dest")};
    w->CopyDir1Click();
    // The copy runs as a background job: busy right after the click, with the result arriving
    // through TransferFinished.
    QVERIFY(w->IsBusy());
    QVERIFY(finished.wait(20000));
    QCOMPARE(finished.last().first().toString(), QString());
    QCOMPARE(fake.messages, QStringList{u"Directory copied."_s});
    QCOMPARE(Read(p("dest/sub1/x.txt")), QByteArray("X"));
    QVERIFY(w->SelectDir(p("work/sub1")));
    // "sub1/inner" relative to work lies inside the source. It is refused at once (the error count
    // is checked without waiting) and nothing is created.
    fake.answers = {QStringLiteral("sub1/inner")};
    w->CopyDir1Click();
    QCOMPARE(fake.errors.size(), 3);
    QVERIFY(fake.errors[2].contains(QLatin1String("into itself")));
    QVERIFY(!QFileInfo::exists(p("work/sub1/inner")));

    // Move Dir; the same name at the destination is refused, a new name works.
    QVERIFY(w->SelectDir(p("work/sub1")));
    // dest already holds sub1 from the copy above, so the move collides, is refused immediately,
    // and sub1 stays.
    fake.answers = {p("dest")};
    w->MoveDir1Click();
    QCOMPARE(fake.errors.size(), 4);
    QVERIFY(QFileInfo(p("work/sub1")).isDir());
    QVERIFY(w->SelectDir(p("work/renamed")));
    fake.answers = {QStringLiteral("../dest")};
    w->MoveDir1Click();
    QVERIFY(finished.wait(20000));
    QCOMPARE(fake.messages.last(), QStringLiteral("Directory moved."));
    QVERIFY(QFileInfo(p("dest/renamed")).isDir() && !QFileInfo::exists(p("work/renamed")));
    // The moved folder's row leaves the tree.
    QVERIFY(!DirRows(*w).contains(p("work/renamed")));
}

void TestListView::removingTheWorkingFolderMovesUp() {
    QDir().mkpath(p("work/sub2/deeper"));
    // A nullopt answer cancels the removal query.
    fake.answers = {std::nullopt};
    w->ChangeWorkingDir(p("work/sub2/deeper"));
    QVERIFY(w->SelectDir(p("work/sub2")));
    w->RemoveDir1Click(); // Cancel
    // The query proposes the selected folder's full path.
    QCOMPARE(fake.shown, QStringList{p(u"work/sub2"_s)});
    QVERIFY(QFileInfo(p("work/sub2/deeper")).isDir());
    // Removing a folder above the working folder moves the working folder to its parent.
    QVERIFY(w->SelectDir(p("work/sub2")));
    // A null answer accepts that proposed path.
    fake.answers = {QString()};
    // Example: the working folder is work/sub2/deeper and work/sub2 is removed with its contents,
    // so the working folder becomes work.
    w->RemoveDir1Click();
    QVERIFY(!QFileInfo::exists(p("work/sub2")));
    QCOMPARE(w->WorkingDir(), p("work"));
    QCOMPARE(QDir::currentPath(), p("work"));
    QVERIFY(!DirRows(*w).contains(p("work/sub2")));
    QCOMPARE(fake.errors, QStringList());
}

void TestListView::deleteSelectedDirs() {
    // A link inside work to dest: deleting it must remove only the link and keep dest/kept.txt.
    QVERIFY(QFile::link(p("dest"), p("work/link-to-dest")));
    Write(p("dest/kept.txt"), "K");
    // Re-read so the new link appears as a checkable row.
    w->ReadDirectories();
    CheckDir(*w, p("work/sub1"));
    CheckDir(*w, p("work/link-to-dest"));
    // The first confirmation answers No, the second Yes.
    fake.yesNo = {false, true};
    w->DeleteSelectedDir1Click(); // No
    QVERIFY(QFileInfo(p("work/sub1")).isDir());
    QCOMPARE(fake.questions.size(), 1);
    QVERIFY(fake.questions[0].startsWith(QLatin1String("Are you sure to delete the directories?")));
    // The question lists every checked folder's full path.
    QVERIFY(fake.questions[0].contains(p("work/sub1")) && fake.questions[0].contains(p("work/link-to-dest")));
    w->DeleteSelectedDir1Click(); // Yes
    QVERIFY(!QFileInfo::exists(p("work/sub1")));
    QVERIFY(!QFileInfo(p("work/link-to-dest")).isSymLink());
    QCOMPARE(Read(p("dest/kept.txt")), QByteArray("K"));
    QVERIFY(QFileInfo(p("work/sub2")).isDir());
    // Deleted rows leave no checked entries behind.
    QCOMPARE(w->CheckedDirs(), QStringList());
    // A root among the checked rows: refused, nothing asked, nothing deleted.
    CheckDir(*w, QStringLiteral("/"));
    CheckDir(*w, p("work/sub2"));
    fake.yesNo = {true};
    w->DeleteSelectedDir1Click();
    QCOMPARE(fake.questions.size(), 2);
    QCOMPARE(fake.errors.size(), 1);
    QVERIFY(fake.errors[0].contains(QLatin1String("cannot be deleted")));
    QVERIFY(QFileInfo(p("work/sub2")).isDir());
}

void TestListView::fileCommands() {
    QSignalSpy finished(w.get(), &TfrmListView::TransferFinished);
    // Delete File shows the full path and deletes what was confirmed.
    QVERIFY(w->SelectFile(QStringLiteral("a.txt")));
    // A null answer accepts the proposed full path of the file.
    fake.answers = {QString()};
    w->DeleteFile1Click();
    QCOMPARE(fake.shown.last(), p("work/a.txt"));
    QVERIFY(!QFileInfo::exists(p("work/a.txt")));
    QCOMPARE(Files(*w), (QStringList{u"b.txt"_s, u"notes.md"_s}));

    // Rename File never replaces another file.
    QVERIFY(w->SelectFile(QStringLiteral("b.txt")));
    // The first answer collides with notes.md and is refused; the second renames b.txt to c.txt,
    // which then holds "B".
    fake.answers = {QStringLiteral("notes.md"), QStringLiteral("c.txt")};
    w->RenameFile1Click();
    QCOMPARE(Read(p("work/notes.md")), QByteArray("N"));
    QCOMPARE(fake.errors.size(), 1);
    w->RenameFile1Click();
    QCOMPARE(Files(*w), (QStringList{u"c.txt"_s, u"notes.md"_s}));

    // Copy File onto an existing name leaves it; to a free place says "File copied.".
    Write(p("dest/c.txt"), "old");
    QVERIFY(w->SelectFile(QStringLiteral("c.txt")));
    fake.answers = {p("dest")};
    w->CopyFile1Click();
    QCOMPARE(Read(p("dest/c.txt")), QByteArray("old"));
    QCOMPARE(fake.errors.size(), 2);
    QCOMPARE(fake.messages, QStringList());
    QDir().mkpath(p("dest/in"));
    // Relative to work this names an existing folder, so c.txt is copied into it under its own
    // name; its content "B" comes from the renamed b.txt.
    fake.answers = {QStringLiteral("../dest/in")};
    w->CopyFile1Click();
    QVERIFY(finished.wait(20000));
    QCOMPARE(fake.messages, QStringList{u"File copied."_s});
    QCOMPARE(Read(p("dest/in/c.txt")), QByteArray("B"));

    // Move File takes it out of the list.
    QVERIFY(w->SelectFile(QStringLiteral("notes.md")));
    fake.answers = {QStringLiteral("../dest")};
    // dest holds no notes.md, so the move goes ahead as a background job.
    w->MoveFile1Click();
    QVERIFY(finished.wait(20000));
    QCOMPARE(Read(p("dest/notes.md")), QByteArray("N"));
    QCOMPARE(Files(*w), QStringList{u"c.txt"_s});

    // File Age, Last Access?, Open File.
    {
        QFile c(p("work/c.txt"));
        QVERIFY(c.open(QIODevice::ReadWrite));
        QVERIFY(c.setFileTime(QDateTime(QDate(2021, 3, 4), QTime(5, 6)), QFileDevice::FileModificationTime));
        QVERIFY(c.setFileTime(QDateTime(QDate(2020, 1, 2), QTime(3, 4)), QFileDevice::FileAccessTime));
    }
    QVERIFY(w->SelectFile(QStringLiteral("c.txt")));
    fake.messages.clear();
    w->FileAge1Click();
    w->LastAccess1Click();
    // Two messages (modification date, then access date, each in the locale's short date format)
    // and one Open call with the full path.
    w->OpenFile1Click();
    QCOMPARE(fake.messages,
             (QStringList{u"c.txt last modified date = "_s +
                              QLocale().toString(QDate(2021, 3, 4), QLocale::ShortFormat),
                          u"File was last accessed: "_s +
                              QLocale().toString(QDate(2020, 1, 2), QLocale::ShortFormat)}));
    QCOMPARE(fake.opened, QStringList{p(u"work/c.txt"_s)});
    // Gone meanwhile: File Age shows nothing.
    QFile::remove(p("work/c.txt"));
    w->FileAge1Click();
    w->LastAccess1Click();
    QCOMPARE(fake.messages.size(), 2);
}

void TestListView::deleteSelectedFiles() {
    // Answers in order: Yes with nothing checked, then No, then Yes.
    fake.yesNo = {true, false, true};
    w->DeleteSelectedFiles1Click(); // nothing checked: nothing deleted, the list re-read
    QCOMPARE(fake.questions, QStringList{u"Are you sure to delete the files?"_s});
    QCOMPARE(Files(*w).size(), 3);
    CheckFile(*w, QStringLiteral("a.txt"));
    CheckFile(*w, QStringLiteral("notes.md"));
    w->DeleteSelectedFiles1Click(); // No
    QCOMPARE(Files(*w).size(), 3);
    // The question names only the checked files.
    QVERIFY(fake.questions[1].contains(QLatin1String("a.txt")) && fake.questions[1].contains(QLatin1String("notes.md")));
    QVERIFY(!fake.questions[1].contains(QLatin1String("b.txt")));
    w->DeleteSelectedFiles1Click(); // Yes
    // Only the unchecked file remains and no error is raised.
    QCOMPARE(Files(*w), QStringList{u"b.txt"_s});
    QCOMPARE(fake.errors, QStringList());
}

void TestListView::noSelectionDoesNothing() {
    // Clears the current item of both lists, so no command has a target.
    w->ListBoxLocFiles->setCurrentItem(nullptr);
    w->DirectoryListBox1->setCurrentItem(nullptr);
    // Answers are queued so that any query would proceed; the checks below show that none is
    // asked.
    fake.answers = {QStringLiteral("x"), QStringLiteral("x"), QStringLiteral("x"), QStringLiteral("x")};
    // Called through member pointers. Make Dir and the two "Selected" deletes are left out, since
    // they do not act on the current item.
    for (auto handler : {&TfrmListView::RemoveDir1Click, &TfrmListView::RenameDir1Click, &TfrmListView::CopyDir1Click,
                         &TfrmListView::MoveDir1Click, &TfrmListView::DeleteFile1Click,
                         &TfrmListView::RenameFile1Click, &TfrmListView::FileAge1Click, &TfrmListView::MoveFile1Click,
                         &TfrmListView::CopyFile1Click, &TfrmListView::OpenFile1Click,
                         &TfrmListView::LastAccess1Click})
        (w.get()->*handler)();
    QCOMPARE(fake.asked, QStringList());
    QCOMPARE(fake.messages + fake.errors + fake.opened, QStringList());
    QCOMPARE(Files(*w).size(), 3);
}

// After each step, the shell views and the lower pane are checked to agree on the folder.
void TestListView::shellViewsFollow() {
    // A folder chosen in the location box shows in the tree and the file view and moves
    // the lower pane.
    w->ShowShellFolder(p("work/sub1"));
    w->ShellLocationChange();
    QCOMPARE(w->ShellFolder(), p("work/sub1"));
    QCOMPARE(w->ShellTreeModel->filePath(w->ShellTreeView1->currentIndex()), p("work/sub1"));
    QCOMPARE(w->ShellComboBox1->currentText(), p("work/sub1"));
    QCOMPARE(w->WorkingDir(), p("work/sub1"));
    QCOMPARE(Files(*w), QStringList{u"x.txt"_s});
    // Double-click on a folder in the file view enters it; on a file opens it.
    w->ShowShellFolder(p("work"));
    // The list model is looked up by path; sub2 must already be loaded for the index to be valid.
    QModelIndex sub2 = w->ShellListModel->index(p("work/sub2"));
    QVERIFY(sub2.isValid());
    // Double-clicking a folder moves both the shell folder and the working folder.
    w->ShellListView1DblClick(sub2);
    QCOMPARE(w->ShellFolder(), p("work/sub2"));
    QCOMPARE(w->WorkingDir(), p("work/sub2"));
    // A file goes through the injected Open instead of changing folder.
    w->ShellListView1DblClick(w->ShellListModel->index(p("work/a.txt")));
    QCOMPARE(fake.opened, QStringList{p(u"work/a.txt"_s)});
    // View styles.
    const QList<std::pair<int, QListView::ViewMode>> styles{
        {1, QListView::IconMode}, {2, QListView::ListMode}, {3, QListView::ListMode}};
    for (const auto& [index, mode] : styles) {
        w->cbViewStyle->setCurrentIndex(index);
        w->cbViewStyleChange();
        QCOMPARE(w->ShellListView1->currentWidget(), w->ShellIconView);
        QCOMPARE(w->ShellIconView->viewMode(), mode);
    }
    QCOMPARE(w->ShellIconView->flow(), QListView::LeftToRight);
    // Index 0 switches back to the report widget.
    w->cbViewStyle->setCurrentIndex(0);
    w->cbViewStyleChange();
    QCOMPARE(w->ShellListView1->currentWidget(), w->ShellReportView);
    // In-place rename in the file view never replaces another entry.
    w->ShowShellFolder(p("work"));
    // The model fills asynchronously after the folder changes, so the row is awaited.
    QTRY_VERIFY_WITH_TIMEOUT(w->ShellListModel->index(p("work/b.txt")).isValid(), 15000);
    const QModelIndex b = w->ShellListModel->index(p("work/b.txt"));
    QVERIFY(w->ShellListModel->flags(b) & Qt::ItemIsEditable);
    // setData returns false when the new name already exists, and both files keep their contents.
    QVERIFY(!w->ShellListModel->setData(b, QStringLiteral("a.txt")));
    QCOMPARE(Read(p("work/a.txt")), QByteArray("A"));
    QCOMPARE(Read(p("work/b.txt")), QByteArray("B"));
}

void TestListView::bigCopyCancelled() {
    // 24 parts of 1 << 20 bytes each make a copy long enough to span several progress steps.
    const QByteArray block(1 << 20, 'z');
    for (int i = 0; i < 24; ++i)
        Write(p("work/big/part%1.bin").arg(i), block);
    // Re-read so the new big folder appears in the tree.
    w->ReadDirectories();
    QSignalSpy finished(w.get(), &TfrmListView::TransferFinished);
    bool panelShown = false;
    // Cancel from the worker's first progress step, as a click on Cancel would.
    connect(w.get(), &TfrmListView::TransferStarted, this, [&](TTransferJob* job) {
        // DirectConnection runs Cancel in the thread that emits Progress, before more data is
        // copied.
        connect(job, &TTransferJob::Progress, job, [job] { job->Cancel(); }, Qt::DirectConnection);
        panelShown = w->ProgressPanel->isVisible();
    });
    QVERIFY(w->SelectDir(p("work/big")));
    fake.answers = {p("dest")};
    w->CopyDir1Click();
    QVERIFY(panelShown);
    // Index 5 is Copy Dir in the menu order checked in layoutAndLists, with the separator counted.
    const QAction* copy = w->DirMenu->actions().at(5);
    QCOMPARE(copy->text(), QStringLiteral("Copy Dir"));
    QVERIFY(w->IsBusy()); // the end arrives through the event loop
    // Copy Dir stays disabled while a job runs.
    QVERIFY(!copy->isEnabled());
    QVERIFY(finished.wait(20000));
    // The first emission reports "Cancelled." and no partial dest/big is left; no message or error
    // dialog is shown.
    QCOMPARE(finished.first().first().toString(), QStringLiteral("Cancelled."));
    QVERIFY(!QFileInfo::exists(p("dest/big")));
    QCOMPARE(fake.messages + fake.errors, QStringList());
    QVERIFY(!w->ProgressPanel->isVisible());
    QVERIFY(copy->isEnabled());
    QVERIFY(!w->IsBusy());
    // The Cancel button of a running copy.
    fake.answers = {p("dest")};
    // Removes the automatic cancel so the second copy runs until the button click.
    disconnect(w.get(), &TfrmListView::TransferStarted, this, nullptr);
    QVERIFY(w->SelectDir(p("work/big")));
    w->CopyDir1Click();
    // The click may arrive after the job has already finished.
    QTest::mouseClick(w->CancelButton, Qt::LeftButton);
    QVERIFY(finished.wait(20000));
    const QString error = finished.last().first().toString();
    // Cancelled, or finished before the click arrived: never a part left behind.
    QVERIFY(error == QLatin1String("Cancelled.") ? !QFileInfo::exists(p("dest/big"))
                                                 : QFileInfo(p("dest/big/part9.bin")).size() == 1 << 20);
}

// QTEST_MAIN creates the QApplication that the widgets need and runs every private slot.
QTEST_MAIN(TestListView)
#include "test_listview.moc"
