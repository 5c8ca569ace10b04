#include "platform/dispatch/Thread.h"

#include <atomic>
#include <memory>

namespace {

std::atomic<unsigned> g_started{0};

// The new thread gets the work as an argument (in a register, not read from memory the runtime
// wrote), acquires the hand-over, then runs it.
void run(std::function<void()>* work)
{
    g_started.load(std::memory_order_acquire);
    std::unique_ptr<std::function<void()>> owned(work);
    (*owned)();
}

} // namespace

std::thread startThread(std::function<void()> work)
{
    auto* handed = new std::function<void()>(std::move(work));
    g_started.fetch_add(1, std::memory_order_release);
    return std::thread(run, handed);
}
