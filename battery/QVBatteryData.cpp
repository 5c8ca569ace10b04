#include "battery/QVBatteryData.h"

#include "battery/QVBatteryClock.h"
#include "platform/notifications/NotificationCenter.h"
#include "platform/power/PowerSources.h"
#include "platform/power/TimeEstimator.h"

#include <QLocale>
#include <QTimeZone>

#include <unicode/calendar.h>
#include <unicode/datefmt.h>
#include <unicode/numfmt.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

// timeTilChargedEstimate of a battery without an estimate.
constexpr double kNoTimeTilCharged = 65535;

// The user's locale as ICU names it; the C locale is ICU's POSIX English.
icu::Locale currentLocale()
{
    const QString name = QLocale::system().name();
    if (name == QLatin1String("C"))
        return icu::Locale("en_US_POSIX");
    return icu::Locale(name.toLatin1().constData());
}

// The local time zone, read again at each use (the TZ variable may change).
icu::TimeZone* createLocalTimeZone()
{
    const QByteArray id = QTimeZone::systemTimeZoneId();
    icu::TimeZone* zone = icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(id.constData()));
    if (*zone == icu::TimeZone::getUnknown()) {
        delete zone;
        zone = icu::TimeZone::detectHostTimeZone();
    }
    return zone;
}

QString toQString(const icu::UnicodeString& text)
{
    return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

// Row 10's formatter: medium date style, no time; made once per locale and reused.
QString mediumDateString(const QDateTime& date)
{
    thread_local std::unique_ptr<icu::DateFormat> formatter;
    thread_local std::string formatterLocale;
    const icu::Locale locale = currentLocale();
    if (!formatter || formatterLocale != locale.getName()) {
        formatter.reset(icu::DateFormat::createDateInstance(icu::DateFormat::kMedium, locale));
        formatterLocale = locale.getName();
    }
    if (!formatter)
        return date.date().toString(Qt::ISODate);
    formatter->adoptTimeZone(createLocalTimeZone());
    icu::UnicodeString text;
    formatter->format(static_cast<UDate>(date.toMSecsSinceEpoch()), text);
    return toQString(text);
}

// The temperature numbers: no grouping, at least one integer digit, at most one fraction digit.
QString temperatureNumberString(double value)
{
    thread_local std::unique_ptr<icu::NumberFormat> formatter;
    thread_local std::string formatterLocale;
    const icu::Locale locale = currentLocale();
    if (!formatter || formatterLocale != locale.getName()) {
        UErrorCode status = U_ZERO_ERROR;
        formatter.reset(icu::NumberFormat::createInstance(locale, status));
        if (U_FAILURE(status))
            formatter.reset();
        if (formatter) {
            formatter->setGroupingUsed(false);
            formatter->setMinimumIntegerDigits(1);
            formatter->setMinimumFractionDigits(0);
            formatter->setMaximumFractionDigits(1);
        }
        formatterLocale = locale.getName();
    }
    if (!formatter)
        return QString::number(value, 'f', 1);
    icu::UnicodeString text;
    formatter->format(value, text);
    return toQString(text);
}

// A number as the reading's arithmetic expects it: in single precision.
double singlePrecision(double value)
{
    return static_cast<double>(static_cast<float>(value));
}

} // namespace

QVBatteryData::QVBatteryData(QObject* parent) : QObject(parent)
{
    updateBatteryProperties();
}

QVBatteryData::QVBatteryData(TimeEstimator& estimator, QObject* parent) : QObject(parent), m_estimator(&estimator)
{
    updateBatteryProperties();
}

QVBatteryData::QVBatteryData(Blank) : QObject(nullptr) {}

QVBatteryData::~QVBatteryData() = default;

std::shared_ptr<QVBatteryData> QVBatteryData::blankReading()
{
    return std::shared_ptr<QVBatteryData>(new QVBatteryData(Blank{}));
}

// MARK: - Reading the battery

PowerSourceDescription QVBatteryData::describe() const
{
    PowerSourceDescription description = PowerSources::describe();
    m_batteryPercent = description.battery ? description.battery->percent : std::nullopt;
    return description;
}

void QVBatteryData::updateAdapterProperties()
{
    const std::optional<double> watts = PowerSources::describe().adapterWatts;
    // No line-power supply reports a serial number.
    m_adapterSerialNumber = std::nullopt;
    m_adapterWatts = watts ? singlePrecision(*watts) : 0.0;
}

