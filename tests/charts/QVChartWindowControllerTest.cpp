/*
 * Tests how the chart window switches between its power, charge and health graph views, driven
 * through the segmented control and a navigation controller. Each test gets a shown window over a
 * fresh history store in a temporary folder. select clicks a segment and waits out the transition,
 * and the size of the navigation stack shows whether a view was pushed, appended or returned to.
 * Tear-down releases the window, then waits for both calculators' requests to drain before the
 * store and the folder are destroyed.
 */
#include "charts/KZSegmentedControl.h"
#include "charts/QVChargeGraphViewController.h"
#include "charts/QVChartWindowController.h"
#include "charts/QVCycleGraphViewController.h"
#include "charts/QVPowerHistoryGraphViewController.h"
#include "history/store/QVHistoryStore.h"
#include "toolkit/KZNavigationController.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

class ChartWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(store.openAtPath(dir.filePath("history.sqlite")));
        charts = KZWindowController::controller<QVChartWindowController>(&store);
        charts->showWindow();
    }
    void TearDown() override
    {
        charts.reset();
        // charts is released first, so the wait also covers requests that any of its views had
        // started.
        QTRY_COMPARE_WITH_TIMEOUT(QVSnapshotRequestsInFlight(), 0, 10000);
    }
    // Sum of in-flight requests of the snapshot and charge calculators; it is defined below, after
    // their headers are included.
    static int QVSnapshotRequestsInFlight();

    // Clicks segment s and waits until the transitions have finished.
    void select(int s)
    {
        charts->graphControl()->segmentButton(s)->click();
        // A short pause comes before the poll; the poll passes once the navigation controller
        // reports no animation and fails after 3 seconds.
        QTest::qWait(30);
        QTRY_VERIFY_WITH_TIMEOUT(!charts->navigationController()->isAnimating(), 3000);
    }
    KZNavigationController::Pane current() const { return charts->navigationController()->currentViewController(); }

    QTemporaryDir dir;
    QVHistoryStore store;
    std::shared_ptr<QVChartWindowController> charts;
};

} // namespace

#include "history/calculators/QVChargeDataCalculator.h"
#include "history/calculators/QVSnapshotCalculator.h"

int ChartWindowTest::QVSnapshotRequestsInFlight()
{
    return QVSnapshotCalculator::requestsInFlight() + QVChargeDataCalculator::requestsInFlight();
}

TEST_F(ChartWindowTest, SwitchingSlidesBetweenTheViewsAndRefreshesOnReturn)
{
    auto power = charts->powerGraphController();
    auto charge = charts->chargeGraphController();
    auto health = charts->cycleGraphController();
    QSignalSpy powerLoads(power.get(), &QVGraphViewController::resultsDidLoad);
    QSignalSpy chargeLoads(charge.get(), &QVGraphViewController::resultsDidLoad);
    // Both graphs must have loaded before the count is taken, so powerFirst is the baseline for
    // the reload check that follows the steps.
    QTRY_VERIFY_WITH_TIMEOUT(power->hasResults() && charge->hasResults(), 10000);
    const qsizetype powerFirst = powerLoads.count();
    EXPECT_EQ(current(), power);
    EXPECT_EQ(charts->title(), "Power History");

    struct Step {
        int segment;
        std::shared_ptr<QVGraphViewController> shows;
        qsizetype stackSize;
        const char* title;
    } steps[] = {
        {0, power, 1, "Power History"},    // the segment already showing: nothing happens
        {2, health, 2, "Health History"},  // forwards: pushed
        {1, charge, 3, "Charge History"},  // backwards to a view never pushed: appended, shown as a pop
        {0, power, 1, "Power History"},    // backwards to the root
    };
    for (const Step& step : steps) {
        select(step.segment);
        EXPECT_EQ(current(), step.shows) << step.title;
        // Stack sizes follow the step notes: 1, then 2 after the push, 3 after charge is appended,
        // and 1 again at the root.
        EXPECT_EQ(charts->navigationController()->viewControllerStack().size(), step.stackSize) << step.title;
        EXPECT_EQ(charts->title(), step.title);
        EXPECT_EQ(charts->lastSelectedIndex(), step.segment);
    }
    // The power view was switched away from once: it reloaded when it came back, not before.
    QTRY_COMPARE_WITH_TIMEOUT(powerLoads.count(), powerFirst + 1, 10000);
    const qsizetype chargeBefore = chargeLoads.count();
    select(1);
    // Charge was also switched away from, so returning to it must reload it once more.
    QTRY_COMPARE_WITH_TIMEOUT(chargeLoads.count(), chargeBefore + 1, 10000);
}

TEST_F(ChartWindowTest, ControlsHaveAccessibleNames)
{
    // The segment buttons need only a non-empty name; the paging buttons' names are checked word
    // for word.
    for (int s = 0; s < 3; ++s)
        EXPECT_FALSE(charts->graphControl()->segmentButton(s)->accessibleName().isEmpty());
    auto power = charts->powerGraphController();
    EXPECT_EQ(power->prevButton()->accessibleName(), "Previous");
    EXPECT_EQ(power->nextButton()->accessibleName(), "Next");
    EXPECT_EQ(charts->chargeGraphController()->prevButton()->accessibleName(), "Previous day");
}
