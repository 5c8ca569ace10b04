#include "charts/QVCycleGraphViewController.h"

#include "history/calendar/KZDateFormatter.h"
#include "history/store/QVHistoryStore.h"

#include <QLabel>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

// A battery that loses 0.08 points of health a day (96 % on day 0) and gains one cycle a day; every
// day also has a row without a design capacity, which has no health.
void addDays(QVHistoryStore& store, int from, int to)
{
    const QDateTime start(QDate(2025, 3, 1), QTime(9, 0), Qt::UTC);
    for (int d = from; d < to; ++d) {
        for (int i = 0; i < 2; ++i) {
            QVSnapshot s;
            s.setDateTime(start.addDays(d).addSecs(i * 60));
            s.chargeLevel = 60;
            s.maxCharge = 4800 - 4 * d;
            s.maxCapacity = i == 1 ? 0 : 5000;
            s.cycles = 200 + d;
            s.isCharging = s.isConnectedToPowerSource = s.isFullyCharged = false;
            store.saveSnapshot(s);
        }
    }
}

TEST(QVCycleGraphViewController, ForecastLineFollowsTheHistory)
{
    QTemporaryDir dir;
    auto store = std::make_shared<QVHistoryStore>();
    ASSERT_TRUE(store->openAtPath(dir.filePath("Voltara.sqlite")));
    addDays(*store, 0, 3);
    auto view = KZViewController::controller<QVCycleGraphViewController>(store);
    view->view()->resize(560, 340);

    // The rows without a design capacity are no points of the graph (they would lie at infinity).
    ASSERT_EQ(view->results().size(), 3u);
    for (qint64 i = 0; i < 3; ++i)
        EXPECT_EQ(view->valueForPointAtIndex(view->graph(), i), std::ceil((4800 - 4 * i) / 50.0));

    // Three days draw the graph but say nothing of the wear yet; the line shows all the same.
    EXPECT_FALSE(view->graph()->isHidden());
    EXPECT_FALSE(view->forecastLabel()->isHidden());
    EXPECT_EQ(view->forecastLabel()->text(),
              "Not enough history yet for a wear forecast: it needs readings on at least 7 days (so far 3).");

    addDays(*store, 3, 60);
    view->refresh();
    ASSERT_EQ(view->forecast().status(), QVWearForecast::Status::Expected);
    // 96 % falling 0.08 points a day reaches 80 % on day 200, at 400 cycles.
    const QString expected = KZDateFormatter::mediumDateFormatter().stringFromDate(*view->forecast().expectedDate());
    EXPECT_EQ(view->forecast().expectedDate()->date(), QDate(2025, 3, 1).addDays(200));
    EXPECT_EQ(view->forecastLabel()->text(), view->forecast().text(KZDateFormatter::mediumDateFormatter()));
    EXPECT_TRUE(view->forecastLabel()->text().endsWith(" around " + expected + ", at about 400 cycles."))
        << view->forecastLabel()->text().toStdString();

    // A store that can no longer be read says so instead of "not enough history".
    store->close();
    view->refresh();
    EXPECT_EQ(view->forecastLabel()->text(), "No wear forecast: the history could not be read.");
}

} // namespace
