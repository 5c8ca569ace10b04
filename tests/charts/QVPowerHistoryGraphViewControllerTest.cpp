/*
 * Tests the power history graph controller against a store that SetUp fills with one charging run
 * and one battery run today. load builds the controller with animations off, sizes and shows its
 * view, and waits up to 10 seconds for results. It takes the store as a pointer so one test can
 * pass a store that was never opened. The popover checks call didHoverOverBarAtIndex directly and
 * read back the labels, fonts and content view it selects.
 */
#include "charts/KZStackedBar.h"
#include "charts/QVPowerHistoryGraphViewController.h"
#include "history/calculators/QVSnapshotCalculator.h"
#include "history/calendar/KZDateUtilities.h"
#include "history/store/QVHistoryStore.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

class PowerViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(store.openAtPath(dir.filePath("history.sqlite")));
        // Today 02:00-02:10 charging, 03:00-03:05 on battery.
        const QDateTime midnight = kz_normalizedToMidnight(QDateTime::currentDateTimeUtc());
        // Eleven rows a minute apart span 10 minutes of charging in the 2 AM hour, the "10m
        // recorded" of the popover; the six rows below make 5 minutes at 3 AM.
        for (int m = 0; m <= 10; ++m)
            store.saveSnapshot(row(midnight.addSecs(2 * 3600 + 60 * m), true, true, 60));
        for (int m = 0; m <= 5; ++m)
            store.saveSnapshot(row(midnight.addSecs(3 * 3600 + 60 * m), false, false, 70));
    }
    void TearDown() override
    {
        view.reset();
        QTRY_COMPARE_WITH_TIMEOUT(QVSnapshotCalculator::requestsInFlight(), 0, 10000);
    }
    // Fully charged is false on every row, so that state's time stays 0s in the accessible
    // description.
    static QVSnapshot row(const QDateTime& at, bool connected, bool charging, double level)
    {
        QVSnapshot s;
        s.setDateTime(at);
        s.isConnectedToPowerSource = connected;
        s.isCharging = charging;
        s.isFullyCharged = false;
        s.chargeLevel = level;
        return s;
    }
    void load(QVHistoryStore* from)
    {
        view = KZViewController::controller<QVPowerHistoryGraphViewController>(from);
        view->setAnimationsEnabled(false);
        view->view()->resize(640, 360);
        view->view()->show();
        QTRY_VERIFY_WITH_TIMEOUT(view->hasResults(), 10000);
    }

    QTemporaryDir dir;
    QVHistoryStore store;
    std::shared_ptr<QVPowerHistoryGraphViewController> view;
};

} // namespace

TEST_F(PowerViewTest, YearPageStartsAtTheCurrentYearWithTwelveLabelledMonths)
{
    load(&store);
    // Moving to page 1 first lets the Year switch below show that paging is reset to 0.
    view->goBack();
    QTRY_VERIFY_WITH_TIMEOUT(view->hasResults(), 10000);
    EXPECT_EQ(view->page(), 1);
    view->setSelectedSegment(QVPowerHistoryGraphViewController::Year);
    view->didChangeTimeControl();
    QTRY_VERIFY_WITH_TIMEOUT(view->hasResults(), 10000);
    EXPECT_EQ(view->page(), 0);
    ASSERT_EQ(view->results().size(), 12);
    QList<int> labelled;
    for (int i = 0; i < 12; ++i) {
        if (view->graphView()->labels().at(i))
            labelled << i;
    }
    // Of twelve months, labels are expected on months 0, 3, 6, 9 and the last.
    EXPECT_EQ(labelled, (QList<int>{0, 3, 6, 9, 11}));
    EXPECT_EQ(view->dateRangeLabel()->text(), QString::number(QDate::currentDate().year()));
}

TEST_F(PowerViewTest, PopoverHighlightsTheHoveredStateAndNamesEmptyHours)
{
    load(&store);
    ASSERT_GE(view->results().size(), 24);
    KZStackedBarGraph* graph = view->graphView();
    // The charging band of 2 AM: its line in bold, the others regular.
    view->didHoverOverBarAtIndex(graph, 2, 1);
    QTRY_VERIFY_WITH_TIMEOUT(view->chartPopover()->isShown(), 2000);
    EXPECT_EQ(view->chartPopover()->contentView(), view->popoverDetailView());
    EXPECT_TRUE(view->chargingDetailLabel()->font().bold());
    EXPECT_FALSE(view->batteryDetailLabel()->font().bold());
    EXPECT_EQ(view->detailTitleLabel()->text(), "2AM - 10m recorded");
    EXPECT_EQ(view->chargingDetailLabel()->text(), "Charging: 10m");
    // Above the last segment: every line regular.
    view->didHoverOverBarAtIndex(graph, 3, KZNotFound);
    QTRY_COMPARE_WITH_TIMEOUT(view->detailTitleLabel()->text(), QString("3AM - 5m recorded"), 2000);
    EXPECT_FALSE(view->chargingDetailLabel()->font().bold());
    EXPECT_FALSE(view->batteryDetailLabel()->font().bold());
    // An hour without snapshots: the no-data view, titled with the hour alone.
    view->didHoverOverBarAtIndex(graph, 5, KZNotFound);
    QTRY_COMPARE_WITH_TIMEOUT(view->chartPopover()->contentView(), view->popoverNoDataView(), 2000);
    EXPECT_EQ(view->nodataTitleLabel()->text(), "5AM");
    EXPECT_EQ(graph->barViews().at(2)->accessibleDescription(),
              "2AM - 10m recorded\nOn Battery: 0s\nCharging: 10m\nFully Charged: 0s");
    // Paging forward from the current page starts nothing.
    view->goNext();
    // The view is on page 0, so goNext must not start a request.
    EXPECT_EQ(QVSnapshotCalculator::requestsInFlight(), 0);
}

TEST_F(PowerViewTest, AnUnreadableHistoryShowsWhyInsteadOfAnEmptyChart)
{
    QVHistoryStore closed;   // never opened: every read fails
    load(&closed);
    // The error text must be non-empty and must be shown in the graph's place.
    EXPECT_FALSE(view->errorText().isEmpty());
    EXPECT_TRUE(view->errorLabel()->isVisible());
    EXPECT_EQ(view->errorLabel()->text(), view->errorText());
    EXPECT_FALSE(view->graphView()->isVisible());
}
