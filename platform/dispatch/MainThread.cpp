#include "platform/dispatch/MainThread.h"

#include <QCoreApplication>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <functional>
#include <vector>

namespace {

// Qt's event queue hands a block to the main thread under its own locks, which thread sanitizers do
// not see (Qt is not built with them). Every hand-over therefore also passes through this counter:
// the block is stored in its event first, then the counter is released and the event posted; the
// main thread acquires the counter before it touches the block. So what the posting thread wrote
// before posting is ordered before the block for the sanitizer too, at the cost of one atomic
// increment per hand-over.
std::atomic<unsigned> g_handOver{0};

// Blocks that never ran. When the application ends, Qt deletes the events still queued while it
// holds the lock of its event queue; destroying what a block holds there (a window, say, whose
// destruction takes that lock again) would deadlock the ending process. So a block whose event is
// dropped is kept, not destroyed: the process is ending anyway.
std::vector<std::function<void()>>& droppedBlocks()
{
    static auto* kept = new std::vector<std::function<void()>>;
    return *kept;
}

class BlockEvent : public QEvent {
public:
    static QEvent::Type eventType()
    {
        static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
        return type;
    }

    explicit BlockEvent(std::function<void()> block) : QEvent(eventType()), m_block(std::move(block)) {}
    ~BlockEvent() override
    {
        if (m_block)
            droppedBlocks().push_back(std::move(m_block));
    }

    void run()
    {
        g_handOver.load(std::memory_order_acquire);
        // Taken out first: what the block holds is let go here, outside Qt's queue lock.
        const std::function<void()> block = std::move(m_block);
        m_block = nullptr;
        if (block)
            block();
    }

private:
    std::function<void()> m_block;
};

// Runs the blocks on the main thread. Made by the first hand-over, on whichever thread that is, and
// then given to the main thread.
class BlockRunner : public QObject {
public:
    static BlockRunner* shared()
    {
        static BlockRunner* runner = [] {
            auto* made = new BlockRunner;   // lives until the process ends
            made->moveToThread(QCoreApplication::instance()->thread());
            return made;
        }();
        return runner;
    }

    bool event(QEvent* event) override
    {
        if (event->type() != BlockEvent::eventType())
            return QObject::event(event);
        static_cast<BlockEvent*>(event)->run();
        return true;
    }
};

} // namespace

void dispatchToMainThread(std::function<void()> block)
{
    auto* event = new BlockEvent(std::move(block));
    g_handOver.fetch_add(1, std::memory_order_release);
    QCoreApplication::postEvent(BlockRunner::shared(), event);
}

void dispatchToMainThread(QPointer<const QObject> receiver, std::function<void()> block)
{
    dispatchToMainThread([receiver = std::move(receiver), block = std::move(block)] {
        if (receiver)
            block();
    });
}

void dispatchAfter(double seconds, std::function<void()> block)
{
    auto* app = QCoreApplication::instance();
    QMetaObject::invokeMethod(app, [app, seconds, block = std::move(block)] {
        QTimer::singleShot(static_cast<int>(seconds * 1000.0), app, block);
    }, Qt::QueuedConnection);
}

void dispatchAfter(double seconds, QPointer<const QObject> receiver, std::function<void()> block)
{
    dispatchAfter(seconds, [receiver = std::move(receiver), block = std::move(block)] {
        if (receiver)
            block();
    });
}

bool isMainThread()
{
    return QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread();
}
