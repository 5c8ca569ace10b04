// The history charts on screen: painting the power history's year (12 bars) and day (24 bars), a
// hover move over the bars (with the popover it opens and moves), and opening the chart window on
// the year page of a year-long store, from the call to the first painted bars.
#include "charts/KZSegmentedControl.h"
#include "charts/KZStackedBarGraph.h"
#include "charts/QVChartWindowController.h"
#include "charts/QVPowerHistoryGraphViewController.h"
#include "history/calculators/QVSnapshotCalculator.h"
#include "history/calendar/QVDateRange.h"
#include "history/store/QVHistoryStore.h"
#include "history/store/QVPrivateContext.h"

#include "support/RunBenchmarks.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QToolButton>

#include <memory>

namespace {

// Data source for the paint benchmark: `count` bars, each with three stacked segments whose sizes
// change linearly with the index. All bars get one fixed background, each segment takes its colour
// from its segment index, and each bar's title is its own index as text.
struct Bars : KZStackedBarGraphDataSource {
    int count = 0;
    qint64 numberOfBarsInBarGraph(KZStackedBarGraph*) override { return count; }
    QList<double> valuesForBarAtIndex(KZStackedBarGraph*, qint64 i) override
    {
        // For bar i the segments are 1000+37i, 500+11i and 2000-13i, so the bar's total is
        // 3500+35i. For example, bar 2 gives 1074, 522 and 1974, a total of 3570, and the last bar
        // is always the tallest.
        return {1000.0 + 37 * i, 500.0 + 11 * i, 2000.0 - 13 * i};
    }
    std::optional<QColor> backgroundColorForBarAtIndex(KZStackedBarGraph*, qint64) override
    {
        return QColor::fromRgbF(0.9216f, 0.9176f, 0.9098f);
    }
    std::optional<QColor> foregroundColorForBarAtIndex(KZStackedBarGraph*, qint64, qint64 j) override
    {
        static const QColor colors[] = {QColor::fromRgbF(0.9059f, 0.298f, 0.2353f), QColor::fromRgbF(1.0f, 0.8f, 0.0f),
                                        QColor::fromRgbF(0.298f, 0.851f, 0.3922f)};
        // j % 3 keeps the lookup inside the three-entry table whatever segment index the graph
        // asks for.
        return colors[j % 3];
    }
    std::optional<QString> titleForBarAtIndex(KZStackedBarGraph*, qint64 i) override { return QString::number(i); }
};

// One paint of a power history graph of `bars` bars, 560 x 300, with its labels.
void paintGraph(benchmark::State& state, int bars)
{
    Bars data;
    data.count = bars;
    KZStackedBarGraph graph;
    // With animation off, each render paints the bars in their final state.
    graph.setAnimated(false);
    graph.setBarMargin(5);
    graph.setMaxValuePadding(0);
    graph.resize(560, 300);
    graph.setDataSource(&data);
    graph.reload();
    graph.show();
    // Runs the events queued by show() and reload() before the timed loop, so they are not counted
    // in the first iterations.
    QCoreApplication::processEvents();
    // One image the size of the widget is reused by every iteration. DoNotOptimize on its bits
    // keeps the render from being dropped as unused.
    QImage image(graph.size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        graph.render(&image);
        benchmark::DoNotOptimize(image.constBits());
    }
}

// A mouse move from one bar to the next over the day's power history, with the popover it updates.
void hoverMove(benchmark::State& state)
{
    QTemporaryDir dir;
    auto store = std::make_shared<QVHistoryStore>();
    // The store is opened on a new file in the temporary directory and nothing is written to it,
    // so the graph works on an empty history.
    store->openAtPath(dir.filePath("history.sqlite"));
    auto view = KZViewController::controller<QVPowerHistoryGraphViewController>(store);
    view->setAnimationsEnabled(false);
    view->view()->resize(640, 400);
    view->view()->show();
    // Waits in slices of up to 20 ms until the controller has results, so the bars the loop hovers
    // over exist before timing starts.
    while (!view->hasResults())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    KZStackedBarGraph* graph = view->graphView();
    int bar = 0;
    for (auto _ : state) {
        // Each iteration moves the pointer to the centre of the next bar, and the modulo below
        // wraps it after the 24th. For example, bar 23 is followed by bar 0.
        const QPoint at = graph->rectForBarAtIndex(bar).center();
        QMouseEvent move(QEvent::MouseMove, at, graph->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(graph, &move);
        QCoreApplication::processEvents();   // the queued popover update
        bar = (bar + 1) % 24;
    }
    // After the loop, both indices are passed as KZNotFound to end the hover. The events that this
    // queues are then run while the view still exists.
    view->didHoverOverBarAtIndex(graph, KZNotFound, KZNotFound);
    QCoreApplication::processEvents();
}

// Members are destroyed in reverse order, so this object's reference to the store is released
// before the temporary directory is removed.
struct YearStore {
    QTemporaryDir dir;
    std::shared_ptr<QVHistoryStore> store = std::make_shared<QVHistoryStore>();
};
// Created by fillYear on first use and deleted in main. Both year benchmarks share it, so the year
// is written at most once.
YearStore* yearStore = nullptr;

// 525,600 snapshots a minute apart, ending now: stretches on battery, charging and full.
void fillYear()
{
    yearStore = new YearStore;
    yearStore->store->openAtPath(yearStore->dir.filePath("history.sqlite"));
    // Whole seconds. Row i is dated end - 60*(525600 - i), so the last row falls 60 s before end.
    const double end = double(QDateTime::currentSecsSinceEpoch());
    yearStore->store->saveInBackground(
        [end](QVPrivateContext& context) {
            for (int i = 0; i < 525'600; ++i) {
                // The rows repeat every 300 minutes. For p < 150 the level falls half a point per
                // minute (p = 40 gives 80), from 150 to 229 it is marked as charging and starts at
                // 25, and from 230 it is marked full at 100.
                const int p = i % 300;
                QVSnapshot s;
                s.date = end - 60.0 * (525'600 - i);
                s.chargeLevel = p < 150 ? 100 - p * 0.5 : p < 230 ? 25 + (p - 150) : 100;
                s.currentCharge = 3000;
                s.maxCharge = 4700;
                s.maxCapacity = 5000;
                // Cycles rise by one every 2000 rows, reaching 362 on the last row.
                s.cycles = 100 + i / 2000;
                s.isConnectedToPowerSource = p >= 150;
                s.isCharging = p >= 150 && p < 230;
                s.isFullyCharged = p >= 230;
                s.osxHealth = QString();
                s.powerUsageWatts = 7;
                s.temperature = 31;
                s.timeRemainingEstimate = 7200;
                context.insertSnapshot(s);
            }
        },
        {});
    // Blocks until the background insert has finished, so the benchmarks read the whole year.
    yearStore->store->waitUntilWritten();
}

// From the call that opens the window to the year's bars painted.
void openChartWindowOnYear(benchmark::State& state)
{
    // The fill runs before the timed loop, so its cost is not counted.
    if (!yearStore)
        fillYear();
    for (auto _ : state) {
        // The benchmark is registered with UseManualTime, so only this clock counts. It runs from
        // creating the controller to the repaint, and the teardown after SetIterationTime is left
        // out.
        QElapsedTimer clock;
        clock.start();
        auto charts = KZWindowController::controller<QVChartWindowController>(yearStore->store);
        charts->showWindow();
        auto power = charts->powerGraphController();
        // Clicks the Year segment, then waits until there are 12 results, one per month bar.
        power->timeControl()->segmentButton(QVPowerHistoryGraphViewController::Year)->click();
        while (!(power->hasResults() && power->results().size() == 12))
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        charts->window()->repaint();
        state.SetIterationTime(clock.nsecsElapsed() / 1e9);
        // Drops this iteration's window. It then waits until no calculator request is in flight,
        // so that leftover work does not run during the next iteration's timing.
        charts.reset();
        while (QVSnapshotCalculator::requestsInFlight() > 0)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    }
}

// The calculator alone on the same page, for comparison.
void calculatorYearPage(benchmark::State& state)
{
    if (!yearStore)
        fillYear();
    // Built once outside the loop. Each iteration calls calculateData on the same range and
    // monthly interval.
    QVSnapshotCalculator calculator(yearStore->store);
    calculator.setDateRange(QVDateRange::dateRangeForYearWithOffset(0));
    calculator.setSnapshotInterval(QVSnapshotCalculator::Month);
    for (auto _ : state)
        benchmark::DoNotOptimize(calculator.calculateData().size());
}

} // namespace

// Each capture name is paired with the bar count passed to paintGraph.
BENCHMARK_CAPTURE(paintGraph, year12Bars, 12)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(paintGraph, day24Bars, 24)->Unit(benchmark::kMicrosecond);
BENCHMARK(hoverMove)->Unit(benchmark::kMicrosecond);
// Both year benchmarks are capped at 5 iterations.
BENCHMARK(calculatorYearPage)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(openChartWindowOnYear)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

int main(int argc, char** argv)
{
    // Set before the QApplication is constructed, because the platform plugin is chosen then.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int status = runBenchmarks(argc, argv);
    // Runs after every benchmark and while the application object still exists. Deleting a null
    // pointer does nothing if no year benchmark ran.
    delete yearStore;
    return status;
}
