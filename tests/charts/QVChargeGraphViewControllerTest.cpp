#include "charts/KZPopover.h"
#include "charts/KZStackedBar.h"
#include "charts/QVChargeGraphViewController.h"
#include "history/calculators/QVChargeDataCalculator.h"
#include "history/calendar/KZDateUtilities.h"
#include "history/store/QVHistoryStore.h"
#include "menubar/ThemeColors.h"

#include <QElapsedTimer>
#include <QImage>
#include <QLabel>
#include <QProgressBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// Equal in 8-bit channels, give or take one step of rounding.
bool sameColor(const QColor& a, const QColor& b)
{
    return qAbs(a.red() - b.red()) <= 1 && qAbs(a.green() - b.green()) <= 1 && qAbs(a.blue() - b.blue()) <= 1;
}

class ChargeViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(store.openAtPath(dir.filePath("history.sqlite")));
        // Today: no data at midnight, then one snapshot in each of the next four hours.
        const QDateTime midnight = kz_normalizedToMidnight(QDateTime::currentDateTimeUtc());
        const double levels[] = {75, 74, 11, 10};
        for (int h = 1; h <= 4; ++h) {
            QVSnapshot row;
            row.setDateTime(midnight.addSecs(h * 3600 + 600));
            row.chargeLevel = levels[h - 1];
            row.isConnectedToPowerSource = false;
            store.saveSnapshot(row);
        }
    }
    void TearDown() override
    {
        view.reset();
        QTRY_COMPARE_WITH_TIMEOUT(QVChargeDataCalculator::requestsInFlight(), 0, 10000);
    }
    void load()
    {
        view = KZViewController::controller<QVChargeGraphViewController>(&store);
        view->setAnimationsEnabled(false);
        view->view()->resize(600, 300);
        view->view()->show();
        QTRY_VERIFY_WITH_TIMEOUT(view->hasResults(), 10000);
    }

    QTemporaryDir dir;
    QVHistoryStore store;
    std::shared_ptr<QVChargeGraphViewController> view;
};

} // namespace

TEST_F(ChargeViewTest, BarsAreGreenOrangeOrRedByLevelAndGreyWithoutData)
{
    load();
    ASSERT_EQ(view->results().size(), 24);
    view->refresh();   // drawn again without the sweep
    QTRY_VERIFY_WITH_TIMEOUT(view->hasResults(), 10000);
    KZStackedBarGraph* graph = view->graphView();
    const QImage image = graph->grab().toImage();
    const QColor expected[] = {QColor(235, 234, 232), rw_greenColor(), rw_orangeColor(), rw_orangeColor(),
                               rw_redColor()};
    for (int i = 0; i < 5; ++i) {
        const QRect bar = graph->rectForBarAtIndex(i);
        // The foot of the bar, just above the labels.
        EXPECT_TRUE(sameColor(image.pixelColor(bar.center().x(), bar.bottom()), expected[i])) << "hour " << i;
    }
    // Hour 0 has no data: only the background, up to the top.
    const QRect empty = graph->rectForBarAtIndex(0);
    EXPECT_TRUE(sameColor(image.pixelColor(empty.center().x(), empty.top() + 1), expected[0]));
    EXPECT_EQ(graph->labels().at(6)->text(), "6AM");
    EXPECT_EQ(view->dateRangeLabel()->text(), QVDateRange::dateRangeForDayWithOffset(0).startDateStringWithFormat("EEE, MMM d, ''yy"));
}

TEST_F(ChargeViewTest, PopoverNamesTheHourAndItsLevel)
{
    load();
    KZStackedBarGraph* graph = view->graphView();
    struct Case {
        int bar;
        const char* text;
    } cases[] = {{0, "12AM - No Data"}, {1, "1AM - 75%"}, {4, "4AM - 10%"}};
    for (const Case& c : cases) {
        view->didHoverOverBarAtIndex(graph, c.bar, 0);
        QTRY_COMPARE_WITH_TIMEOUT(view->popoverTitleLabel()->text(), QString(c.text), 2000);
        EXPECT_TRUE(view->chartPopover()->isShown());
        EXPECT_EQ(graph->barViews().at(c.bar)->accessibleDescription(), c.text);
    }
    view->didHoverOverBarAtIndex(graph, KZNotFound, KZNotFound);
    QTRY_VERIFY_WITH_TIMEOUT(!view->chartPopover()->isShown(), 2000);
}

TEST_F(ChargeViewTest, PagingAndTheLoadingIndicator)
{
    load();
    QSignalSpy loads(view.get(), &QVGraphViewController::resultsDidLoad);
    view->goNext();   // today: nothing to do
    EXPECT_EQ(view->page(), 0);
    EXPECT_EQ(QVChargeDataCalculator::requestsInFlight(), 0);

    // The indicator shows only for results that take longer than 0.2 s.
    bool indicatorShown = false;
    QElapsedTimer clock;
    clock.start();
    view->goBack();
    EXPECT_EQ(view->page(), 1);
    qint64 arrivedAfter = -1;
    while (clock.elapsed() < 10000) {
        indicatorShown = indicatorShown || view->loadingIndicator()->isVisible();
        if (arrivedAfter < 0 && view->hasResults())
            arrivedAfter = clock.elapsed();
        if (arrivedAfter >= 0 && clock.elapsed() > 400)
            break;
        QTest::qWait(5);
    }
    ASSERT_GE(arrivedAfter, 0);
    if (arrivedAfter < 190)
        EXPECT_FALSE(indicatorShown) << "results within 0.2 s never show it";
    EXPECT_FALSE(view->loadingIndicator()->isVisible());
    EXPECT_TRUE(view->graphView()->isVisible());
    EXPECT_EQ(loads.count(), 1);
}
