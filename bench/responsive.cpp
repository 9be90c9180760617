// Driver of bench/responsive.sh (not a test): runs one long transfer in its tool window and
// measures how long the window's event loop goes without running. A zero-interval timer
// runs on every pass of the loop, nested waits included; the longest gap between two of its
// runs (or between the last one and the end) is the worst stall.
//   responsive ftp PORT FILE             connect, enter /pub, download FILE
//   responsive pop3 PORT USER PASSWORD   receive every message into an empty store
//   responsive grab URL LEVELS FOLDER    grab a site into FOLDER
//   responsive feed URL                  fetch and show a feed
// Prints "<worst own stall ms> <worst stall ms> <seconds> <what was done>" (see StallProbe).
// Runs in the current folder.
#include "components/downloader/MultiDownLoader.h"
#include "ftp/ftp.h"
#include "grabber/GrabSite.h"
#include "mail/main.h"
#include "rss/reader.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QEventLoop>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTimer>
#include <QTreeWidget>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {

// On a shared machine the thread also waits for a processor now and then; the kernel counts
// that time (the second field of /proc/thread-self/schedstat), and it is taken off each gap
// to give the stall of the program's own making: its work on the thread and its waits there.
class StallProbe {
public:
    StallProbe() {
        timer.setInterval(0);
        QObject::connect(&timer, &QTimer::timeout, [this] { Tick(); });
        schedstat = ::open("/proc/thread-self/schedstat", O_RDONLY | O_CLOEXEC);
    }
    ~StallProbe() {
        if (schedstat >= 0)
            ::close(schedstat);
    }
    void Start() {
        // The window's first showing (layout, first paint) is not part of the work.
        QEventLoop settle;
        QTimer::singleShot(300, &settle, &QEventLoop::quit);
        settle.exec();
        clock.start();
        last = worstWall = worstOwn = 0;
        lastQueued = Queued();
        timer.start();
    }
    void Stop() {
        Tick();
        timer.stop();
    }
    double Seconds() const { return double(clock.nsecsElapsed()) / 1e9; }
    double WorstOwnMs() const { return double(worstOwn) / 1e6; }
    double WorstWallMs() const { return double(worstWall) / 1e6; }

private:
    // Nanoseconds this thread has spent waiting for a processor.
    qint64 Queued() const {
        char buffer[128];
        const ssize_t n = schedstat >= 0 ? ::pread(schedstat, buffer, sizeof buffer - 1, 0) : -1;
        if (n <= 0)
            return 0;
        buffer[n] = 0;
        const QList<QByteArray> fields = QByteArray(buffer).split(' ');
        return fields.value(1).toLongLong();
    }
    void Tick() {
        const qint64 now = clock.nsecsElapsed();
        const qint64 queued = Queued();
        const qint64 wall = now - last;
        const qint64 own = qMax<qint64>(0, wall - (queued - lastQueued));
        // With RESPONSIVE_TRACE set, every gap over 16 ms is shown with when it began.
        if (trace && wall > 16000000)
            std::fprintf(stderr, "stall %.1f ms (own %.1f ms) at %.3f s\n", wall / 1e6, own / 1e6, last / 1e9);
        worstWall = qMax(worstWall, wall);
        worstOwn = qMax(worstOwn, own);
        last = now;
        lastQueued = queued;
    }
    const bool trace = qEnvironmentVariableIsSet("RESPONSIVE_TRACE");
    QTimer timer;
    QElapsedTimer clock;
    int schedstat = -1;
    qint64 last = 0, worstWall = 0, worstOwn = 0, lastQueued = 0;
};

// Message boxes would wait for a click: their text goes to stderr and they are closed.
void CloseMessageBoxes() {
    auto* watch = new QTimer(qApp);
    QObject::connect(watch, &QTimer::timeout, [] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            std::fprintf(stderr, "message box: %s\n", qPrintable(box->text()));
            box->reject();
        }
    });
    watch->start(200);
}

void Report(StallProbe& probe, const QString& what) {
    const double seconds = probe.Seconds();
    probe.Stop();
    std::printf("%.1f %.1f %.3f %s\n", probe.WorstOwnMs(), probe.WorstWallMs(), seconds, qPrintable(what));
}

