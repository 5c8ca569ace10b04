#pragma once

#include "charts/KZStackedBarGraph.h"
#include "charts/QVGraphViewController.h"
#include "history/calculators/QVChartItem.h"
#include "history/calendar/KZDateFormatter.h"
#include "history/calendar/QVDateRange.h"

#include <QList>
#include <QPointer>

#include <memory>
#include <optional>

// The base of the history views that draw a calculator's items as stacked bars (power and charge):
// the bar graph in the skeleton's plot, the range asked for and the items of its answer, and what
// the graph asks that both views answer alike (bar titles from the bar date formatter, the grey
// background, the sweep from left to right).
class QVBarGraphViewController : public QVGraphViewController,
                                 public KZStackedBarGraphDataSource,
                                 public KZStackedBarGraphDelegate {
    Q_OBJECT
public:
    explicit QVBarGraphViewController(std::shared_ptr<QVHistoryStore> store = nullptr, QObject* parent = nullptr);
    ~QVBarGraphViewController() override;

    void setAnimationsEnabled(bool enabled) override;
    // Rebuilds the date formatters (after a change of the time zone) and reloads.
    void fullReload();

    QVDateRange currentDateRange() const { return m_currentDateRange; }
    QList<QVChartItem> results() const { return m_results; }
    // The range shown, as the range label reads it.
    virtual QString rangeText() const = 0;

    KZStackedBarGraph* graphView() const { return m_graphView; }

    qint64 numberOfBarsInBarGraph(KZStackedBarGraph* graph) override;
    QList<double> valuesForBarAtIndex(KZStackedBarGraph* graph, qint64 index) override;
    std::optional<QString> titleForBarAtIndex(KZStackedBarGraph* graph, qint64 index) override;
    std::optional<QColor> backgroundColorForBarAtIndex(KZStackedBarGraph* graph, qint64 index) override;
    std::optional<double> animationDurationForBarAtIndex(KZStackedBarGraph* graph, qint64 index) override;

protected:
    // In loadView: the plot with the bar graph, named `accessibleName`.
    void addBarPlot(QVBoxLayout* column, const QString& accessibleName);
    // The graph shows labels, takes no padding above the largest bar, and asks this view.
    void kz_viewDidLoad() override;

    // Asks `calculator` for the items of `range` in `unit`; the answer is shown when it arrives. The
    // calculator belongs to this view and answers nothing once it is gone, so its handlers use `this`.
    template <class Calculator>
    void calculate(Calculator& calculator, const QVDateRange& range, int unit)
    {
        m_currentDateRange = range;
        beginLoading();
        calculator.calculateWithDateRange(
            range, unit, [this](const QList<QVChartItem>& items) { showResults(items, {}); },
            [this](const QString& error) { showResults({}, error); });
    }
    // The answer to the latest reload: its items, or why there are none. The graph and the range
    // label are updated, then resultsWillShow(), then the skeleton shows the graph or the error.
    void showResults(const QList<QVChartItem>& items, const QString& error);
    virtual void resultsWillShow(bool failed) { Q_UNUSED(failed); }
    void setCurrentDateRange(const QVDateRange& range) { m_currentDateRange = range; }

    KZDateFormatter* barTitleFormatter() const { return m_barTitleFormatter.get(); }
    KZDateFormatter* popoverFormatter() const { return m_popoverFormatter.get(); }

private:
    std::unique_ptr<KZDateFormatter> m_barTitleFormatter;
    std::unique_ptr<KZDateFormatter> m_popoverFormatter;
    QVDateRange m_currentDateRange;
    QList<QVChartItem> m_results;
    bool m_animationsEnabled = true;
    QPointer<KZStackedBarGraph> m_graphView;
};
