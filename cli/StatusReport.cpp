#include "cli/StatusReport.h"

#include "battery/QVBatteryData.h"
#include "platform/power/PowerSources.h"
#include "cli/TextTable.h"

#include <QJsonArray>

#include <cmath>

namespace {

// The battery reports no time until full with this value.
constexpr double kNoTimeUntilFull = 65535;

enum class State { Charging, Discharging, Full, HeldAtLimit, NotCharging };

State stateOf(const QVBatteryData& data)
{
    if (data.isCharging())
        return State::Charging;
    // A battery kept at its charge limit may call itself full or not charging: the limit says why.
    if (data.isHeldAtChargeLimit())
        return State::HeldAtLimit;
    if (data.isFullyCharged())
        return State::Full;
    if (data.isConnectedToPowerSource())
        return State::NotCharging;
    return State::Discharging;
}

QString stateText(const QVBatteryData& data, State state)
{
    switch (state) {
    case State::HeldAtLimit:
        return data.heldAtChargeLimitText();
    case State::Charging:
        return QStringLiteral("Charging");
    case State::Discharging:
        return QStringLiteral("Discharging");
    case State::Full:
        return QStringLiteral("Full");
    case State::NotCharging:
        return QStringLiteral("Not charging");
    }
    return {};
}

QString stateName(State state)
{
    switch (state) {
    case State::Charging:
        return QStringLiteral("charging");
    case State::Discharging:
        return QStringLiteral("discharging");
    case State::Full:
        return QStringLiteral("full");
    case State::HeldAtLimit:
        return QStringLiteral("heldAtLimit");
    case State::NotCharging:
        return QStringLiteral("notCharging");
    }
    return {};
}

// Seconds of battery time left, when the battery runs the computer and has an estimate.
std::optional<double> timeRemaining(const QVBatteryData& data)
{
    if (data.currentCharge() == 0 || data.isCharging() || data.timeRemainingEstimate() < 0)
        return std::nullopt;
    return data.timeRemainingEstimate();
}

// Seconds until the battery is full, while it charges and has an estimate.
std::optional<double> timeUntilFull(const QVBatteryData& data)
{
    const double seconds = data.timeTilChargedEstimate();
    if (!data.isCharging() || seconds == kNoTimeUntilFull || seconds <= 0)
        return std::nullopt;
    return seconds;
}

QJsonValue orNull(const std::optional<double>& value)
{
    return value ? QJsonValue(*value) : QJsonValue(QJsonValue::Null);
}

QJsonValue orNull(const std::optional<qint64>& value)
{
    return value ? QJsonValue(*value) : QJsonValue(QJsonValue::Null);
}

QJsonValue orNull(const std::optional<QString>& value)
{
    return value ? QJsonValue(*value) : QJsonValue(QJsonValue::Null);
}

QJsonValue isoDate(const std::optional<QDateTime>& date)
{
    if (!date || !date->isValid())
        return QJsonValue(QJsonValue::Null);
    // With the local offset written out, so the day stays the day it was made.
    return date->toOffsetFromUtc(date->offsetFromUtc()).toString(Qt::ISODate);
}

double oneDecimal(double value)
{
    return std::round(value * 10) / 10;
}

// The rows the window shows, in its order, with the state first and the time until full after the
// time remaining; the window's texts are kept, a value the battery does not report becomes none.
QList<StatusReport::Row> rowsOf(const QVBatteryData& data)
{
    QList<StatusReport::Row> rows{{QStringLiteral("State"), QStringLiteral("state"), stateText(data, stateOf(data))}};
    for (const QVariantMap& shown : data.valuesArray()) {
        StatusReport::Row row{shown.value("title").toString(), shown.value("key").toString(),
                              shown.value("value").toString()};
        if (row.key == QLatin1String("capacity") || row.key == QLatin1String("currentmax")) {
            if (data.maxCharge() == 0)
                row.value.reset();
        } else if (row.key == QLatin1String("originalmax")) {
            if (data.maxCapacity() == 0)
                row.value.reset();
        } else if (row.key == QLatin1String("health")) {
            if (data.maxCharge() == 0 || data.maxCapacity() == 0)
                row.value.reset();
        } else if (row.key == QLatin1String("osxstatus")) {
            row.value = data.osxHealth();
        } else if (row.key == QLatin1String("timeremaining")) {
            // "Calculating..." stays: the estimate is on its way.
            if (data.currentCharge() == 0 || data.isCharging() || data.timeRemainingEstimate() == -2)
                row.value.reset();
        } else if (row.key == QLatin1String("age")) {
            row.value = data.ageTimeString();
        } else if (row.key == QLatin1String("manufacturedate")) {
            if (!data.manufactureDate())
                row.value.reset();
        } else if (row.key == QLatin1String("temperature")) {
            if (!data.hasTemperature())
                row.value.reset();
        } else if (row.key == QLatin1String("power")) {
            // A draw of nothing is a draw the battery does not report.
            if (!(data.powerUsageWatts() > 0))
                row.value.reset();
        }
        rows.append(row);
        if (row.key == QLatin1String("power")) {
            // As the battery details show it; none where the driver has no limit.
            std::optional<QString> limit;
            if (data.chargeEndThreshold())
                limit = data.chargeTargetText().value_or(QStringLiteral("Off"));
            rows.append({QStringLiteral("Charge Limit"), QStringLiteral("chargelimit"), limit});
        }
        if (row.key == QLatin1String("timeremaining")) {
            const std::optional<double> untilFull = timeUntilFull(data);
            std::optional<QString> untilFullText;
            if (untilFull) {
                untilFullText = QVBatteryData::timeStringWithMinutes(*untilFull / 60.0);
                if (const auto target = data.chargeTargetText())
                    *untilFullText += QStringLiteral(" until ") + *target;
            }
            rows.append({QStringLiteral("Time Until Full"), QStringLiteral("timeuntilfull"), untilFullText});
        }
    }
    return rows;
}

// Without a battery: the same rows, none of them known.
QList<StatusReport::Row> rowsWithoutBattery()
{
    const std::shared_ptr<QVBatteryData> blank = QVBatteryData::blankReading();
    QList<StatusReport::Row> rows = rowsOf(*blank);
    for (StatusReport::Row& row : rows)
        row.value.reset();
    rows.first().value = QStringLiteral("No battery");
    return rows;
}

// The reading's own values under their names; the internal power-source description it was built
// from stays out. osxHealth, timeRemainingEstimate and timeTilChargedEstimate are the earlier names
// of healthStatus, timeRemaining and timeUntilFull and keep their earlier values (with -1, -2 and
// 65535 for the values not known) until they go.
QJsonObject readingObject(const QVBatteryData& data)
{
    QJsonObject o;
    o["state"] = stateName(stateOf(data));
    o["isCharging"] = data.isCharging();
    o["isFullyCharged"] = data.isFullyCharged();
    o["isConnectedToPowerSource"] = data.isConnectedToPowerSource();
    o["timeRemaining"] = orNull(timeRemaining(data));
    o["timeUntilFull"] = orNull(timeUntilFull(data));
    o["timeRemainingEstimate"] = data.timeRemainingEstimate();
    o["timeTilChargedEstimate"] = data.timeTilChargedEstimate();
    o["adapterSerialNumber"] = orNull(data.adapterSerialNumber());
    o["adapterWatts"] = data.adapterWatts();
    o["cycles"] = static_cast<qint64>(data.cycles());
    o["maxCapacity"] = static_cast<qint64>(data.maxCapacity());
    o["maxCharge"] = static_cast<qint64>(data.maxCharge());
    o["currentCharge"] = static_cast<qint64>(data.currentCharge());
    o["ageTimeString"] = orNull(data.ageTimeString());
    o["manufactureDate"] = isoDate(data.manufactureDate());
    o["powerUsageWatts"] = data.powerUsageWatts();
    o["powerUsageRealtime"] = data.powerUsageRealtime();
    o["healthStatus"] = orNull(data.osxHealth());
    o["osxHealth"] = orNull(data.osxHealth());
    o["voltage"] = data.voltage();
    // Temperatures to one decimal, as the row shows them (86.9, not 86.89999854564667).
    o["temperatureCelsius"] = oneDecimal(data.temperatureCelsius());
    o["temperatureFahrenheit"] = oneDecimal(data.temperatureFahrenheit());
    o["hasTemperature"] = data.hasTemperature();
    o["chargeLevel"] = data.chargeLevel();
    o["health"] = data.health();
    // The charge limit as the driver reports it (100 = none), and the limit in force.
    o["chargeLimit"] = orNull(data.chargeLimit());
    o["chargeEndThreshold"] = orNull(data.chargeEndThreshold());
    o["chargeStartThreshold"] = orNull(data.chargeStartThreshold());
    o["chargeBehaviour"] = orNull(data.chargeBehaviour());
    o["chargeType"] = orNull(data.chargeType());
    o["isHeldAtChargeLimit"] = data.isHeldAtChargeLimit();
    return o;
}

} // namespace

