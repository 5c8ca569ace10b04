/*
 * Holds a start and an end instant. Builds day, week, month and year pages counted back from now
 * with the calendar helpers. Formats either end through a formatter that is made on first use.
 */
#include "history/calendar/QVDateRange.h"

#include "history/calendar/KZDateUtilities.h"

#include <algorithm>

namespace {

// Page offsets beyond this many calendar months or years are clamped (thousands of years back).
int clampedOffset(qint64 offset)
{
    // Keeps the value within int, so negating it and casting it cannot overflow.
    return static_cast<int>(std::clamp<qint64>(offset, -1'000'000, 1'000'000));
}

} // namespace

QVDateRange::QVDateRange(const QDateTime& startDate, const QDateTime& endDate)
    : m_startDate(startDate), m_endDate(endDate)
{
}

QVDateRange::QVDateRange(const QVDateRange& other)
    : m_startDate(other.m_startDate), m_endDate(other.m_endDate)
{
}

QVDateRange& QVDateRange::operator=(const QVDateRange& other)
{
    m_startDate = other.m_startDate;
    m_endDate = other.m_endDate;
    return *this;
}

QVDateRange::~QVDateRange() = default;

QVDateRange QVDateRange::dateRangeWithStartDate(const QDateTime& startDate, const QDateTime& endDate)
{
    return QVDateRange(startDate, endDate);
}

QVDateRange QVDateRange::dateRangeForDayWithOffset(qint64 offset, const QDateTime& now)
{
    // Offset 0 runs from today's midnight to 23:59:59; offset 1 is yesterday.
    const QDateTime start = kz_dateByRemovingDays(now, offset);
    return QVDateRange(start, kz_endOfDay(start));
}

QVDateRange QVDateRange::dateRangeForWeekWithOffset(qint64 offset, const QDateTime& now)
{
    // Each page steps back 8 days and covers 8 calendar days. Offset 0 covers seven days ago
    // through today, and offset 1 covers days −15 through −8, so pages neither overlap nor leave
    // gaps.
    const QDateTime last = kz_dateByRemovingDays(now, 8 * std::clamp<qint64>(offset, -1'000'000, 1'000'000));
    return QVDateRange(kz_dateByRemovingDays(last, 7), kz_endOfDay(last));
}

QVDateRange QVDateRange::dateRangeForMonthWithOffset(qint64 offset, const QDateTime& now)
{
    // Offset 1 taken on 31 March lands in February, clamped to its last day. The range then runs
    // from 1 February to 23:59:59 of its last day.
    const QDateTime month = kz_dateByAddingMonths(now, -clampedOffset(offset));
    const QDateTime end = kz_endOfDay(kz_endOfMonth(month));
    return QVDateRange(kz_beginningOfMonth(end), end);
}

QVDateRange QVDateRange::dateRangeForYearWithOffset(qint64 offset, const QDateTime& now)
{
    const QDateTime year = kz_dateByAddingYears(now, -clampedOffset(offset));
    const QDateTime end = kz_endOfDay(kz_endOfYear(year));
    return QVDateRange(kz_beginningOfYear(end), end);
}

void QVDateRange::makeDateFormatterIfNeeded() const
{
    // Copying a range copies only the dates, so each copy makes its own formatter here.
    if (!m_dateFormatter)
        m_dateFormatter = std::make_unique<KZDateFormatter>();
}

QString QVDateRange::startDateStringWithFormat(const QString& format) const
{
    makeDateFormatterIfNeeded();
    // The formatter is shared by every format call, so each call sets its pattern again first.
    m_dateFormatter->setDateFormat(format);
    return m_dateFormatter->stringFromDate(m_startDate);
}

QString QVDateRange::endDateStringWithFormat(const QString& format) const
{
    makeDateFormatterIfNeeded();
    m_dateFormatter->setDateFormat(format);
    return m_dateFormatter->stringFromDate(m_endDate);
}

QString QVDateRange::rangeStringWithFormat(const QString& format) const
{
    makeDateFormatterIfNeeded();
    m_dateFormatter->setDateFormat(format);
    const QString start = m_dateFormatter->stringFromDate(m_startDate);
    const QString end = m_dateFormatter->stringFromDate(m_endDate);
    return QStringLiteral("%1 - %2").arg(start, end);
}
