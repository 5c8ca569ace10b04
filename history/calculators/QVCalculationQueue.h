#pragma once

#include "history/calculators/QVChartItem.h"

#include <QList>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>

// What one calculation hands back: its items, or why it has none (a read of the store failed).
struct QVCalculationResult {
    QList<QVChartItem> items;
    QString error;

    bool failed() const { return !error.isEmpty(); }
};

// The serial queue of one calculator. Requests run one after another on one worker thread named
// after the queue, in the order they were made, and their results come back on the main thread.
// Only the latest request counts: a request still waiting when a newer one arrives is never run, and
// a result that arrives after a newer request was made is dropped, so the requester always gets the
// answer to what it asked last. When the queue is destroyed, no result is delivered any more; the
// worker finishes the request it is running and ends on its own.
class QVCalculationQueue {
public:
    using Work = std::function<QVCalculationResult()>;
    using Delivery = std::function<void(const QVCalculationResult& result)>;

    // `inFlight` counts the requests of every queue sharing it that are waiting or running.
    QVCalculationQueue(QString name, std::atomic<int>& inFlight);
    ~QVCalculationQueue();
    QVCalculationQueue(const QVCalculationQueue&) = delete;
    QVCalculationQueue& operator=(const QVCalculationQueue&) = delete;

    // Main thread only.
    void addRequest(Work work, Delivery delivery);

    struct State;

private:
    std::shared_ptr<State> m_state;
};
