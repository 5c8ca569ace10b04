// Who keeps the store alive: a calculation in flight reads a store that nobody else holds any more.
// Run under AddressSanitizer, a store freed while a reader is out shows as a use after free.
#include "history/calendar/QVDateRange.h"
#include "history/calculators/QVChargeDataCalculator.h"
#include "history/calculators/QVSnapshotCalculator.h"
#include "history/store/QVHistoryStore.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

bool waitUntil(const std::function<bool()>& condition, int ms = 20000)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition() && timer.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);   // finished workers go
    }
    return condition();
}

class HistoryStoreLifetime : public ::testing::Test {
protected:
    void SetUp() override
    {
        store = std::make_shared<QVHistoryStore>();
        ASSERT_TRUE(store->openAtPath(dir.filePath("Voltara.sqlite")));
        // A day and a half of minutes on battery.
        for (int i = 0; i < 2200; ++i) {
            QVSnapshot s;
            s.setDateTime(start.addSecs(60 * i));
            s.isConnectedToPowerSource = false;
            s.isCharging = false;
            s.isFullyCharged = false;
            s.chargeLevel = 90 - i / 50.0;
            store->saveSnapshot(s);
        }
        range = QVDateRange::dateRangeForDayWithOffset(0, start.addSecs(12 * 3600));
    }

    QTemporaryDir dir;
    const QDateTime start = QDateTime(QDate(2025, 3, 3), QTime(0, 0), Qt::UTC);
    std::shared_ptr<QVHistoryStore> store;
    QVDateRange range;
};

} // namespace

TEST_F(HistoryStoreLifetime, ARequestInFlightKeepsTheStoreItReads)
{
    QVSnapshotCalculator power(store);
    QVChargeDataCalculator charge(store);
    QList<QVChartItem> powerItems, chargeItems;
    int completions = 0;
    power.calculateWithDateRange(range, QVSnapshotCalculator::Hour, [&](const QList<QVChartItem>& items) {
        powerItems = items;
        ++completions;
    });
    charge.calculateWithDateRange(range, QVSnapshotCalculator::Minute, [&](const QList<QVChartItem>& items) {
        chargeItems = items;
        ++completions;
    });
    const std::weak_ptr<QVHistoryStore> watch = store;
    store.reset();   // the calculators and their requests are the only owners now
    ASSERT_TRUE(waitUntil([&] { return completions == 2; }));
    EXPECT_FALSE(powerItems.isEmpty());
    EXPECT_FALSE(chargeItems.isEmpty());
    EXPECT_FALSE(watch.expired()) << "the calculators still hold it";
}

TEST_F(HistoryStoreLifetime, TheLastRequestToFinishDestroysTheStore)
{
    const std::weak_ptr<QVHistoryStore> watch = store;
    {
        // The requesters go at once; their requests read on.
        QVSnapshotCalculator power(store);
        QVChargeDataCalculator charge(store);
        for (int i = 0; i < 3; ++i) {
            power.calculateWithDateRange(range, QVSnapshotCalculator::Hour, nullptr);
            charge.calculateWithDateRange(range, QVSnapshotCalculator::Minute, nullptr);
        }
    }
    store.reset();
    EXPECT_TRUE(waitUntil([&] {
        return watch.expired() && QVSnapshotCalculator::requestsInFlight() == 0
            && QVChargeDataCalculator::requestsInFlight() == 0;
    }));
}