void QVBatteryData::updateBatteryProperties()
{
    // Every value of the reading comes from the same moment.
    const PowerSources::SharedReadScope sharedRead;
    const PowerSourceDescription source = describe();
    // Without an installed battery every battery value is absent.
    const BatteryDescription battery = source.battery.value_or(BatteryDescription{});

    m_isCharging = battery.isCharging;
    m_isFullyCharged = battery.isFullyCharged;

    m_isConnectedToPowerSource = source.onExternalPower;
    m_timeRemainingEstimate = source.onExternalPower ? -2.0 : source.secondsRemaining.value_or(-1.0);

    const auto count = [](const std::optional<qint64>& v) { return static_cast<quint64>(v.value_or(0)); };
    m_cycles = count(battery.cycleCount);
    m_maxCapacity = count(battery.designCapacity);
    m_maxCharge = count(battery.maxCapacity);
    m_currentCharge = count(battery.currentCapacity);

    // Seconds; 0 without a battery, kNoTimeTilCharged for a battery without an estimate.
    if (!source.battery)
        m_timeTilChargedEstimate = 0;
    else if (!battery.minutesToFull)
        m_timeTilChargedEstimate = kNoTimeTilCharged;
    else
        m_timeTilChargedEstimate = static_cast<double>(*battery.minutesToFull) * 60.0;

    m_chargeEndThreshold = battery.chargeEndThreshold;
    m_chargeStartThreshold = battery.chargeStartThreshold;
    m_chargeBehaviour = battery.chargeBehaviour;
    m_chargeType = battery.chargeType;
    // The estimator's figures, where it has the batteries' amounts: nothing ("calculating") in the
    // first minute of a run, then what is left over the recent draw. Under a charge limit the time
    // until full is the time until the limit.
    if (m_estimator && source.timeSample) {
        TimeEstimator::Sample sample = *source.timeSample;
        if (const std::optional<qint64> limit = chargeLimit())
            sample.targetLevel = static_cast<double>(*limit) / 100.0;
        m_estimator->addSample(sample);
        const TimeEstimator::Estimate estimate = m_estimator->estimate();
        if (!source.onExternalPower)
            m_timeRemainingEstimate = estimate.secondsToEmpty.value_or(-1.0);
        m_timeTilChargedEstimate = estimate.secondsToFull ? std::round(*estimate.secondsToFull / 60.0) * 60.0
                                                          : kNoTimeTilCharged;
    } else if (m_timeTilChargedEstimate > 0 && m_timeTilChargedEstimate != kNoTimeTilCharged && battery.percent) {
        m_timeTilChargedEstimate = secondsUntilChargeTarget(m_timeTilChargedEstimate,
                                                            static_cast<double>(*battery.percent), chargeLimit());
    }

    if (battery.temperatureCelsius) {
        m_temperatureCelsius = *battery.temperatureCelsius;
        m_temperatureFahrenheit = m_temperatureCelsius * static_cast<double>(1.8f) + 32.0;
        m_hasTemperature = true;
    } else {
        m_temperatureCelsius = 0;
        m_temperatureFahrenheit = 0;
        m_hasTemperature = false;
    }

    // The manufacture day starts at local midnight.
    m_manufactureDate = std::nullopt;
    if (battery.manufactureDate) {
        const QDateTime start = battery.manufactureDate->startOfDay();
        if (start.isValid())
            m_manufactureDate = start;
    }
    m_ageTimeString = timeStringFromDate(m_manufactureDate);

    const double amperage = singlePrecision(static_cast<double>(battery.amperage.value_or(0)));
    const double volts = singlePrecision(static_cast<double>(battery.voltage.value_or(0)));
    m_powerUsageWatts = std::fabs((amperage / 1000.0) * (volts / 1000.0));

    m_voltage = battery.voltage.value_or(0);
    m_osxHealth = source.healthVerdict;

    NotificationCenter::defaultCenter().post(QStringLiteral("QVValuesDidChangeNotification"), this);
}

