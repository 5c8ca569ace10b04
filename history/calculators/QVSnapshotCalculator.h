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
class QVSnapshotCalculation;

// Power history: for every bucket (hour, day or month) of a date range, the seconds spent on battery,
// charging, and fully charged on external power. Two snapshots of the same state less than 100 seconds
// apart add the time between them to the bucket of the later one.
//
// calculateWithDateRange() runs the requests on the calculator's serial queue ("com.orlent.graphcalc",
// see QVCalculator); the other operations run the same steps synchronously on this object's own state
// (main thread only).
class QVSnapshotCalculator : public QVCalculator<QVSnapshotCalculation>
{
public:
    // Bucket unit codes, shared with the charge data calculator.
    enum Unit { Hour = 0, Minute = 1, Day = 2, Week = 3, Month = 4, Year = 5 };

    using SecondsByKey = QHash<QString, double>;

    // Reads `store`, or the application's shared store when none is given.
    explicit QVSnapshotCalculator(QVHistoryStore* store = nullptr);
    ~QVSnapshotCalculator();

    SecondsByKey batteryData();
    SecondsByKey chargingData();
    SecondsByKey fullyChargedData();
    // Seconds per bucket key of the rows in the range that match `predicate`; every bucket of the
    // range has an entry.
    SecondsByKey calculateDateWithPredicate(const QVSnapshotFilter& predicate);
    // The bucket key of `date`; records `date` as the bucket's date when the key has none yet.
    QString keyForDate(const QDateTime& date);
    QDateTime dateForKey(const QString& key) const;
    // The enumeration step of the unit in seconds; 0 for an unknown unit.
    double enumerationInterval() const;
    // The key pattern of a unit; empty for an unknown unit.
    static QString keyPatternForInterval(int interval);
};

extern template class QVCalculator<QVSnapshotCalculation>;
