/*
 * Builds the named row filters, each as two forms of one predicate: a readable form with %@ and
 * YES/NO, and a SQL form over the store's columns with '?' placeholders and 0/1. Date bounds
 * become bound arguments, turned into the store's integer date keys through QVStoreSchema. &&
 * joins two filters by parenthesising both forms and appending the arguments in order, so
 * placeholders and arguments stay aligned.
 */
#include "history/store/QVSnapshotFilter.h"

#include "history/store/QVStoreSchema.h"

QVSnapshotFilter::QVSnapshotFilter(QString format, QString sql, std::vector<double> arguments)
    : m_format(std::move(format)), m_sql(std::move(sql)), m_arguments(std::move(arguments))
{
}

QVSnapshotFilter QVSnapshotFilter::dateRange(const QDateTime& start, const QDateTime& end)
{
    // Milliseconds become seconds as a double, so a fraction of a second is kept: 1500 ms gives
    // 1.5.
    return dateRange(static_cast<double>(start.toMSecsSinceEpoch()) / 1000.0,
                     static_cast<double>(end.toMSecsSinceEpoch()) / 1000.0);
}

// Two arguments, in the order of the two placeholders: the start's key, then the end's.
QVSnapshotFilter QVSnapshotFilter::dateRange(double start, double end)
{
    // A date range is a range of the keys that hold the dates (whole numbers, exact as doubles).
    return {"date >= %@ AND date <= %@", "dateKey >= ? AND dateKey <= ?",
            {static_cast<double>(QVStoreSchema::firstKeyFrom(start)), static_cast<double>(QVStoreSchema::lastKeyUntil(end))}};
}

QVSnapshotFilter QVSnapshotFilter::onBattery()
{
    // No arguments; a row with no isConnectedToPowerSource value does not equal 0 in SQL, so it is
    // left out.
    return {"isConnectedToPowerSource = NO", "isConnectedToPowerSource = 0"};
}

QVSnapshotFilter QVSnapshotFilter::fullyCharged()
{
    const QString level = QVStoreSchema::sqlValue(QStringLiteral("chargeLevel"));
    return {"(chargeLevel = 100 OR isFullyCharged = YES) AND isConnectedToPowerSource = YES",
            "(" + level + " = 100 OR isFullyCharged = 1) AND isConnectedToPowerSource = 1"};
}

QVSnapshotFilter QVSnapshotFilter::charging()
{
    const QString level = QVStoreSchema::sqlValue(QStringLiteral("chargeLevel"));
    // The predicate's `chargeLevel = NULL` becomes IS NULL in SQL, where = NULL never matches;
    // that test uses the bare column.
    return {"isCharging = YES AND (chargeLevel = NULL OR chargeLevel < 100)",
            "isCharging = 1 AND (chargeLevel IS NULL OR " + level + " < 100)"};
}

QVSnapshotFilter QVSnapshotFilter::healthRecords()
{
    return {"cycles != 0 AND maxCharge != 0", "cycles <> 0 AND maxCharge <> 0"};
}

// An empty SQL form matches every row, so the other filter is returned unchanged: dateRange(a, b)
// && QVSnapshotFilter() is dateRange(a, b), with no empty "()" term.
QVSnapshotFilter QVSnapshotFilter::operator&&(const QVSnapshotFilter& other) const
{
    if (m_sql.isEmpty())
        return other;
    if (other.m_sql.isEmpty())
        return *this;
    // This filter's arguments come first, as its placeholders come first in the joined SQL.
    std::vector<double> arguments = m_arguments;
    arguments.insert(arguments.end(), other.m_arguments.begin(), other.m_arguments.end());
    return {"(" + m_format + ") AND (" + other.m_format + ")", "(" + m_sql + ") AND (" + other.m_sql + ")",
            std::move(arguments)};
}
