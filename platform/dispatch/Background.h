#pragma once

#include "platform/dispatch/MainThread.h"

#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <thread>
#include <utility>

// The one way to run work off the main thread. Work runs on a thread of its own (named, so that a
// debugger and `top -H` tell them apart); its result comes back through dispatchToMainThread(receiver,
// ...), which drops it when the receiver is gone by then. Nothing else in the project starts a thread.
//
// A thread sanitizer does not see the start of a thread inside the C++ runtime, so the work is handed
// over through an atomic release that the new thread acquires first; the way back does the same
// (platform/dispatch/MainThread).
class BackgroundTask {
public:
    BackgroundTask() = default;
    explicit BackgroundTask(std::thread thread) : m_thread(std::move(thread)) {}
    BackgroundTask(BackgroundTask&&) noexcept = default;
    BackgroundTask& operator=(BackgroundTask&& other) noexcept;
    // Letting go of a task that was not waited for leaves its work running to its end.
    ~BackgroundTask();

    // True until wait() returned (or for a task that was never started: false).
    bool isStarted() const { return m_thread.joinable(); }
    // Blocks until the work has ended. Never call it from the work itself.
    void wait();

private:
    std::thread m_thread;
};

// Runs `work` on a new thread named `name`.
BackgroundTask runInBackground(const QString& name, std::function<void()> work);

// Runs `work` on a new thread and hands its result to `completion` on the main thread, provided
// `receiver` still exists then (otherwise the result is dropped). The work must not touch `receiver`.
template <class Work, class Completion>
void runInBackground(const QString& name, const QObject* receiver, Work work, Completion completion)
{
    runInBackground(name, [receiver = QPointer<const QObject>(receiver), work = std::move(work),
                           completion = std::move(completion)]() mutable {
        auto result = std::make_shared<decltype(work())>(work());
        dispatchToMainThread(receiver, [result, completion = std::move(completion)]() mutable {
            completion(std::move(*result));
        });
    });
}