StatusReport::StatusReport(std::shared_ptr<QVBatteryData> data)
    : m_data(std::move(data)), m_rows(m_data ? rowsOf(*m_data) : rowsWithoutBattery())
{
}

QString StatusReport::text() const
{
    QString out;
    for (const Row& row : m_rows)
        out += QStringLiteral("%1: %2\n").arg(row.title, row.value.value_or(TextTable::missingMarker));
    return out;
}

QJsonObject StatusReport::json() const
{
    QJsonArray rows;
    if (m_data) {
        for (const Row& row : m_rows)
            rows.append(QJsonObject{{"title", row.title}, {"value", orNull(row.value)}, {"key", row.key}});
    }
    QJsonObject out;
    out["hasBattery"] = m_data != nullptr;
    out["rows"] = rows;
    out["reading"] = m_data ? QJsonValue(readingObject(*m_data)) : QJsonValue(QJsonValue::Null);
    return out;
}

std::shared_ptr<QVBatteryData> StatusReport::currentReading()
{
    // One read of the power supplies serves both the question and the reading (the shared
    // manager would make a reading of its own first).
    const PowerSources::SharedReadScope sharedRead;
    if (!PowerSources::describe().hasPowerSource)
        return nullptr;
    auto data = std::make_shared<QVBatteryData>();
    data->updateAdapterProperties();
    return data;
}

QString StatusReport::stateName(const QVBatteryData& data)
{
    return ::stateName(stateOf(data));
}

QStringList StatusReport::stateNames()
{
    QStringList names;
    for (State state : {State::Charging, State::Discharging, State::Full, State::HeldAtLimit, State::NotCharging})
        names << ::stateName(state);
    return names;
}

std::optional<double> StatusReport::secondsRemaining(const QVBatteryData& data)
{
    return timeRemaining(data);
}

std::optional<double> StatusReport::secondsUntilFull(const QVBatteryData& data)
{
    return timeUntilFull(data);
}
