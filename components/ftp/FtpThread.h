#pragma once
// The FTP component's network thread: one long-lived thread runs the component's jobs
// (libcurl transfers) one at a time, so a command costs no thread start and stop. The
// thread lives as long as the object.
#include <functional>
#include <memory>

class TFtpThread {
public:
    TFtpThread();
    ~TFtpThread(); // waits for the job in progress, then ends the thread
    TFtpThread(const TFtpThread&) = delete;
    TFtpThread& operator=(const TFtpThread&) = delete;

    // Runs job on the thread and returns at once; then runs after the job is marked
    // ended, so that whoever it tells finds Wait returning at once. The job started
    // before must have ended (Wait).
    void Start(std::function<void()> job, std::function<void()> then = {});
    // Blocks until the job started last has ended; returns at once when there is none.
    void Wait();

private:
    struct Private;
    std::unique_ptr<Private> d;
};
