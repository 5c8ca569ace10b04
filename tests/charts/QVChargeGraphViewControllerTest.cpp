#include "charts/KZPopover.h"
#include "charts/KZStackedBar.h"
#include "charts/QVChargeGraphViewController.h"
#include "history/calculators/QVChargeDataCalculator.h"
#include "history/calendar/KZDateUtilities.h"
#include "history/store/QVHistoryStore.h"
#include "menubar/ThemeColors.h"

#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QProgressBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>
#include <sqlite3.h>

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
        view = KZViewController::controller<QVChargeGraphViewController>(sharedStore);
        view->setAnimationsEnabled(false);
        view->view()->resize(600, 300);
        view->view()->show();
        QTRY_VERIFY_WITH_TIMEOUT(view->hasResults(), 10000);
    }

    QTemporaryDir dir;
    std::shared_ptr<QVHistoryStore> sharedStore = std::make_shared<QVHistoryStore>();
    QVHistoryStore& store = *sharedStore;
    std::shared_ptr<QVChargeGraphViewController> view;
};

// Holds back every answer of a store while it lives: another connection holds the file's write lock
// and a row is handed over behind it; the store's reads wait for that row to be written.
class HeldBackAnswers {
public:
    explicit HeldBackAnswers(QVHistoryStore& store)
    {
        EXPECT_EQ(sqlite3_open(QFile::encodeName(store.path()).constData(), &m_other), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(m_other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
        QVSnapshot row;
        row.setDateTime(QDateTime::currentDateTimeUtc().addDays(-40));
        row.chargeLevel = 50;
        store.saveSnapshot(row);
    }
    ~HeldBackAnswers()
    {
        sqlite3_exec(m_other, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(m_other);
    }
    HeldBackAnswers(const HeldBackAnswers&) = delete;
    HeldBackAnswers& operator=(const HeldBackAnswers&) = delete;

private:
    sqlite3* m_other = nullptr;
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
    EXPECT_EQ(view->loadingIndicatorDelay(), 200);
    QSignalSpy loads(view.get(), &QVGraphViewController::resultsDidLoad);
    view->goNext();   // today: nothing to do
    EXPECT_EQ(view->page(), 0);
    EXPECT_EQ(QVChargeDataCalculator::requestsInFlight(), 0);

    // An answer later than the delay: nothing before the delay, the indicator in the graph's place
    // after it, the graph again once the answer is in.
    {
        HeldBackAnswers held(store);
        QElapsedTimer clock;
        clock.start();
        view->prevButton()->click();
        EXPECT_EQ(view->page(), 1);
        qint64 shownAfter = -1;
        while (shownAfter < 0 && clock.elapsed() < 5000) {
            QTest::qWait(5);
            if (view->loadingIndicator()->isVisible())
                shownAfter = clock.elapsed();
        }
        EXPECT_GE(shownAfter, 199) << "not before the delay";
        EXPECT_FALSE(view->graphView()->isVisible());
        EXPECT_FALSE(view->hasResults());
        EXPECT_EQ(loads.count(), 0);
    }
    QTRY_VERIFY_WITH_TIMEOUT(view->hasResults(), 10000);
    EXPECT_FALSE(view->loadingIndicator()->isVisible());
    EXPECT_TRUE(view->graphView()->isVisible());
    EXPECT_EQ(loads.count(), 1);
    EXPECT_EQ(view->dateRangeLabel()->text(), QVDateRange::dateRangeForDayWithOffset(1).startDateStringWithFormat("EEE, MMM d, ''yy"));

    // An answer within the delay never shows the indicator: not while it is awaited...
    view->setLoadingIndicatorDelay(60'000);
    {
        HeldBackAnswers held(store);
        view->goBack();
        QTest::qWait(300);
        EXPECT_FALSE(view->loadingIndicator()->isVisible());
        EXPECT_TRUE(view->graphView()->isVisible());
    }
    QTRY_VERIFY_WITH_TIMEOUT(view->hasResults(), 10000);
    // ... nor once the delay has passed after it arrived.
    view->setLoadingIndicatorDelay(300);
    view->goBack();
    QTRY_VERIFY_WITH_TIMEOUT(view->hasResults(), 10000);
    QTest::qWait(400);
    EXPECT_FALSE(view->loadingIndicator()->isVisible());
    EXPECT_TRUE(view->graphView()->isVisible());
    EXPECT_EQ(view->page(), 3);
    EXPECT_EQ(loads.count(), 3);
}
