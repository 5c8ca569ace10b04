/*
 * Runs the battery alert engine: a repeating timer calls check(), which takes a reading from the
 * injected source or the battery manager, stores it, and follows either the charging path or the
 * on-battery path. Every alert passes through checkNotificationNeededForNotification, which
 * remembers the last alert kind so that kind is not shown again on the checks that follow. The
 * on-battery path keeps the lowest told level and the next reminder level. Power, the first
 * reading after a gap, or a settings change clears them. Sleep cancels the timer, and wake starts
 * it again.
 */
#include "alerts/QVBatteryNotifications.h"

#include "alerts/KZUserNotification.h"
#include "alerts/KZUserNotificationCenter.h"
#include "settings/QVUserDefaults.h"
#include "battery/BatteryRounding.h"
#include "battery/KZTimer.h"
#include "battery/QVBatteryData.h"
#include "battery/QVBatteryManager.h"
#include "platform/log/Log.h"
#include "platform/notify/SystemSound.h"
#include "platform/sleep/SleepWatcher.h"


#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {
// Keys of the two preference maps inside the "notifications" setting.
const QString kBattery = QStringLiteral("Battery");
const QString kCharging = QStringLiteral("Charging");
} // namespace

QVBatteryNotifications& QVBatteryNotifications::sharedNotificationCenter()
{
    // A function-local static is created once, also under concurrent first use.
    static QVBatteryNotifications* shared = new QVBatteryNotifications;
    return *shared;
}

QVBatteryNotifications::QVBatteryNotifications(KZUserNotificationCenter* center, QVUserDefaults* settings,
                                               QObject* parent)
    : QObject(parent), m_center(center), m_settings(settings)
{
    // The observation ends with this object.
    m_settingsObservation = this->settings().addObserver(
        QString::fromLatin1(QVUserDefaults::kNotifications), [this](const QVariant&) { notificationsDidChange(); }, this);
    // Sleep drops the timer; wake builds a new one with m_afterGap set, so the first reading after
    // wake may rearm the level alert even on battery.
    connect(&SleepWatcher::shared(), &SleepWatcher::willSleep, this, &QVBatteryNotifications::computerWillSleep);
    connect(&SleepWatcher::shared(), &SleepWatcher::didWake, this, &QVBatteryNotifications::computerDidWake);
}

QVBatteryNotifications::~QVBatteryNotifications()
{
    // The timer's callback captures this, so the timer is invalidated before the object goes.
    if (m_updateTimer)
        m_updateTimer->invalidate();
}

KZUserNotificationCenter& QVBatteryNotifications::center() const
{
    // A null pointer given at construction falls back to the process-wide center.
    return m_center ? *m_center : KZUserNotificationCenter::defaultNotificationCenter();
}

QVUserDefaults& QVBatteryNotifications::settings() const
{
    return m_settings ? *m_settings : QVUserDefaults::standardUserDefaults();
}

std::optional<QVBatteryNotifications::Reading> QVBatteryNotifications::currentReading()
{
    QVBatteryManager& manager = QVBatteryManager::sharedManager();
    // Without a battery or its data there is no reading, and check() then returns without touching
    // any state.
    if (!manager.hasBatteryInstalled())
        return std::nullopt;
    const std::shared_ptr<QVBatteryData> data = manager.data();
    if (!data)
        return std::nullopt;
    Reading reading;
    reading.isCharging = data->isCharging();
    reading.isConnectedToPowerSource = data->isConnectedToPowerSource();
    reading.isFullyCharged = data->isFullyCharged();
    reading.chargeLevel = data->chargeLevel();
    return reading;
}

void QVBatteryNotifications::start()
{
    SystemSound::loadLibraryInBackground();   // the sound list for the preferences, walked once
    // Cancelling first keeps a second start from leaving an older timer running, and it clears the
    // last alert kind so a condition that still holds is told again.
    cancel();
    m_afterGap = true;
    m_updateTimer = KZTimer::timerWithInterval(kCheckInterval, true, [this](KZTimer&) { check(); });
    m_updateTimer->run();
    // The immediate check gives a reading at once instead of one interval later.
    check();
}

void QVBatteryNotifications::cancel()
{
    // What the level alert told of in this discharge is kept: the battery may be below the set
    // level when watching resumes, and the user has been told. The next start looks again.
    m_lastNotification = -1;
    if (m_updateTimer) {
        m_updateTimer->invalidate();
        m_updateTimer.reset();
    }
}

void QVBatteryNotifications::check()
{
    check(m_readingSource ? m_readingSource() : currentReading());
}