int Ftp(const QStringList& a) {
    TFtpDialogs dialogs;
    dialogs.InputBox = [](const QString&, const QString&, const QString&) { return QString(); };
    dialogs.InputQuery = [](const QString&, const QString&, QString&) { return false; };
    dialogs.Message = [](const QString& text) { std::fprintf(stderr, "message: %s\n", qPrintable(text)); };
    dialogs.ErrorReport = dialogs.Message;
    dialogs.Open = [](const QString&) { return false; };
    TfrmFTP w(dialogs);
    w.EditHostName->setText(QStringLiteral("127.0.0.1:") + a[2]);
    w.EditUser->setText(QStringLiteral("anonymous"));
    w.show();
    StallProbe probe;
    probe.Start();
    w.btnLogin->click();
    w.CurrentDirEdit->setText(QStringLiteral("/pub"));
    w.hChgDir->click();
    const QList<QTreeWidgetItem*> rows = w.ListBoxRemFiles->findItems(a[3], Qt::MatchExactly, 0);
    if (rows.isEmpty()) {
        std::fprintf(stderr, "no %s in the listing\n", qPrintable(a[3]));
        return 1;
    }
    w.ListBoxRemFiles->setCurrentItem(rows.first());
    w.btnDownload->click();
    Report(probe, QStringLiteral("FTP download of %1 (%2 bytes)").arg(a[3]).arg(QFileInfo(a[3]).size()));
    return QFileInfo::exists(a[3]) ? 0 : 1;
}

int Pop3(const QStringList& a) {
    TMainForm w(QDir::currentPath());
    w.Accounts.POP3Server = QStringLiteral("127.0.0.1");
    w.Accounts.POP3Port = a[2].toInt();
    w.Accounts.POP3User = a[3];
    w.Accounts.POP3Password = a[4];
    w.Accounts.LeaveMessage = true;
    w.show();
    StallProbe probe;
    probe.Start();
    w.ReceiveMessages();
    Report(probe, QStringLiteral("POP3 receive of %1 messages").arg(w.Messages.Count()));
    return w.Messages.Count() > 0 ? 0 : 1;
}

int Grab(const QStringList& a) {
    TfrmGrabSite w;
    w.edtRootUrl->setText(a[2]);
    w.updMaxNestLevel->setValue(a[3].toInt());
    w.edtTargetDir->setText(a[4]);
    w.show();
    StallProbe probe;
    QEventLoop loop;
    QObject::connect(w.clMultiDownLoader, &TclMultiDownLoader::OnIsBusyChanged, &loop, [&] {
        if (!w.clMultiDownLoader->IsBusy())
            loop.quit();
    });
    probe.Start();
    w.btnGrabClick();
    if (w.clMultiDownLoader->IsBusy())
        loop.exec();
    Report(probe, QStringLiteral("grab of %1 addresses").arg(w.memLog->blockCount() - 1));
    return 0;
}

int Feed(const QStringList& a) {
    TfrmReader w;
    w.txtURL->setText(a[2]);
    w.show();
    StallProbe probe;
    probe.Start();
    try {
        w.bRefreshClick();
    } catch (const Exception& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.Message));
        return 1;
    }
    Report(probe, QStringLiteral("feed of %1 items").arg(w.lvwItems->rowCount()));
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    QApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    const QStringList a = app.arguments();
    CloseMessageBoxes();
    try {
        if (a.value(1) == QLatin1String("ftp") && a.size() == 4)
            return Ftp(a);
        if (a.value(1) == QLatin1String("pop3") && a.size() == 5)
            return Pop3(a);
        if (a.value(1) == QLatin1String("grab") && a.size() == 5)
            return Grab(a);
        if (a.value(1) == QLatin1String("feed") && a.size() == 3)
            return Feed(a);
    } catch (const Exception& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.Message));
        return 1;
    }
    std::fprintf(stderr, "usage: responsive ftp PORT FILE | pop3 PORT USER PASSWORD | grab URL LEVELS FOLDER | feed URL\n");
    return 2;
}
