#pragma once

#include "history/calculators/QVCalculationQueue.h"
#include "history/calculators/QVChartItem.h"
#include "history/calendar/QVDateRange.h"
#include "history/store/QVSnapshotFilter.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>

class QVHistoryStore;

// What the history calculators share: the store they read, the state of the synchronous calculation
// (range, unit, key map), and their serial queue. Each calculator adds only its own calculation,
// the class `Calculation`, which offers:
//   Calculation(QVHistoryStore* store, const QVDateRange& range, int unit)
//   QList<QVChartItem> calculateData()   (sets `error` when the store could not be read)
//   void setUnit(int unit)
//   members dateRange, snapshotInterval, keyDict, error
// A request works on its own copy of the calculation, so requests never disturb each other or the
// synchronous state.
template <class Calculation>
class QVCalculator {
public:
    using Completion = std::function<void(const QList<QVChartItem>& items)>;
    using FailureHandler = std::function<void(const QString& error)>;

    QVCalculator(const QVCalculator&) = delete;
    QVCalculator& operator=(const QVCalculator&) = delete;

    // Stores the range and the unit, calculates on the calculator's worker, then calls the completion
    // on the main thread with the items, or the failure handler with the reason when the store could
    // not be read. Neither is called when this calculator has been destroyed or a newer request was
    // made in the meantime. Returns at once.
    void calculateWithDateRange(const QVDateRange& range, int interval, Completion withCompletionHandler,
                                FailureHandler failureHandler = {});

    // How many requests of this kind of calculator are waiting or running (for orderly shutdowns and
    // tests: a store must outlive the requests that read it).
    static int requestsInFlight();

    // The whole calculation for dateRange() and snapshotInterval(), synchronously (main thread only).
    QList<QVChartItem> calculateData();
    // Why the last synchronous calculation has no items; empty when it read the store.
    QString lastError() const;

    // "date >= start AND date <= end"
    static QVSnapshotFilter predicateWithDateRange(const QVDateRange& range);

    QVDateRange dateRange() const;
    void setDateRange(const QVDateRange& range);
    int snapshotInterval() const;
    void setSnapshotInterval(int interval);
    QHash<QString, QDateTime> keyDict() const;

protected:
    // Reads `store`, or the application's shared store when none is given.
    QVCalculator(QVHistoryStore* store, const QString& queueName, int unit);
    ~QVCalculator();

    QVHistoryStore* m_store;
    std::unique_ptr<Calculation> m_state;

private:
    static std::atomic<int> s_inFlight;
    QVCalculationQueue m_queue;
};
