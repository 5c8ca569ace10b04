/*
 * Fills an eight-row table of battery details from the shared battery data, and relabels the power
 * row on external power. When the view loads, the rows start as placeholders and update() formats
 * the current reading and reloads the table. A repeating 5-second timer calls update() again while
 * the module is not in the background, and a locale change drops the cached date formatter and
 * refreshes the rows.
 */
#include "window/modules/QVBatteryDetailsModuleViewController.h"

#include "ui_QVBatteryDetailsModuleViewController.h"

#include "battery/KZTimer.h"
#include "battery/QVBatteryData.h"
#include "battery/QVBatteryManager.h"
#include "window/gauges/QVTableView.h"

#include <QEvent>
#include <QLocale>

#include <unicode/datefmt.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <memory>

namespace {

// One medium-style date formatter for the process, made again when the locale changes.
std::unique_ptr<icu::DateFormat>& mediumDateFormatter()
{
    // This function-local static starts empty; mediumDateString creates the formatter on first
    // use.
    static std::unique_ptr<icu::DateFormat> formatter;
    return formatter;
}

} // namespace

QVBatteryDetailsModuleViewController::QVBatteryDetailsModuleViewController(QObject* parent)
    : QVTableModuleViewController(parent)
    , ui(std::make_unique<Ui::QVBatteryDetailsModuleViewController>())
{
}

QVBatteryDetailsModuleViewController::~QVBatteryDetailsModuleViewController()
{
    // The timer's callback captures this, so it is invalidated to stop it from calling update on a
    // destroyed controller.
    if (m_updateTimer)
        m_updateTimer->invalidate();
}

void QVBatteryDetailsModuleViewController::setupUi(QWidget* view)
{
    ui->setupUi(view);
    // Until setupUi has run, the header and table accessors return null.
    m_uiReady = true;
}

QWidget* QVBatteryDetailsModuleViewController::headerView() const { return m_uiReady ? ui->headerView : nullptr; }
QVTableView* QVBatteryDetailsModuleViewController::tableView() const { return m_uiReady ? ui->tableView : nullptr; }

void QVBatteryDetailsModuleViewController::kz_viewDidLoad()
{
    const QString na = QStringLiteral("---");
    // These placeholder rows stay until the first reading, because update() changes nothing when
    // there is no data.
    setValuesArray({{tr("Cycles"), na},
                    {tr("Age"), na},
                    {tr("Manufacture Date"), na},
                    {tr("Temperature"), na},
                    {tr("Power Usage"), na},
                    {tr("Amperage (mA)"), na},
                    {tr("Voltage"), na},
                    {tr("Charge Limit"), na}});
    configureTable(8, ui->helpButton,
                   tr("Cycles counts the full discharges the battery has been through. Power Usage is what the "
                      "computer draws from the battery; on external power the row shows the power that charges "
                      "it. The current is negative while the battery discharges. Charge Limit is the level where the "
                      "battery stops charging, which the General preferences set where the driver allows it."));
    update();
    view()->setFixedHeight(height());
    // Locale changes reach every widget; the view passes them on.
    view()->installEventFilter(this);
    setupTimer();
}

bool QVBatteryDetailsModuleViewController::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == view() && event->type() == QEvent::LocaleChange) {
        // With the formatter gone, the next date is formatted for the new default locale.
        mediumDateFormatter().reset();
        update();
    }
    // The event is passed on, not consumed, so the base class and the view still handle it.
    return QVTableModuleViewController::eventFilter(watched, event);
}

void QVBatteryDetailsModuleViewController::setIsBackground(bool isBackground)
{
    QVTableModuleViewController::setIsBackground(isBackground);
    // The timer is rebuilt for the new state: none in the background, a fresh one otherwise.
    setupTimer();
}

