/*
 * Runs jobs one at a time on a single thread started with the object, handing each from Start to
 * Loop through a slot guarded by one mutex. Loop runs the job outside the lock, empties the slot
 * and notifies, then runs then, so Wait, which waits for an empty slot, does not block there. The
 * destructor sets stopping and joins.
 */
#include "components/ftp/FtpThread.h"

#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>

struct TFtpThread::Private {
    std::mutex mutex;
    std::condition_variable changed;
    std::function<void()> job; // set while a job waits or runs
    std::function<void()> then;
    bool stopping = false;
    // Declared last so the mutex, condition and slots exist before Loop starts using them.
    std::thread thread{[this] { Loop(); }};

    void Loop() {
        std::unique_lock lock(mutex);
        for (;;) {
            changed.wait(lock, [this] { return job || stopping; });
            // A job still set when stopping arrives is run first.
            if (!job)
                return; // stopping, nothing left to run
            std::function<void()> run = job;
            std::function<void()> after = std::exchange(then, {});
            lock.unlock();
            run();
            run = nullptr; // what the job holds goes before anyone learns it ended
            lock.lock();
            // Cleared only after the job returns, so Wait blocks for the whole run.
            job = nullptr;
            changed.notify_all();
            if (after) {
                lock.unlock();
                after();
                after = nullptr;
                lock.lock();
            }
        }
    }
};

TFtpThread::TFtpThread() : d(std::make_unique<Private>()) {}

TFtpThread::~TFtpThread() {
    {
        std::lock_guard lock(d->mutex);
        d->stopping = true;
    }
    d->changed.notify_all();
    d->thread.join();
}

void TFtpThread::Start(std::function<void()> job, std::function<void()> then) {
    {
        std::lock_guard lock(d->mutex);
        d->job = std::move(job);
        d->then = std::move(then);
    }
    d->changed.notify_all();
}

void TFtpThread::Wait() {
    std::unique_lock lock(d->mutex);
    d->changed.wait(lock, [this] { return !d->job; });
}