std::optional<QString> QVBatteryData::timeStringFromDate(const std::optional<QDateTime>& date)
{
    if (!date || !date->isValid())
        return std::nullopt;

    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Calendar> calendar(icu::Calendar::createInstance(createLocalTimeZone(), currentLocale(), status));
    if (U_FAILURE(status) || !calendar)
        return std::nullopt;
    calendar->setTime(static_cast<UDate>(date->toMSecsSinceEpoch()), status);
    const UDate now = static_cast<UDate>(QVBatteryClock::now().toMSecsSinceEpoch());
    const long years = calendar->fieldDifference(now, UCAL_YEAR, status);
    const long months = calendar->fieldDifference(now, UCAL_MONTH, status);
    const long days = calendar->fieldDifference(now, UCAL_DATE, status);
    const long hours = calendar->fieldDifference(now, UCAL_HOUR_OF_DAY, status);
    if (U_FAILURE(status))
        return std::nullopt;

    long whole;
    double tenths;
    const char* unit;
    if (years > 0) {
        whole = years;
        tenths = months / 12.0 * 10.0;
        unit = "year";
    } else if (months > 0) {
        whole = months;
        tenths = days / 30.0 * 10.0;
        unit = "month";
    } else if (days > 0) {
        whole = days;
        tenths = hours / 24.0 * 10.0;
        unit = "day";
    } else {
        if (hours > 0)
            return QStringLiteral("Brand new");
        return std::nullopt;
    }
    // Tenths that round to ten carry into the whole part: 1 month and 29 days is "2.0 months", not
    // "1.10 months", which reads as 1.1. (Rounded as printf rounds: halves to even.)
    long roundedTenths = std::lround(std::nearbyint(tenths));
    if (roundedTenths >= 10) {
        whole += roundedTenths / 10;
        roundedTenths %= 10;
    }
    const QString number = QStringLiteral("%1.%2").arg(whole).arg(roundedTenths);
    return QStringLiteral("%1 %2s").arg(number, QLatin1String(unit));
}

// MARK: - Computed values

double QVBatteryData::chargeLevel() const
{
    // A level is a fraction of a full battery, 0 to 1, whatever the figures behind it say: the
    // charge counter drifts above the full-charge capacity after a calibration, for instance.
    if (m_batteryPercent)
        return std::clamp(static_cast<double>(*m_batteryPercent) / 100.0, 0.0, 1.0);
    if (m_currentCharge == 0 || m_maxCharge == 0)
        return 0;
    const double x = std::min(1.0, static_cast<double>(m_currentCharge) / static_cast<double>(m_maxCharge));
    if (x == 1.0)
        return m_isCharging ? static_cast<double>(0.99f) : 1.0;
    return x;
}

std::optional<qint64> QVBatteryData::chargeLimit() const
{
    if (m_chargeEndThreshold && *m_chargeEndThreshold > 0 && *m_chargeEndThreshold < 100)
        return m_chargeEndThreshold;
    return std::nullopt;
}

bool QVBatteryData::isHeldAtChargeLimit() const
{
    const auto limit = chargeLimit();
    if (!limit || !m_isConnectedToPowerSource || m_isCharging)
        return false;
    // Drivers without a start threshold charge again a few percent below the limit.
    constexpr qint64 kBandWithoutStart = 5;
    const qint64 floor = m_chargeStartThreshold && *m_chargeStartThreshold < *limit ? *m_chargeStartThreshold
                                                                                   : *limit - kBandWithoutStart;
    // One percent above the limit is still held there: drivers stop at the level they see, and
    // the shown percentage is rounded.
    const qint64 level = qRound64(chargeLevel() * 100.0);
    return level >= floor && level <= *limit + 1;
}

QString QVBatteryData::heldAtChargeLimitText() const
{
    return QStringLiteral("Held at %1% (charge limit)").arg(chargeLimit().value_or(100));
}

std::optional<QString> QVBatteryData::chargeTargetText() const
{
    if (const auto limit = chargeLimit())
        return QStringLiteral("%1%").arg(*limit);
    return std::nullopt;
}

double QVBatteryData::secondsUntilChargeTarget(double secondsUntilFull, double percent, std::optional<qint64> limit)
{
    if (!limit || percent >= 100)
        return secondsUntilFull;
    if (percent >= static_cast<double>(*limit))
        return kNoTimeTilCharged;
    // At a steady rate the time is in proportion to the charge still to go.
    return secondsUntilFull * (static_cast<double>(*limit) - percent) / (100.0 - percent);
}

double QVBatteryData::health() const
{
    if (m_maxCharge == 0 || m_maxCapacity == 0)
        return 0;
    return static_cast<double>(m_maxCharge) / static_cast<double>(m_maxCapacity);
}

double QVBatteryData::powerUsageRealtime() const
{
    const PowerSourceDescription source = describe();
    if (!source.battery || !source.battery->amperage)
        return 0;
    const qint64 a = *source.battery->amperage;
    return static_cast<double>(a <= 60000 ? a : 65535 - a);
}

