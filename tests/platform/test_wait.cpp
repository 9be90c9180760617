// TWait: a local wait ends on completion, cancel, time-out and program end, and nested
// waits all end when the application is told to exit.
#include "platform/Wait.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <thread>

class TestWait : public QObject {
    Q_OBJECT
private slots:
    void finishFromWorkerAfterItsEvents() {
        TWait wait;
        QStringList seen;
        QObject receiver;
        std::thread worker([&] {
            for (int i = 0; i < 50; ++i)
                QMetaObject::invokeMethod(&receiver, [&, i] { seen << QString::number(i); }, Qt::QueuedConnection);
            wait.Finish();
        });
        QCOMPARE(wait.Run(), TWait::Done);
        worker.join();
        // Every event the worker posted before finishing was delivered inside the wait.
        QCOMPARE(seen.size(), 50);
    }

    void cancelTimeoutAndCondition() {
        {
            TWait wait;
            QTimer::singleShot(10, &wait, [&] { wait.Cancel(); });
            QCOMPARE(wait.Run(), TWait::Cancelled);
        }
        {
            TWait wait(30);
            QCOMPARE(wait.Run(), TWait::TimedOut);
        }
        {
            bool ready = false;
            QTimer::singleShot(20, [&] { ready = true; });
            QCOMPARE(TWait::Until([&] { return ready; }, 20000, 5), TWait::Done);
        }
        {
            // Finished before it runs: returns at once.
            TWait wait;
            wait.Finish();
            QCOMPARE(wait.Run(), TWait::Done);
        }
    }

    // Runs last: after it every wait of this process ends at once.
    void applicationExitEndsNestedWaits() {
        QVERIFY(!TWait::ProgramEnding());
        QSignalSpy ends(TWait::Notifier(), &TWait::ProgramEnds);
        TWait outer;
        TWait::TResult inner = TWait::Done;
        QTimer::singleShot(10, [&] {
            TWait nested;
            QTimer::singleShot(10, [] { QCoreApplication::exit(0); });
            inner = nested.Run();
        });
        QCOMPARE(outer.Run(), TWait::ProgramEnded);
        QCOMPARE(inner, TWait::ProgramEnded);
        QVERIFY(TWait::ProgramEnding());
        QCOMPARE(ends.count(), 1);
        // Later waits do not start at all, whatever their time-out.
        TWait later;
        QCOMPARE(later.Run(), TWait::ProgramEnded);
    }
};

QTEST_GUILESS_MAIN(TestWait)
#include "test_wait.moc"
