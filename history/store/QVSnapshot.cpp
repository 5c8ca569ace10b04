/*
 * Converts a snapshot between its optional fields and a QVariantMap keyed by attribute name; the
 * date is held as seconds since the Unix epoch. Reading a map is lenient: each value goes through
 * a converter for its kind, and a missing, null or unconvertible value leaves that field absent.
 * Writing a map gives absent fields no key.
 */
#include "history/store/QVSnapshot.h"

#include <QMetaType>
#include <QTimeZone>

#include <cmath>

const QStringList& QVSnapshot::attributeNames()
{
    // QVReadOnlyStore selects its columns in this order, one per name.
    static const QStringList names{
        "date", "chargeLevel", "currentCharge", "maxCharge", "maxCapacity", "cycles", "isCharging",
        "isConnectedToPowerSource", "isFullyCharged", "osxHealth", "powerUsageWatts", "temperature",
        "timeRemainingEstimate"};
    return names;
}

QDateTime QVSnapshot::dateTime() const
{
    if (!date)
        return {};
    // Rounded rather than truncated, so a date whose product with 1000 lands just below a whole
    // millisecond does not lose one.
    return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(std::llround(*date * 1000.0)), Qt::UTC);
}

void QVSnapshot::setDateTime(const QDateTime& dateTime)
{
    if (dateTime.isValid())
        date = static_cast<double>(dateTime.toMSecsSinceEpoch()) / 1000.0;
    else
        date.reset();
}

bool QVSnapshot::isComplete() const
{
    // Any single absent field among the 13 makes the snapshot incomplete.
    return date && chargeLevel && currentCharge && maxCharge && maxCapacity && cycles && isCharging
        && isConnectedToPowerSource && isFullyCharged && osxHealth && powerUsageWatts && temperature
        && timeRemainingEstimate;
}

namespace {

template <typename T>
void put(QVariantMap& map, const char* key, const std::optional<T>& value)
{
    // An absent field gets no key, never a null QVariant.
    if (value)
        map.insert(QString::fromLatin1(key), QVariant::fromValue(*value));
}

std::optional<double> toDouble(const QVariant& v)
{
    if (!v.isValid() || v.isNull())
        return std::nullopt;
    // A date may arrive as a QDateTime or as a number of seconds; both end up as seconds.
    if (v.metaType().id() == QMetaType::QDateTime) {
        const QDateTime dt = v.toDateTime();
        if (!dt.isValid())
            return std::nullopt;
        return static_cast<double>(dt.toMSecsSinceEpoch()) / 1000.0;
    }
    bool ok = false;
    const double d = v.toDouble(&ok);
    // Non-finite results count as absent, as do values that do not convert.
    if (!ok || !std::isfinite(d))
        return std::nullopt;
    return d;
}

std::optional<std::uint64_t> toUnsigned(const QVariant& v)
{
    if (!v.isValid() || v.isNull())
        return std::nullopt;
    bool ok = false;
    const qulonglong u = v.toULongLong(&ok);
    // A value that converts directly as a whole number is taken as is.
    if (ok)
        return u;
    const double d = v.toDouble(&ok);
    // Otherwise a finite value from 0 up to 1.8e19 is truncated toward zero. The bound stays under
    // 2^64 (about 1.845e19), so the cast cannot overflow.
    if (ok && std::isfinite(d) && d >= 0 && d < 1.8e19)
        return static_cast<std::uint64_t>(d);
    return std::nullopt;
}

std::optional<bool> toBool(const QVariant& v)
{
    if (!v.isValid() || v.isNull())
        return std::nullopt;
    // Any other value must convert to an integer; anything non-zero reads as true, so 2 gives
    // true.
    if (v.metaType().id() == QMetaType::Bool)
        return v.toBool();
    bool ok = false;
    const qlonglong i = v.toLongLong(&ok);
    if (ok)
        return i != 0;
    return std::nullopt;
}

std::optional<QString> toString(const QVariant& v)
{
    // Any value Qt can turn into text is accepted, so a number becomes its text.
    if (!v.isValid() || v.isNull() || !v.canConvert<QString>())
        return std::nullopt;
    return v.toString();
}

} // namespace

QVariantMap QVSnapshot::dictionaryRepresentation() const
{
    QVariantMap map;
    if (date)
        map.insert("date", dateTime());
    put(map, "chargeLevel", chargeLevel);
    // Counts are written as qulonglong, which toUnsigned reads back directly.
    if (currentCharge)
        map.insert("currentCharge", QVariant::fromValue<qulonglong>(*currentCharge));
    if (maxCharge)
        map.insert("maxCharge", QVariant::fromValue<qulonglong>(*maxCharge));
    if (maxCapacity)
        map.insert("maxCapacity", QVariant::fromValue<qulonglong>(*maxCapacity));
    if (cycles)
        map.insert("cycles", QVariant::fromValue<qulonglong>(*cycles));
    put(map, "isCharging", isCharging);
    put(map, "isConnectedToPowerSource", isConnectedToPowerSource);
    put(map, "isFullyCharged", isFullyCharged);
    put(map, "osxHealth", osxHealth);
    put(map, "powerUsageWatts", powerUsageWatts);
    put(map, "temperature", temperature);
    put(map, "timeRemainingEstimate", timeRemainingEstimate);
    return map;
}

QVSnapshot QVSnapshot::snapshotWithDictionary(const QVariantMap& d)
{
    QVSnapshot s;
    s.date = toDouble(d.value("date"));
    s.chargeLevel = toDouble(d.value("chargeLevel"));
    s.currentCharge = toUnsigned(d.value("currentCharge"));
    s.maxCharge = toUnsigned(d.value("maxCharge"));
    s.maxCapacity = toUnsigned(d.value("maxCapacity"));
    s.cycles = toUnsigned(d.value("cycles"));
    s.isCharging = toBool(d.value("isCharging"));
    s.isConnectedToPowerSource = toBool(d.value("isConnectedToPowerSource"));
    s.isFullyCharged = toBool(d.value("isFullyCharged"));
    s.osxHealth = toString(d.value("osxHealth"));
    s.powerUsageWatts = toDouble(d.value("powerUsageWatts"));
    s.temperature = toDouble(d.value("temperature"));
    s.timeRemainingEstimate = toDouble(d.value("timeRemainingEstimate"));
    return s;
}

QVariantMap QVCycleAverage::dictionaryRepresentation() const
{
    // Both counts are written as qulonglong; result is inserted unchanged.
    return {{"cycles", QVariant::fromValue<qulonglong>(cycles)},
            {"maxCapacity", QVariant::fromValue<qulonglong>(maxCapacity)},
            {"result", result}};
}
