#include "platform/dispatch/MainThread.h"

#include <QCoreApplication>
#include <QThread>
#include <QTimer>

#include <atomic>

namespace {

// Qt's event queue hands a block to the main thread under its own locks, which thread sanitizers do
// not see. Every hand-over also passes through this counter (release when posted, acquire before the
// block runs), so what the posting thread wrote before posting is ordered before the block for them
// too. It costs one atomic increment per hand-over.
std::atomic<unsigned> g_handOver{0};

} // namespace

void dispatchToMainThread(std::function<void()> block)
{
    g_handOver.fetch_add(1, std::memory_order_release);
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [block = std::move(block)] {
            g_handOver.load(std::memory_order_acquire);
            block();
        },
        Qt::QueuedConnection);
}

void dispatchAfter(double seconds, std::function<void()> block)
{
    auto* app = QCoreApplication::instance();
    QMetaObject::invokeMethod(app, [app, seconds, block = std::move(block)] {
        QTimer::singleShot(static_cast<int>(seconds * 1000.0), app, block);
    }, Qt::QueuedConnection);
}

bool isMainThread()
{
    return QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread();
}
