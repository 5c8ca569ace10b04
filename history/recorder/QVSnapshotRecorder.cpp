/*
 * Records battery readings on a timer. sharedInstance() builds the one recorder, whose constructor
 * subscribes it to sleep and wake, so sleep stops the timer and wake starts it again. start()
 * always calls stop() first, so a second start replaces the timer instead of adding one. It then
 * takes a snapshot at once. takeSnapshot() fills a new row in the store's main context from the
 * battery manager's data, then save() hands it to the writer.
 */
#include "history/recorder/QVSnapshotRecorder.h"

#include "battery/KZTimer.h"
#include "battery/QVBatteryManager.h"
#include "history/store/QVHistoryStore.h"
#include "platform/sleep/SleepWatcher.h"

#include <QDateTime>

QVSnapshotRecorder& QVSnapshotRecorder::sharedInstance()
{
    static QVSnapshotRecorder* recorder = new QVSnapshotRecorder;   // lives until the process ends
    return *recorder;
}

QVSnapshotRecorder::QVSnapshotRecorder()
{
    m_snapshotInterval = 60.0;
    addSleepWakeNotificationObservers();
}

QVHistoryStore& QVSnapshotRecorder::store() const
{
    return m_store ? *m_store : *QVHistoryStore::sharedStore();
}

void QVSnapshotRecorder::addSleepWakeNotificationObservers()
{
    connect(&SleepWatcher::shared(), &SleepWatcher::willSleep, this, &QVSnapshotRecorder::computerWillSleep);
    connect(&SleepWatcher::shared(), &SleepWatcher::didWake, this, &QVSnapshotRecorder::computerDidWake);
}

void QVSnapshotRecorder::computerWillSleep()
{
    stop();
}

void QVSnapshotRecorder::computerDidWake()
{
    start();
}

void QVSnapshotRecorder::start()
{
    // Stopping first means that a start after wake, or a repeated start, never leaves an earlier
    // timer running.
    stop();
    if (!QVBatteryManager::sharedManager().hasBatteryInstalled())
        return;
    disableAppNap();
    m_timer = KZTimer::timerWithInterval(m_snapshotInterval, true, [this](KZTimer&) { takeSnapshot(); });
    m_timer->run();
    // The first snapshot is taken now rather than one full interval later.
    takeSnapshot();
}

void QVSnapshotRecorder::stop()
{
    enableAppNap();
    if (m_timer) {
        m_timer->invalidate();
        m_timer.reset();
    }
}

void QVSnapshotRecorder::disableAppNap()
{
}

void QVSnapshotRecorder::enableAppNap()
{
}

void QVSnapshotRecorder::takeSnapshot()
{
    const std::shared_ptr<QVBatteryData> data = QVBatteryManager::sharedManager().data();
    // The battery is checked again on every tick, because it can go away while recording; with no
    // data, no row is created.
    if (!QVBatteryManager::sharedManager().hasBatteryInstalled() || !data)
        return;
    QVHistoryStore& historyStore = store();
    // The reference stays valid only until the next save(), so every field is set before the save
    // below.
    QVSnapshot& snapshot = historyStore.createSnapshot();
    snapshot.currentCharge = data->currentCharge();
    snapshot.cycles = data->cycles();
    snapshot.isCharging = data->isCharging();
    snapshot.isConnectedToPowerSource = data->isConnectedToPowerSource();
    snapshot.isFullyCharged = data->isFullyCharged();
    snapshot.maxCapacity = data->maxCapacity();
    snapshot.maxCharge = data->maxCharge();
    // A missing health text is stored as an empty string, so the row still counts as complete.
    snapshot.osxHealth = data->osxHealth().value_or(QString());
    snapshot.powerUsageWatts = data->powerUsageWatts();
    snapshot.temperature = data->temperatureCelsius();
    snapshot.timeRemainingEstimate = data->timeRemainingEstimate();
    snapshot.setDateTime(QDateTime::currentDateTimeUtc());
    // Scaled to a percentage: a reading of 0.42 is stored as 42, within the 0 to 100 bound the
    // import checks.
    snapshot.chargeLevel = data->chargeLevel() * 100.0;
    historyStore.save();
}
