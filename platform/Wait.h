#pragma once
// TWait: every local wait of the program. A wait runs a local event loop, so windows keep
// painting and buttons keep working, until the thing waited for is done, the user
// cancels, a time-out passes, or the program ends, whichever comes first. Once the
// program ends, the waits running then and every later one end at once: a caller then
// stops its own work (a transfer, a worker thread) and returns.
//
// The program's end is seen three ways: TWait::EndProgram (the main window calls it when
// it closes), the application closing down, and a local loop left by an application
// exit request (QCoreApplication::exit ends every running loop; a loop that comes back
// without being asked to marks the program as ending).
#include <QObject>

#include <atomic>
#include <functional>

class QEventLoop;

class TWait : public QObject {
    Q_OBJECT
public:
    enum TResult { Done, Cancelled, TimedOut, ProgramEnded };

    // timeoutMs < 0: no time-out.
    explicit TWait(int timeoutMs = -1);
    ~TWait() override;

    // What ends the wait; both may be called from any thread, before or during Run. A
    // thread that calls them must be done with them before the wait is destroyed.
    void Finish();
    void Cancel();
    // A condition checked whenever the loop wakes and at least every pollMs: the wait is
    // done when it holds. For states that change without a signal.
    void SetCondition(std::function<bool()> condition, int pollMs = 50);

    // Runs the local loop; returns why it ended. Returns at once when the wait is finished
    // or cancelled already, or when the program is ending.
    TResult Run();

    // Convenience: wait until condition holds (see SetCondition).
    static TResult Until(std::function<bool()> condition, int timeoutMs = -1, int pollMs = 50);

    static bool ProgramEnding();
    // Ends every running wait; every later wait returns ProgramEnded at once.
    static void EndProgram();
    // Emits ProgramEnds once, when the program is found to be ending.
    static TWait* Notifier();

signals:
    void ProgramEnds();

private:
    explicit TWait(bool notifier, int);
    void wake();
    void settle(int to);
    std::atomic<int> state{0}; // 0 running, 1 done, 2 cancelled
    int timeout;
    int poll = 0;
    std::function<bool()> condition;
    QEventLoop* loop = nullptr;
    bool woken = false;
};
