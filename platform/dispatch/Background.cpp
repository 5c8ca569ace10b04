#include "platform/dispatch/Background.h"

#include <pthread.h>

#include <atomic>

namespace {

std::atomic<unsigned> g_started{0};

struct Start {
    QByteArray name;
    std::function<void()> work;
};

// The new thread gets its start as an argument (in a register, not read from memory the runtime
// wrote), acquires the hand-over, names itself, then runs the work.
void run(Start* start)
{
    g_started.load(std::memory_order_acquire);
    std::unique_ptr<Start> owned(start);
    if (!owned->name.isEmpty())
        pthread_setname_np(pthread_self(), owned->name.left(15).constData());   // the kernel keeps 15 bytes
    owned->work();
}

} // namespace

BackgroundTask& BackgroundTask::operator=(BackgroundTask&& other) noexcept
{
    if (m_thread.joinable())
        m_thread.detach();
    m_thread = std::move(other.m_thread);
    return *this;
}

BackgroundTask::~BackgroundTask()
{
    if (m_thread.joinable())
        m_thread.detach();
}

void BackgroundTask::wait()
{
    if (m_thread.joinable())
        m_thread.join();
}

BackgroundTask runInBackground(const QString& name, std::function<void()> work)
{
    auto* start = new Start{name.toUtf8(), std::move(work)};
    g_started.fetch_add(1, std::memory_order_release);
    return BackgroundTask(std::thread(run, start));
}
