/*
 * Builds an hourly charge chart: reads (date, chargeLevel) pairs for the date range from the
 * store, averages each hour's nonzero levels, and gives every hour of the range a value, -1 where
 * nothing was averaged. The values are divided by 100 into chart items and sorted by date. Each
 * hour is keyed by a text bucket key, and keyDict remembers the first date seen under each key;
 * that date becomes the item's date. The class QVChargeDataCalculator forwards its key calls to
 * the calculation state that the QVCalculator template holds.
 */
#include "history/calculators/QVChargeDataCalculator.h"

#include "history/calendar/KZDateUtilities.h"
#include "history/calendar/QVBucketKeyFormatter.h"
#include "history/calculators/QVCalculatorImpl.h"
#include "history/calendar/QVDateEnumerator.h"
#include "history/store/QVHistoryStore.h"
#include "history/calculators/QVSnapshotCalculator.h"

#include <algorithm>
#include <atomic>
#include <cmath>

// Everything one calculation reads and writes. A request works on its own copy.
class QVChargeDataCalculation
{
public:
    static constexpr float noData = QVChargeDataCalculator::noData;

    QVChargeDataCalculation(QVHistoryStore* store, const QVDateRange& range, int unit)
        : store(store), dateRange(range), snapshotInterval(unit)
    {
    }

    QList<QVChartItem> calculateData()
    {
        // A rerun starts from an empty key map, so an item's date comes only from this run's rows
        // and steps.
        keyDict.clear();
        error.clear();
        QHash<QString, float> levels;

        // The store returns one flat list with two numbers per row, date in seconds and then
        // level. Without a store the list is empty and every hour ends up as no data.
        const std::vector<double> rows =
            store ? store->fetchValues(QVChargeDataCalculator::predicateWithDateRange(dateRange), {QStringLiteral("date"), QStringLiteral("chargeLevel")})
                  : std::vector<double>();
        const size_t count = rows.size() / 2;
        // Seconds become whole milliseconds, rounded to nearest, read as UTC.
        auto dateOf = [&](size_t i) { return QDateTime::fromMSecsSinceEpoch(qint64(std::llround(rows[2 * i] * 1000.0)), Qt::UTC); };

        if (count == 1) {
            // A lone row counts as it is, a level of 0 included; a row without a level is no data.
            if (!std::isnan(rows[1]))
                levels.insert(keyForDate(dateOf(0), QVSnapshotCalculator::Hour), float(rows[1]));
        } else if (count > 1) {
            float sum = 0;
            int rowsInHour = 0;
            bool havePrevious = false;
            QDateTime previousDate;
            int previousHour = 0;
            // Writes the finished hour under the key of its last row, but only when the average is
            // nonzero. An hour whose levels are all 0 or absent therefore stays open for the
            // no-data fill below. Example: 80, 0 and 90 in one hour give a sum of 170 over 2 rows,
            // so 85.
            auto closeHour = [&] {
                if (rowsInHour != 0 && sum != 0)
                    levels.insert(keyForDate(previousDate, QVSnapshotCalculator::Hour), sum / float(rowsInHour));
                sum = 0;
                rowsInHour = 0;
            };
            for (size_t i = 0; i < count; ++i) {
                const QDateTime date = dateOf(i);
                const int hour = kz_hour(date);
                // Rows are grouped by runs of the same hour value, so the rows must come in date
                // order for each hour to close once.
                if (havePrevious && previousHour != hour)
                    closeHour();
                // An absent level counts as 0 and is left out of both the sum and the row count.
                const float level = std::isnan(rows[2 * i + 1]) ? 0.0f : float(rows[2 * i + 1]);
                if (level != 0) {
                    sum += level;
                    ++rowsInHour;
                }
                previousDate = date;
                previousHour = hour;
                havePrevious = true;
            }
            // The loop only closes an hour when the next one starts, so the last hour is closed
            // here.
            closeHour();
        }

        // Every hourly step of the range gets the no-data marker unless a row already gave it a
        // level. A step also records its own date for a key that no row has seen yet.
        QVDateEnumerator::enumerateWithDateRange(dateRange, 3600, [&](const QDateTime& step, bool&) {
            const QString key = keyForDate(step, QVSnapshotCalculator::Hour);
            if (!levels.contains(key))
                levels.insert(key, noData);
        });

        QList<QVChartItem> result;
        result.reserve(levels.size());
        for (auto it = levels.cbegin(); it != levels.cend(); ++it) {
            QVChartItem item;
            item.setDate(dateForKey(it.key()));
            // Dividing by 100 turns 85 into 0.85 and the marker -1 into -0.01.
            item.addValue(double(it.value() / 100.0f), QString());
            result.append(item);
        }
        // QHash iteration order is arbitrary, so the items are put in date order here.
        std::stable_sort(result.begin(), result.end(),
                         [](const QVChartItem& a, const QVChartItem& b) { return a.date() < b.date(); });
        return result;
    }

    QString keyForDate(const QDateTime& date, int interval)
    {
        const QString pattern = QVChargeDataCalculator::keyPatternForInterval(interval);
        // The formatter's pattern is only reset when the interval's pattern differs from it.
        if (formatter.pattern() != pattern)
            formatter.setPattern(pattern);
        const QString key = formatter.keyForMSecs(double(date.toMSecsSinceEpoch()));
        // Only the first date seen under a key is kept. Later dates that fall in the same bucket
        // never replace it.
        if (!keyDict.contains(key))
            keyDict.insert(key, date);
        return key;
    }

    QDateTime dateForKey(const QString& key) const { return keyDict.value(key); }

    void setUnit(int unit) { snapshotInterval = unit; }

    QVHistoryStore* store;
    QVDateRange dateRange;
    int snapshotInterval;
    // The hour pattern is set from the start because calculateData always keys by the hour.
    QVBucketKeyFormatter formatter{QVChargeDataCalculator::keyPatternForInterval(QVSnapshotCalculator::Hour)};
    QHash<QString, QDateTime> keyDict;
    QString error;
};

// This explicit instantiation gives the template's code for this state type, which the header
// declares extern.
template class QVCalculator<QVChargeDataCalculation>;

// The queue label and the Minute unit are passed to QVCalculator. The calculation keys by the hour
// whatever unit it stores.
QVChargeDataCalculator::QVChargeDataCalculator(QVHistoryStore* store)
    : QVCalculator(store, QStringLiteral("com.orlent.graphcalc2"), QVSnapshotCalculator::Minute)
{
}

QVChargeDataCalculator::~QVChargeDataCalculator() = default;

QString QVChargeDataCalculator::keyForDate(const QDateTime& date, int interval)
{
    return m_state->keyForDate(date, interval);
}

QDateTime QVChargeDataCalculator::dateForKey(const QString& key) const
{
    return m_state->dateForKey(key);
}

QString QVChargeDataCalculator::keyPatternForInterval(int interval)
{
    // Minute is the only code answered here; every other code takes the snapshot calculator's
    // pattern.
    if (interval == QVSnapshotCalculator::Minute)
        return QStringLiteral("yyyy-MM-dd HH:mm");
    return QVSnapshotCalculator::keyPatternForInterval(interval);
}
