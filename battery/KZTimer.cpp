/*
 * Wraps a QTimer in a shared KZTimer that calls its stored block with itself on each timeout.
 * timerWithInterval sets the fields, then calls run, which replaces any earlier QTimer with a new
 * one. invalidate drops both the QTimer and the block, and the destructor calls it.
 */
#include "battery/KZTimer.h"

#include <QTimer>

#include <cmath>

std::shared_ptr<KZTimer> KZTimer::timerWithInterval(double interval, bool repeats, const QVariant& userInfo,
                                                    Block didFinishBlock)
{
    std::shared_ptr<KZTimer> t(new KZTimer);
    t->setInterval(interval);
    t->setRepeats(repeats);
    t->setUserInfo(userInfo);
    t->setDidFinishBlock(std::move(didFinishBlock));
    t->run();
    return t;
}

std::shared_ptr<KZTimer> KZTimer::timerWithInterval(double interval, bool repeats, Block didFinishBlock)
{
    return timerWithInterval(interval, repeats, QVariant(), std::move(didFinishBlock));
}

KZTimer::~KZTimer()
{
    invalidate();
}

void KZTimer::run()
{
    invalidateTimerOnly();
    auto* timer = new QTimer;
    timer->setTimerType(Qt::PreciseTimer);
    timer->setSingleShot(!m_repeats);
    // Seconds become whole milliseconds, with negatives clamped to zero: 1.2345 s rounds to 1235
    // ms, and -3 s gives 0 ms.
    timer->setInterval(static_cast<int>(std::llround(std::max(0.0, m_interval) * 1000.0)));
    // The raw this capture depends on invalidateTimerOnly disconnecting the QTimer before this
    // object is destroyed.
    QObject::connect(timer, &QTimer::timeout, timer, [this, timer] { timerDidFinish(timer); });
    m_timer = timer;
    timer->start();
}

void KZTimer::timerDidFinish(QTimer* /*timer*/)
{
    if (!m_didFinishBlock)
        return;
    // Both held for the duration of the call: the block may invalidate or replace itself, or make its
    // owner let go of this timer.
    const std::shared_ptr<KZTimer> self = shared_from_this();
    const Block block = m_didFinishBlock;
    block(*this);
}

void KZTimer::invalidateTimerOnly()
{
    if (m_timer) {
        m_timer->stop();
        m_timer->disconnect();
        // deleteLater rather than delete, because the block may call invalidate from inside this
        // QTimer's own timeout signal.
        m_timer->deleteLater();
        m_timer = nullptr;
    }
}

void KZTimer::invalidate()
{
    invalidateTimerOnly();
    m_didFinishBlock = nullptr;
}

bool KZTimer::isScheduled() const
{
    // A single-shot QTimer stops being active once it fires, so this turns false even though
    // m_timer stays set.
    return m_timer && m_timer->isActive();
}

QString KZTimer::description() const
{
    const QString info = m_userInfo.isValid() ? m_userInfo.toString() : QStringLiteral("(null)");
    return QString::asprintf("<KZTimer %p, interval=%f, repeats=%s, userInfo=", static_cast<const void*>(this),
                             m_interval, m_repeats ? "YES" : "NO") + info + QStringLiteral(">");
}
