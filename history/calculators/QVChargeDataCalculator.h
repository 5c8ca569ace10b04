#pragma once

#include "history/calculators/QVCalculator.h"
#include "history/calculators/QVChartItem.h"
#include "history/calendar/QVDateRange.h"
#include "history/store/QVSnapshotFilter.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>

#include <functional>
#include <memory>

class QVHistoryStore;
class QVChargeDataCalculation;

// Charge history: for every hour of a date range, the average charge level as a fraction (one value
// under the empty title), or -0.01 for an hour without data.
//
// calculateWithDateRange() runs the requests on the calculator's serial queue ("com.orlent.graphcalc2",
// see QVCalculator); calculateData() runs the same steps synchronously on this object (main thread
// only). The unit does not change the calculation: it is always hourly.
class QVChargeDataCalculator : public QVCalculator<QVChargeDataCalculation>
{
public:
    // The marker of an hour without data, before it is turned into a fraction.
    static constexpr float noData = -1.0f;

    // Reads `store`, or the application's shared store when none is given.
    explicit QVChargeDataCalculator(QVHistoryStore* store = nullptr);
    ~QVChargeDataCalculator();

    // The bucket key of `date` for a unit code; records `date` as the bucket's date when the key has
    // none yet.
    QString keyForDate(const QDateTime& date, int interval);
    QDateTime dateForKey(const QString& key) const;
    // The key pattern of a unit code ("yyyy-MM-dd HH:mm" for minutes); empty for an unknown code.
    static QString keyPatternForInterval(int interval);
};

extern template class QVCalculator<QVChargeDataCalculation>;