void QVBatteryDetailsModuleViewController::setupTimer()
{
    // Any old timer is discarded first, so only one timer ever runs.
    if (m_updateTimer) {
        m_updateTimer->invalidate();
        m_updateTimer.reset();
    }
    if (isBackground())
        return;
    // The timer repeats every 5 seconds.
    m_updateTimer = KZTimer::timerWithInterval(5, true, [this](KZTimer&) { update(); });
}

QString QVBatteryDetailsModuleViewController::mediumDateString(const std::optional<QDateTime>& date)
{
    if (!date || !date->isValid())
        return tr("Unknown");
    auto& formatter = mediumDateFormatter();
    if (!formatter)
        formatter.reset(icu::DateFormat::createDateInstance(icu::DateFormat::kMedium, icu::Locale::getDefault()));
    // If ICU cannot create a formatter, the date falls back to Qt's short format in local time.
    if (!formatter)
        return QLocale().toString(date->toLocalTime().date(), QLocale::ShortFormat);
    icu::UnicodeString text;
    // ICU's UDate is milliseconds since the epoch, so the millisecond count passes straight
    // through.
    formatter->format(static_cast<UDate>(date->toMSecsSinceEpoch()), text);
    // UnicodeString holds UTF-16, as QChar does, so the buffer is copied as it is with its length.
    return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

QString QVBatteryDetailsModuleViewController::temperatureNumberString(double value)
{
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    // The value is rounded to one decimal with no group separator, then a zero fraction is
    // dropped: 25.0 becomes "25", while 25.3 stays "25.3".
    QString text = locale.toString(value, 'f', 1);
    const QString zeroFraction = QString(locale.decimalPoint()) + locale.zeroDigit();
    if (text.endsWith(zeroFraction))
        text.chop(zeroFraction.size());
    return text;
}

QString QVBatteryDetailsModuleViewController::chargeLimitText(const QVBatteryData& data)
{
    if (const auto target = data.chargeTargetText())
        return *target;
    // A driver with a limit at 100% charges to full; without one there is nothing to set.
    return data.chargeEndThreshold() ? tr("Off") : tr("Not available");
}

void QVBatteryDetailsModuleViewController::update()
{
    const auto data = QVBatteryManager::sharedManager().data();
    // With no reading, the rows keep their previous values.
    if (!data)
        return;
    const bool external = data->isConnectedToPowerSource();
    QString power = QString::asprintf("%0.1f Watts", data->powerUsageWatts());
    // On external power with a full battery, the wattage is replaced by "Fully Charged".
    if (external && data->isFullyCharged())
        power = tr("Fully Charged");
    QString amperage = QStringLiteral("---");
    // Amperage is shown only on battery; on external power it stays "---".
    if (!external) {
        double current = data->powerUsageRealtime();
        // A positive current while not charging is negated, so 1200 shows as "-1200 mA".
        if (current > 0 && !data->isCharging())
            current = -current;
        amperage = QString::asprintf("%0.0f mA", current);
    }
    // The voltage arrives in millivolts and is divided by 1000, so 12345 shows as "12.35 V".
    setValuesArray({
        {tr("Cycles"), QString::asprintf("%lld", qlonglong(data->cycles()))},
        {tr("Age"), data->ageTimeString().value_or(tr("Unknown"))},
        {tr("Manufacture Date"), mediumDateString(data->manufactureDate())},
        // A battery without a thermometer reads 0 degrees: that is no temperature, not a cold battery.
        {tr("Temperature"), !data->hasTemperature()
                                ? tr("Unknown")
                                : QStringLiteral("%1°C / %2°F")
                                      .arg(temperatureNumberString(data->temperatureCelsius()),
                                           temperatureNumberString(data->temperatureFahrenheit()))},
        {external ? tr("Charging With") : tr("Power Usage"), power},
        {tr("Amperage (mA)"), amperage},
        {tr("Voltage"), QString::asprintf("%0.2f V", double(data->voltage()) / 1000.0)},
        {tr("Charge Limit"), chargeLimitText(*data)},
    });
    // Pushes the new values into the table.
    reloadData();
}
