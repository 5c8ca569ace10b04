/*
 * Drives the process-wide snapshot recorder against a fresh store in a temporary folder, with the
 * battery reading chosen by pointing an environment variable at a fixture folder. Each test's
 * SetUp attaches the store and sets a 60-second interval. TearDown stops the recorder and detaches
 * the store, because the shared recorder outlives each test while the store does not. The tests
 * cover four behaviours: start writes one row at once and schedules a repeating timer, a second
 * start leaves a single timer, no battery gives no rows and no timer, and the sleep and wake
 * signals stop and restart recording.
 */
#include "history/recorder/QVSnapshotRecorder.h"

#include "battery/KZTimer.h"
#include "battery/QVBatteryManager.h"
#include "history/store/QVHistoryStore.h"
#include "platform/sleep/SleepWatcher.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

void useFixture(const char* name)
{
    // The variable is read by the shared battery manager, and update() is called right away so
    // that data() already reflects the chosen fixture when the test goes on.
    qputenv("VOLTARA_POWER_SUPPLY_ROOT", QByteArray(VOLTARA_FIXTURES "/power_supply/") + name);
    QVBatteryManager::sharedManager().update();
}

void spinEvents(int ms)
{
    QElapsedTimer timer;
    timer.start();
    // The event loop has to keep running for the recorder's timer ticks to be delivered. The 5 ms
    // cap keeps each pass short, so the loop ends close to `ms`.
    while (timer.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

class SnapshotRecorderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        store = std::make_unique<QVHistoryStore>();
        ASSERT_TRUE(store->openAtPath(dir.filePath("Voltara.sqlite")));
        recorder().setStore(store.get());
        recorder().setSnapshotInterval(60.0);
    }
    void TearDown() override
    {
        // The recorder would otherwise keep its timer and a pointer to a store that is destroyed
        // with this fixture, and the next test would inherit both.
        recorder().stop();
        recorder().setStore(nullptr);
    }
    static QVSnapshotRecorder& recorder() { return QVSnapshotRecorder::sharedInstance(); }
    std::int64_t rows() const { return store->count(); }

    // `dir` is declared before `store`, so the store is destroyed before its folder is removed.
    QTemporaryDir dir;
    std::unique_ptr<QVHistoryStore> store;
};

} // namespace

TEST_F(SnapshotRecorderTest, StartRecordsTheCurrentReadingAtOnce)
{
    struct Case {
        const char* fixture;
        bool hasHealth;
    };
    // One fixture reports an OS health string and the other does not; this covers both ways the
    // health column is filled.
    for (const Case c : {Case{"charge_discharging", true}, Case{"energy_charging", false}}) {
        useFixture(c.fixture);
        const auto data = QVBatteryManager::sharedManager().data();
        ASSERT_TRUE(data) << c.fixture;
        // Taken in seconds with millisecond precision; the 0.001 slack below absorbs the rounding
        // of both ends.
        const double before = QDateTime::currentMSecsSinceEpoch() / 1000.0;
        const std::int64_t count = rows();
        recorder().start();
        ASSERT_TRUE(recorder().isRecording());
        EXPECT_DOUBLE_EQ(recorder().timer()->interval(), 60.0);
        EXPECT_TRUE(recorder().timer()->repeats());

        ASSERT_EQ(rows(), count + 1) << c.fixture;
        const QVSnapshot s = store->fetchSnapshots({}).back();
        EXPECT_TRUE(s.isComplete());
        EXPECT_GE(*s.date, before - 0.001);
        EXPECT_LE(*s.date, QDateTime::currentMSecsSinceEpoch() / 1000.0 + 0.001);
        EXPECT_DOUBLE_EQ(*s.chargeLevel, data->chargeLevel() * 100.0);
        EXPECT_EQ(*s.currentCharge, data->currentCharge());
        EXPECT_EQ(*s.maxCharge, data->maxCharge());
        EXPECT_EQ(*s.maxCapacity, data->maxCapacity());
        EXPECT_EQ(*s.cycles, data->cycles());
        EXPECT_EQ(*s.isCharging, data->isCharging());
        EXPECT_EQ(*s.isConnectedToPowerSource, data->isConnectedToPowerSource());
        EXPECT_EQ(*s.isFullyCharged, data->isFullyCharged());
        EXPECT_EQ(*s.osxHealth, data->osxHealth().value_or(QString()));
        // A missing health value is stored as an empty string, so the row still counts as
        // complete.
        EXPECT_EQ(s.osxHealth->isEmpty(), !c.hasHealth) << c.fixture;
        EXPECT_DOUBLE_EQ(*s.powerUsageWatts, data->powerUsageWatts());
        EXPECT_DOUBLE_EQ(*s.temperature, data->temperatureCelsius());
        EXPECT_DOUBLE_EQ(*s.timeRemainingEstimate, data->timeRemainingEstimate());
        recorder().stop();
        EXPECT_FALSE(recorder().isRecording());
    }
}

TEST_F(SnapshotRecorderTest, TimerRecordsEveryIntervalAndASecondStartLeavesOneTimer)
{
    useFixture("charge_discharging");
    recorder().setSnapshotInterval(0.2);
    recorder().start();
    const std::shared_ptr<KZTimer> first = recorder().timer();
    recorder().start();
    EXPECT_FALSE(first->isScheduled());
    EXPECT_TRUE(recorder().timer()->isScheduled());
    // start records at once each time it is called, so the two calls leave exactly two rows.
    EXPECT_EQ(rows(), 2);   // one row for each start

    // With a 0.2 s interval over 1.1 s, one timer gives about five ticks. The bounds 2 to 6 allow
    // for scheduling delay but would catch the ten ticks of two timers.
    spinEvents(1100);   // about five ticks of the one remaining timer (two timers would give ten)
    const std::int64_t ticked = rows() - 2;
    EXPECT_GE(ticked, 2);
    EXPECT_LE(ticked, 6);

    // The battery goes away while recording: ticks record nothing, the timer keeps running.
    useFixture("desktop_mains");
    const std::int64_t count = rows();
    spinEvents(500);
    // The row count stays fixed even though the timer is still scheduled, so the ticks skip a
    // reading that has no battery.
    EXPECT_EQ(rows(), count);
    EXPECT_TRUE(recorder().timer()->isScheduled());
}

TEST_F(SnapshotRecorderTest, NoBatteryMeansNoRowsAndNoTimer)
{
    useFixture("desktop_mains");
    recorder().start();
    EXPECT_FALSE(recorder().isRecording());
    recorder().takeSnapshot();
    EXPECT_EQ(rows(), 0);
}

TEST_F(SnapshotRecorderTest, SleepStopsRecordingAndWakeRecordsAtOnce)
{
    useFixture("charge_discharging");
    recorder().setSnapshotInterval(0.1);
    recorder().start();
    ASSERT_EQ(rows(), 1);

    // Emitting the watcher's signals directly imitates a sleep and a wake without the operating
    // system.
    Q_EMIT SleepWatcher::shared().willSleep();
    EXPECT_FALSE(recorder().isRecording());
    spinEvents(400);
    EXPECT_EQ(rows(), 1);

    Q_EMIT SleepWatcher::shared().didWake();
    EXPECT_TRUE(recorder().isRecording());
    EXPECT_EQ(rows(), 2);
    spinEvents(350);
    // One row before sleep plus one at wake makes two. At 0.1 s over 350 ms, reaching four needs
    // at least two timer ticks after wake.
    EXPECT_GE(rows(), 4);
}
