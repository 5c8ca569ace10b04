/*
 * Checks that a calculation queue runs its requests one at a time, on a thread named after the
 * queue, and skips or discards the work of any request that a newer one has overtaken. Only the
 * newest result is delivered, on the main thread. Gate holds a request's work inside the worker
 * until the test releases it, so newer requests can be added while an older one is still running.
 * waitForIdle then pumps the main event loop until the in-flight counter handed to the queue drops
 * to zero, which is when deliveries have been run.
 */
#include "history/calculators/QVCalculationQueue.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <atomic>
#include <condition_variable>
#include <mutex>

#include <pthread.h>

namespace {

// Lets a test hold a request inside its work until released.
class Gate {
public:
    // Runs on the worker: it marks the gate entered and wakes waitUntilEntered before it blocks,
    // so the test learns the work has begun and can queue more behind it.
    void waitUntilOpen()
    {
        std::unique_lock lock(m_mutex);
        m_entered = true;
        m_changed.notify_all();
        // The predicate wait covers spurious wakeups and the case where open() ran before this
        // wait began.
        m_changed.wait(lock, [this] { return m_open; });
    }
    // Runs on the test thread and returns once the worker has reached waitUntilOpen, whether or
    // not it is still blocked there.
    void waitUntilEntered()
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return m_entered; });
    }
    // Until this is called the worker stays blocked in waitUntilOpen, so every test that enters a
    // gate must open it or its queue thread never finishes.
    void open()
    {
        std::lock_guard lock(m_mutex);
        m_open = true;
        m_changed.notify_all();
    }

private:
    std::mutex m_mutex;
    // One condition variable serves both events; notify_all wakes both kinds of waiter and each
    // rechecks its own flag.
    std::condition_variable_any m_changed;
    bool m_entered = false;
    bool m_open = false;
};

// Gives up after 20 seconds without failing, so each caller checks the counter afterwards. The
// last processEvents runs a delivery posted just as the counter reached zero.
void waitForIdle(const std::atomic<int>& inFlight)
{
    QElapsedTimer timer;
    timer.start();
    while (inFlight > 0 && timer.elapsed() < 20'000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QCoreApplication::processEvents();
}

// One item titled with the name lets each delivery callback tell which request produced the result
// it got.
QVCalculationResult resultNamed(const QString& name)
{
    QVCalculationResult result;
    QVChartItem item;
    item.setTitle(name);
    result.items.append(item);
    return result;
}

} // namespace

// The slow request is held running while the fast one is added, so the queue counts two in flight.
// Both still run in order on the queue's thread, but only the fast result is delivered, because
// the slow one finished after a newer request existed.
TEST(QVCalculationQueue, aSlowRequestOvertakenByAFastOneIsNeverDelivered)
{
    std::atomic<int> inFlight{0};
    QVCalculationQueue queue(QStringLiteral("test.queue"), inFlight);
    Gate slowGate;
    std::mutex mutex;
    QStringList ran, threads;
    QStringList delivered;
    // Returns a closure that captures name and gate by value and the shared lists by reference;
    // the lists are locked because the closure runs on the worker thread.
    const auto work = [&](const QString& name, Gate* gate) {
        return [&, name, gate] {
            if (gate)
                gate->waitUntilOpen();
            std::lock_guard lock(mutex);
            ran << name;
            // Thread names are limited to 16 bytes including the terminator, so the buffer is
            // zeroed and sized to that limit; "test.queue" fits.
            char threadName[16] = {};
            pthread_getname_np(pthread_self(), threadName, sizeof threadName);
            threads << QString::fromUtf8(threadName);
            return resultNamed(name);
        };
    };
    const auto deliver = [&](const QVCalculationResult& result) {
        EXPECT_EQ(QThread::currentThread(), QCoreApplication::instance()->thread());
        delivered << result.items.first().title();
    };

    queue.addRequest(work("slow", &slowGate), deliver);
    slowGate.waitUntilEntered();          // the slow request is running
    queue.addRequest(work("fast", nullptr), deliver);
    EXPECT_EQ(inFlight, 2);
    slowGate.open();
    waitForIdle(inFlight);

    EXPECT_EQ(inFlight, 0);
    EXPECT_EQ(ran, (QStringList{"slow", "fast"})) << "one after the other, in order";
    EXPECT_EQ(threads, (QStringList{"test.queue", "test.queue"}));
    EXPECT_EQ(delivered, QStringList{"fast"}) << "the slow result arrived after a newer request";
}

// While "first" is held, three more requests pile up behind it. When it is released only the
// newest waiting one, "fourth", runs; "first" had already started so it runs to the end, yet only
// the "fourth" result is delivered.
TEST(QVCalculationQueue, requestsWaitingBehindANewerOneAreNotRun)
{
    std::atomic<int> inFlight{0};
    QVCalculationQueue queue(QStringLiteral("test.queue"), inFlight);
    Gate gate;
    QStringList ran, delivered;
    queue.addRequest([&] { gate.waitUntilOpen(); ran << "first"; return resultNamed("first"); },
                     [&](const QVCalculationResult& r) { delivered << r.items.first().title(); });
    gate.waitUntilEntered();
    // The name is copied into each closure because the loop variable is gone before the work runs;
    // ran needs no lock since these closures run one after the other.
    for (const QString name : {"second", "third", "fourth"})
        queue.addRequest([&ran, name] { ran << name; return resultNamed(name); },
                         [&](const QVCalculationResult& r) { delivered << r.items.first().title(); });
    gate.open();
    waitForIdle(inFlight);
    EXPECT_EQ(inFlight, 0);
    EXPECT_EQ(ran, (QStringList{"first", "fourth"}));
    EXPECT_EQ(delivered, QStringList{"fourth"});
}

// The queue's destructor has to return while its worker is still blocked, or this scope would
// never end; the late result is then dropped and the in-flight counter still returns to zero.
TEST(QVCalculationQueue, nothingIsDeliveredOnceTheQueueIsGone)
{
    std::atomic<int> inFlight{0};
    Gate gate;
    bool delivered = false;
    {
        QVCalculationQueue queue(QStringLiteral("test.queue"), inFlight);
        queue.addRequest([&] { gate.waitUntilOpen(); return resultNamed("x"); },
                         [&](const QVCalculationResult&) { delivered = true; });
        gate.waitUntilEntered();
    }
    gate.open();   // the worker finishes after its queue is destroyed
    waitForIdle(inFlight);
    EXPECT_EQ(inFlight, 0);
    EXPECT_FALSE(delivered);
}