void QVBatteryNotifications::check(const std::optional<Reading>& reading)
{
    if (!reading)
        return;
    m_reading = *reading;
    const bool charging = m_reading.isCharging;
    const bool connected = m_reading.isConnectedToPowerSource;
    // Rearming runs before m_afterGap is cleared, so on battery only the first reading after start
    // can rearm. On a power source while not charging, neither path below runs.
    rearmIfAboveAlertLevel(charging || connected);
    m_afterGap = false;
    if (charging) {
        // Battery alerts may come again after this charge.
        if (m_lastNotification == kOnBatteryLevel || m_lastNotification == kLowBattery)
            m_lastNotification = -1;
        checkChargingNotifications();
    } else if (!connected) {
        checkOnBatteryNotifications();
    }
}

QVariantMap QVBatteryNotifications::notificationPreferencesForType(const QString& type) const
{
    return settings().notifications().value(type).toMap();
}

void QVBatteryNotifications::checkChargingNotifications()
{
    const QVariantMap preferences = notificationPreferencesForType(kCharging);
    const double l = level();
    // Fully charged takes precedence and returns, so the charge-level alert cannot replace it in
    // the same check.
    if (preferences.value(QStringLiteral("fully-charged-enabled")).toBool() && (l >= 100 || m_reading.isFullyCharged)) {
        showFullyChargedNotificationIfNeeded();
        return;
    }
    // Example: level-amount 80 and L 80.4 give "Your battery has reached 80%"; the level is
    // truncated, not rounded.
    if (preferences.value(QStringLiteral("level-enabled")).toBool()
        && l >= preferences.value(QStringLiteral("level-amount")).toDouble())
        showChargingLevelNotificationWithLevelIfNeeded(l);
}

void QVBatteryNotifications::checkOnBatteryNotifications()
{
    if (checkLowBattery())
        return;
    checkBatteryLevel();
}

bool QVBatteryNotifications::checkLowBattery()
{
    const QVariantMap preferences = notificationPreferencesForType(kBattery);
    // Triggers on the raw percent, before any rounding: L 5.4 does not qualify, L 5.0 does.
    if (!preferences.value(QStringLiteral("low-battery-enabled")).toBool() || !(level() <= 5))
        return false;
    // The low-battery alert says more than a level alert would; none comes after it in this discharge.
    rememberToldLevel(std::min(m_toldLevel, roundedLevel(level())), preferences);
    // m_toldLevel starts at kNone, the largest value, so min takes the rounded level on the first
    // time. Example: L 4.6 tells 5, and with reminders on the next reminder is 1. Returning true
    // skips checkBatteryLevel for this check.
    checkNotificationNeededForNotification(kLowBattery, [this] {
        QVLog(QStringLiteral("Showing low battery notification"));
        showNotificationWithTitle(QString(""),
                                  QStringLiteral("Your computer will sleep soon unless plugged into a power outlet."),
                                  DesktopNotification::Urgency::Critical);
    });
    return true;
}

qint64 QVBatteryNotifications::roundedLevel(double percent)
{
    char text[512];
    // Negative levels are clamped to 0 first. With halves to even, 50.5 prints "50" and 51.5
    // prints "52". The buffer holds any double printed this way.
    std::snprintf(text, sizeof text, "%0.0f", std::max(0.0, percent));
    return std::strtoll(text, nullptr, 10);
}

qint64 QVBatteryNotifications::reminderLevelBelow(qint64 percent)
{
    // lower_bound finds the first level at or above percent, and the one before it is strictly
    // below. Example: 20 gives 10, 25 gives 20, and 1 or less gives kNone.
    const auto above = std::lower_bound(kReminderLevels.begin(), kReminderLevels.end(), percent);
    return above == kReminderLevels.begin() ? kNone : *(above - 1);
}

qint64 QVBatteryNotifications::batteryAlertLevel(const QVariantMap& preferences)
{
    return qint64(kz_nearestBatteryValue(preferences.value(QStringLiteral("level-amount")).toDouble()));
}

void QVBatteryNotifications::rearmIfAboveAlertLevel(bool connected)
{
    // Nothing needs rearming while no level was told. On battery only the first reading after a
    // gap may rearm.
    if (m_toldLevel == kNone || !(connected || m_afterGap))
        return;
    // Only a level strictly above the set level rearms. With the set level at 20, a rounded 20
    // stays told and 21 rearms.
    if (roundedLevel(level()) <= batteryAlertLevel(notificationPreferencesForType(kBattery)))
        return;
    m_toldLevel = kNone;
    m_nextAlert = kNone;
    // The guard must not take the next discharge's first alert for a repeat.
    if (m_lastNotification == kOnBatteryLevel)
        m_lastNotification = -1;
}

