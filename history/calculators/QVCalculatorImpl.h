/*
 * Defines the QVCalculator members. Each calculator owns a Calculation for synchronous calls and a
 * QVCalculationQueue, whose in-flight counter is shared by all calculators of one Calculation
 * type. calculateWithDateRange updates the synchronous state, then queues a fresh Calculation that
 * runs on the worker and routes its result to the completion or failure handler. The accessors
 * read and write the synchronous Calculation directly.
 */
#pragma once

// The members of QVCalculator, included only by the calculators' own source files, where their
// Calculation is complete; they instantiate the template there.

#include "history/calculators/QVCalculator.h"
#include "history/store/QVHistoryStore.h"

template <class Calculation>
std::atomic<int> QVCalculator<Calculation>::s_inFlight{0};

template <class Calculation>
QVCalculator<Calculation>::QVCalculator(QVHistoryStore* store, const QString& queueName, int unit)
    : m_store(store ? store : &QVHistoryStore::sharedStore()),
      m_state(std::make_unique<Calculation>(m_store, QVDateRange(), unit)),
      m_queue(queueName, s_inFlight)
{
}

template <class Calculation>
QVCalculator<Calculation>::~QVCalculator() = default;

template <class Calculation>
void QVCalculator<Calculation>::calculateWithDateRange(const QVDateRange& range, int interval,
                                                       Completion withCompletionHandler, FailureHandler failureHandler)
{
    setDateRange(range);
    setSnapshotInterval(interval);
    // A separate Calculation, held by shared_ptr inside the work, so the worker never touches
    // m_state and the request stays valid while it waits.
    auto calculation = std::make_shared<Calculation>(m_store, range, interval);
    m_queue.addRequest(
        [calculation] {
            QVCalculationResult result;
            result.items = calculation->calculateData();
            result.error = calculation->error;
            return result;
        },
        [completion = std::move(withCompletionHandler), failure = std::move(failureHandler)](
            const QVCalculationResult& result) {
            // A non-empty error wins over any items: the failure handler runs, or nothing runs
            // when none was given.
            if (result.failed()) {
                if (failure)
                    failure(result.error);
            } else if (completion) {
                completion(result.items);
            }
        });
}

template <class Calculation>
int QVCalculator<Calculation>::requestsInFlight()
{
    return s_inFlight;
}

template <class Calculation>
QList<QVChartItem> QVCalculator<Calculation>::calculateData()
{
    return m_state->calculateData();
}

template <class Calculation>
QString QVCalculator<Calculation>::lastError() const
{
    return m_state->error;
}

template <class Calculation>
QVSnapshotFilter QVCalculator<Calculation>::predicateWithDateRange(const QVDateRange& range)
{
    return QVSnapshotFilter::dateRange(range.startDate(), range.endDate());
}

template <class Calculation>
QVDateRange QVCalculator<Calculation>::dateRange() const
{
    return m_state->dateRange;
}

template <class Calculation>
void QVCalculator<Calculation>::setDateRange(const QVDateRange& range)
{
    m_state->dateRange = range;
}

template <class Calculation>
int QVCalculator<Calculation>::snapshotInterval() const
{
    return m_state->snapshotInterval;
}

template <class Calculation>
void QVCalculator<Calculation>::setSnapshotInterval(int interval)
{
    // Goes through the Calculation's setUnit; snapshotInterval() reads its member back.
    m_state->setUnit(interval);
}

template <class Calculation>
QHash<QString, QDateTime> QVCalculator<Calculation>::keyDict() const
{
    return m_state->keyDict;
}