// MARK: - Value rows and texts

QVariantMap QVBatteryData::valueDictWithTitle(const QString& title, const std::optional<QString>& value,
                                              const QString& key)
{
    return {{QStringLiteral("title"), title},
            {QStringLiteral("value"), value.value_or(QString())},
            {QStringLiteral("key"), key}};
}

QString QVBatteryData::timeStringWithMinutes(double minutes)
{
    if (minutes == 0)
        return QStringLiteral("0");
    const long days = static_cast<long>(minutes / 1440.0);
    const long totalHours = static_cast<long>(minutes / 60.0);
    // The whole minutes' remainder by 60, as the 32-bit truncation gives it, without overflowing it.
    const long mins = static_cast<long>(std::fmod(std::trunc(minutes), 60.0));
    if (days > 0)
        return QString::asprintf("%ldd %ldh %ldm", days, totalHours % 24, mins);
    return QString::asprintf("%ldh %ldm", totalHours, mins);
}

QString QVBatteryData::timeRemainingString() const
{
    if (m_currentCharge == 0 || m_isCharging || m_timeRemainingEstimate == -2.0)
        return QStringLiteral("---");
    if (m_timeRemainingEstimate == -1.0)
        return QStringLiteral("Calculating...");
    return timeStringWithMinutes(m_timeRemainingEstimate / 60.0);
}

QString QVBatteryData::temperatureCelsiusString() const
{
    if (!m_hasTemperature)
        return QStringLiteral("Unknown");
    return temperatureNumberString(m_temperatureCelsius) + QStringLiteral("°C");
}

QString QVBatteryData::temperatureFahrenheitString() const
{
    if (!m_hasTemperature)
        return QStringLiteral("Unknown");
    return temperatureNumberString(m_temperatureFahrenheit) + QStringLiteral("°F");
}

QList<QVariantMap> QVBatteryData::valuesArray() const
{
    const auto mah = [](quint64 v) { return QString::number(static_cast<qint64>(v)); };
    // A battery without a temperature sensor shows "Unknown" rather than a made-up 0°C.
    const QString temperature = m_hasTemperature
        ? QStringLiteral("%1 / %2").arg(temperatureCelsiusString(), temperatureFahrenheitString())
        : QStringLiteral("Unknown");
    return {
        valueDictWithTitle(QStringLiteral("Capacity"),
                           QStringLiteral("%1 / %2 mAh").arg(mah(m_currentCharge), mah(m_maxCharge)),
                           QStringLiteral("capacity")),
        valueDictWithTitle(QStringLiteral("Current Charge"), QString::asprintf("%0.0f%%", chargeLevel() * 100.0),
                           QStringLiteral("currentcharge")),
        valueDictWithTitle(QStringLiteral("Current Max"), QStringLiteral("%1 mAh").arg(mah(m_maxCharge)),
                           QStringLiteral("currentmax")),
        valueDictWithTitle(QStringLiteral("Original Max"), QStringLiteral("%1 mAh").arg(mah(m_maxCapacity)),
                           QStringLiteral("originalmax")),
        valueDictWithTitle(QStringLiteral("Health"), QString::asprintf("%0.0f%%", health() * 100.0),
                           QStringLiteral("health")),
        // A reading without a verdict says so instead of showing an empty placeholder.
        valueDictWithTitle(QStringLiteral("System Health Status"), m_osxHealth.value_or(QStringLiteral("Unknown")),
                           QStringLiteral("osxstatus")),
        valueDictWithTitle(QStringLiteral("Time Remaining"), timeRemainingString(), QStringLiteral("timeremaining")),
        valueDictWithTitle(QStringLiteral("Cycles"), mah(m_cycles), QStringLiteral("cycles")),
        valueDictWithTitle(QStringLiteral("Age"), m_ageTimeString, QStringLiteral("age")),
        valueDictWithTitle(QStringLiteral("Manufacture Date"),
                           m_manufactureDate ? mediumDateString(*m_manufactureDate) : QStringLiteral("Unknown"),
                           QStringLiteral("manufacturedate")),
        valueDictWithTitle(QStringLiteral("Temperature"), temperature, QStringLiteral("temperature")),
        valueDictWithTitle(m_isConnectedToPowerSource ? QStringLiteral("Charging With") : QStringLiteral("Power Usage"),
                           QString::asprintf("%0.1f Watts", m_powerUsageWatts), QStringLiteral("power")),
    };
}