void QVBatteryNotifications::rememberToldLevel(qint64 percent, const QVariantMap& preferences)
{
    m_toldLevel = percent;
    // Example: told 18 with reminders on gives the next alert at 10; with reminders off, no
    // reminder is due.
    m_nextAlert = preferences.value(QStringLiteral("reminder-enabled")).toBool() ? reminderLevelBelow(percent) : kNone;
}

void QVBatteryNotifications::checkBatteryLevel()
{
    const QVariantMap preferences = notificationPreferencesForType(kBattery);
    if (!preferences.value(QStringLiteral("level-enabled")).toBool())
        return;
    // The level alert comes when the level first is at or below the set level, however far it fell
    // since the last check; after it, each reminder when the level first is at or below the
    // reminder level. Either tells the level it found, and one alert covers every level passed.
    const qint64 p = roundedLevel(level());
    // Before the first alert the set level is due, afterwards the next reminder. Example: set 20,
    // readings 22, 17, 12, 9 give nothing, "17%" (next 10), nothing, then "9%" (next 5).
    const qint64 due = m_toldLevel == kNone ? batteryAlertLevel(preferences) : m_nextAlert;
    if (due == kNone || p > due)
        return;
    rememberToldLevel(p, preferences);
    const qint64 next = m_nextAlert;
    checkNotificationNeededForNotification(kOnBatteryLevel, [this, p, next] {
        QVLog(QStringLiteral("[DEBUG] Showing on battery notification current: %1, next: %2").arg(p).arg(next));
        const QString title = QStringLiteral("Your battery has reached %1%").arg(p);
        std::optional<QString> subtitle;
        if (next != kNone) {
            subtitle = QStringLiteral("Next reminder at %1%").arg(next);
            // The reminder at the next level must not be taken for a repeat.
            m_lastNotification = -1;
        }
        showNotificationWithTitle(title, subtitle);
    });
}

void QVBatteryNotifications::showFullyChargedNotificationIfNeeded()
{
    checkNotificationNeededForNotification(kFullyCharged, [this] {
        QVLog(QStringLiteral("[DEBUG] Showing fully charged notification"));
        showNotificationWithTitle(QStringLiteral("Your battery is now fully charged."), std::nullopt);
    });
}

void QVBatteryNotifications::showChargingLevelNotificationWithLevelIfNeeded(double level)
{
    checkNotificationNeededForNotification(kChargeLevel, [this, level] {
        QVLog(QStringLiteral("[DEBUG] Showing charging notification"));
        showNotificationWithTitle(QStringLiteral("Your battery has reached %1%").arg(qint64(level)), std::nullopt);
    });
}

void QVBatteryNotifications::checkNotificationNeededForNotification(qint64 notification,
                                                                    const std::function<void()>& neededBlock)
{
    // The new kind is stored even when the block does not run, so the same kind stays silent until
    // another kind comes or the kind is reset to -1. Example: fully charged on three checks in a
    // row shows once.
    const qint64 previous = m_lastNotification;
    m_lastNotification = notification;
    if (notification != previous && neededBlock)
        neededBlock();
}

void QVBatteryNotifications::showNotificationWithTitle(const QString& title, const std::optional<QString>& subtitle,
                                                       DesktopNotification::Urgency urgency)
{
    auto notification = std::make_shared<KZUserNotification>();
    // The app name is the title; the given title becomes the subtitle and the second text the
    // informative text.
    notification->setTitle(QStringLiteral("Voltara"));
    notification->setSubtitle(title);
    notification->setHasActionButton(false);
    notification->setUrgency(urgency);
    if (subtitle && !subtitle->isEmpty())
        notification->setInformativeText(*subtitle);

    const QString soundName = settings().soundName();
    // A null sound name plays no sound; the notification is delivered either way.
    if (!soundName.isNull())
        SystemSound::playSoundNamed(soundName);

    center().deliverNotification(notification);
}

void QVBatteryNotifications::notificationsDidChange()
{
    // Changed settings take effect at the next check, the level alert afresh.
    m_lastNotification = -1;
    // With no told level, the set level is due again, so a level already below it alerts at the
    // next check.
    m_nextAlert = kNone;
    m_toldLevel = kNone;
}

void QVBatteryNotifications::computerWillSleep()
{
    // cancel keeps the told level, so a discharge that goes on after wake does not repeat the
    // level alert.
    cancel();
}

void QVBatteryNotifications::computerDidWake()
{
    // start sets m_afterGap, so waking above the set level rearms even on battery.
    start();
}
