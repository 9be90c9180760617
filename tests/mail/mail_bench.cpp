// Benchmark driver for bench/mailstore.sh and bench/pop3.sh (not a test).
//   mail_bench store <count> <folder>       save and load a store of <count> messages (kept
//                                           in <folder>/messages.dat)
//   mail_bench pop3 <port> <user> <password> <folder>   receive everything into a store
//   mail_bench peak-pop3 <port> <user> <password> <folder>   the same; prints the peak memory
//   mail_bench peak-save <count> <file> [empty|emptylines]  writes a store (or one of
//                                                empty records, or one record of empty lines)
//   mail_bench peak-load <file>                  loads a store; prints the peak memory
// Prints "<seconds> <megabytes> <CPU seconds>" per measured step (the CPU time tells the
// work apart from waiting for a busy machine); the peak modes print
// "<start MB> <peak MB> <data MB>" (resident memory at start and its high-water mark).
#include "mail/MailTransfer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <cstdio>
#include <ctime>

namespace {
double cpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + ts.tv_nsec / 1e9;
}

// A line of /proc/self/status in MB ("VmRSS", "VmHWM").
double statusMB(const char* key) {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(qstrlen(key) + 1).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return 0;
}
} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    try {
        if (args.value(1) == QLatin1String("store") && args.size() == 4) {
            const int count = args[2].toInt();
            const QString file = args[3] + QStringLiteral("/messages.dat");
            TclMailMessageList list;
            list.BeginUpdate();
            for (int i = 0; i < count; ++i) {
                // A header the mail window parses, then a body: 80 lines of about 64 bytes.
                const QByteArray n = QByteArray::number(i);
                QList<QByteArray> lines{"From: Sender " + n + " <sender" + n + "@example.org>",
                                        "To: Reader <reader@example.org>",
                                        "Subject: Message number " + n + " of the benchmark store",
                                        "Date: Tue, 01 Dec 2026 10:00:00 +0000",
                                        "Message-ID: <" + n + ".bench@example.org>",
                                        ""};
                for (int l = int(lines.size()); l < 80; ++l)
                    lines << QByteArray("Line ") + QByteArray::number(l) + ' ' + QByteArray(56, 'x');
                TclMailMessageItem* r = list.Add();
                r->SetMailMessage(lines);
                r->SetStatus(msInbox);
                r->SetUID(QString::number(i));
            }
            list.EndUpdate();
            QElapsedTimer t;
            t.start();
            double cpu = cpuSeconds();
            list.SaveToFile(file);
            const double mb = QFileInfo(file).size() / 1e6;
            std::printf("save %.3f %.2f %.3f\n", t.nsecsElapsed() / 1e9, mb, cpuSeconds() - cpu);
            t.restart();
            cpu = cpuSeconds();
            TclMailMessageList back;
            back.LoadFromFile(file);
            std::printf("load %.3f %.2f %.3f\n", t.nsecsElapsed() / 1e9, mb, cpuSeconds() - cpu);
            return back.Count() == count ? 0 : 1;
        }
        if (args.value(1) == QLatin1String("peak-save") && args.size() >= 4) {
            const int count = args[2].toInt();
            TclMailMessageList list;
            QList<QByteArray> lines;
            for (int l = 0; l < 80; ++l)
                lines << QByteArray("Line ") + QByteArray::number(l) + ' ' + QByteArray(56, 'x');
            const bool empty = args.value(4) == QLatin1String("empty");
            if (args.value(4) == QLatin1String("emptylines")) // one record of count empty lines
                lines = QList<QByteArray>(count);
            list.BeginUpdate();
            for (int i = 0; i < (lines.size() == count ? 1 : count); ++i) {
                TclMailMessageItem* r = list.Add();
                if (!empty) {
                    r->SetMailMessage(lines);
                    r->SetUID(QString::number(i));
                }
                r->SetStatus(msInbox);
            }
            list.EndUpdate();
            list.SaveToFile(args[3]);
            return 0;
        }
        if (args.value(1) == QLatin1String("peak-load") && args.size() == 3) {
            const double start = statusMB("VmRSS:");
            TclMailMessageList list;
            list.LoadFromFile(args[2]);
            std::printf("%.1f %.1f %.1f %d\n", start, statusMB("VmHWM:"), QFileInfo(args[2]).size() / 1048576.0, list.Count());
            return 0;
        }
        if (args.value(1) == QLatin1String("peak-pop3") && args.size() == 6) {
            const double start = statusMB("VmRSS:");
            TclMailMessageList list;
            TclMailAccounts account;
            account.POP3Server = QStringLiteral("127.0.0.1");
            account.POP3Port = args[2].toInt();
            account.POP3User = args[3];
            account.POP3Password = args[4];
            account.LeaveMessage = true;
            TclPOP3 pop3;
            TclSMTP smtp;
            TMailTransfer transfer(list, account, pop3, smtp);
            const QString file = args[5] + QStringLiteral("/messages.dat");
            transfer.SaveStore = [&] { list.SaveToFile(file); };
            transfer.ReceiveMessages();
            // What the window does next: list the message (its header is parsed).
            for (int i = 0; i < list.Count(); ++i)
                list.Items(i)->ParsedHeader();
            std::printf("%.1f %.1f %.1f %d\n", start, statusMB("VmHWM:"), QFileInfo(file).size() / 1048576.0, list.Count());
            return 0;
        }
        if (args.value(1) == QLatin1String("pop3") && args.size() == 6) {
            TclMailMessageList list;
            TclMailAccounts account;
            account.POP3Server = QStringLiteral("127.0.0.1");
            account.POP3Port = args[2].toInt();
            account.POP3User = args[3];
            account.POP3Password = args[4];
            account.LeaveMessage = true;
            TclPOP3 pop3;
            TclSMTP smtp;
            TMailTransfer transfer(list, account, pop3, smtp);
            const QString file = args[5] + QStringLiteral("/messages.dat");
            transfer.SaveStore = [&] { list.SaveToFile(file); };
            QElapsedTimer t;
            t.start();
            transfer.ReceiveMessages();
            std::printf("%.3f %.2f %d\n", t.nsecsElapsed() / 1e9, QFileInfo(file).size() / 1e6, list.Count());
            return 0;
        }
    } catch (const Exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    std::fprintf(stderr, "usage: mail_bench store <count> <folder> | pop3 <port> <user> <password> <folder>\n");
    return 2;
}
