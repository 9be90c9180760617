#include "platform/Wait.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QPointer>
#include <QSet>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <limits>

namespace {
std::atomic<bool> ending{false};
QSet<TWait*>& Running() {
    static QSet<TWait*> running; // waits inside Run, UI thread only
    return running;
}
} // namespace

TWait::TWait(int timeoutMs) : timeout(timeoutMs) {}
TWait::TWait(bool, int) : timeout(-1) {}
TWait::~TWait() { Running().remove(this); }

TWait* TWait::Notifier() {
    static QPointer<TWait> notifier;
    if (!notifier) {
        notifier = new TWait(true, 0);
        if (QCoreApplication* app = QCoreApplication::instance()) {
            notifier->setParent(app);
            connect(app, &QCoreApplication::aboutToQuit, notifier.data(), [] { EndProgram(); });
        }
    }
    return notifier;
}

bool TWait::ProgramEnding() { return ending.load() || QCoreApplication::closingDown(); }

void TWait::EndProgram() {
    if (ending.exchange(true))
        return;
    TWait* notifier = Notifier();
    auto endWaits = [notifier] {
        for (TWait* w : Running())
            w->wake();
        emit notifier->ProgramEnds();
    };
    if (QThread::currentThread() == notifier->thread())
        endWaits();
    else
        QMetaObject::invokeMethod(notifier, endWaits, Qt::QueuedConnection);
}

// From the waiting thread the state changes at once; from another thread the change is
// posted behind whatever that thread posted before, so those events are delivered first.
void TWait::Finish() { settle(1); }
void TWait::Cancel() { settle(2); }

void TWait::settle(int to) {
    auto apply = [this, to] {
        int expected = 0;
        state.compare_exchange_strong(expected, to);
        wake();
    };
    if (QThread::currentThread() == thread())
        apply();
    else
        QMetaObject::invokeMethod(this, apply, Qt::QueuedConnection);
}

void TWait::SetCondition(std::function<bool()> c, int pollMs) {
    condition = std::move(c);
    poll = qMax(1, pollMs);
}

void TWait::wake() {
    if (loop) {
        woken = true;
        loop->quit();
    }
}

TWait::TResult TWait::Run() {
    Notifier();
    QDeadlineTimer deadline = timeout < 0 ? QDeadlineTimer(QDeadlineTimer::Forever) : QDeadlineTimer(timeout);
    QTimer ticker;
    if (condition) {
        ticker.setInterval(poll);
        connect(&ticker, &QTimer::timeout, this, [this] { wake(); });
        ticker.start();
    }
    QTimer timer;
    timer.setSingleShot(true);
    timer.setTimerType(Qt::PreciseTimer);
    if (timeout >= 0)
        connect(&timer, &QTimer::timeout, this, [this] { wake(); });
    QEventLoop local;
    loop = &local;
    Running().insert(this);
    TResult result = Done;
    while (true) {
        if (condition && state.load() == 0 && condition())
            state.store(1);
        if (state.load() == 1) {
            result = Done;
            break;
        }
        if (state.load() == 2) {
            result = Cancelled;
            break;
        }
        if (ProgramEnding()) {
            result = ProgramEnded;
            break;
        }
        if (deadline.hasExpired()) {
            result = TimedOut;
            break;
        }
        // (Re)armed for the time left: a timer may fire a little before the deadline, and
        // a wait whose only timer had fired would then never end.
        if (timeout >= 0 && !timer.isActive())
            timer.start(int(std::clamp<qint64>(deadline.remainingTime(), 1, std::numeric_limits<int>::max())));
        woken = false;
        local.exec();
        // A loop that comes back unasked was ended by an application exit request.
        if (!woken)
            EndProgram();
    }
    Running().remove(this);
    loop = nullptr;
    return result;
}

TWait::TResult TWait::Until(std::function<bool()> c, int timeoutMs, int pollMs) {
    TWait wait(timeoutMs);
    wait.SetCondition(std::move(c), pollMs);
    return wait.Run();
}
