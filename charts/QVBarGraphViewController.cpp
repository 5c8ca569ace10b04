/*
 * Serves a list of result items to a KZStackedBarGraph as its data source and delegate. Each item
 * becomes one bar, with the item's values, a title formatted from its date, a fixed background
 * colour and a grow duration that lengthens with the bar's index. showResults stores the items and
 * reloads the graph, then updates the range label and the loading state. The destructor detaches
 * the controller from the graph.
 */
#include "charts/QVBarGraphViewController.h"

#include "charts/QVChartWidgets.h"

#include <QVBoxLayout>

QVBarGraphViewController::QVBarGraphViewController(std::shared_ptr<QVHistoryStore> store, QObject* parent)
    : QVGraphViewController(store, parent)
{
}

QVBarGraphViewController::~QVBarGraphViewController()
{
    // The graph keeps plain pointers to its data source and delegate; clearing them stops it from
    // calling into this controller after it is destroyed.
    if (m_graphView) {
        m_graphView->setDataSource(nullptr);
        m_graphView->setDelegate(nullptr);
    }
}

void QVBarGraphViewController::addBarPlot(QVBoxLayout* column, const QString& accessibleName)
{
    m_graphView = new KZStackedBarGraph(column->parentWidget());
    addPlot(column, m_graphView, accessibleName, true);
}

void QVBarGraphViewController::kz_viewDidLoad()
{
    QVGraphViewController::kz_viewDidLoad();
    // m_graphView must already exist here. A padding of 0 makes the tallest bar fill the graph's
    // height exactly.
    m_graphView->setShowsLabels(true);
    m_graphView->setMaxValuePadding(0);
    m_graphView->setAnimated(m_animationsEnabled);
    m_graphView->setDataSource(this);
    m_graphView->setDelegate(this);
}

void QVBarGraphViewController::setAnimationsEnabled(bool enabled)
{
    m_animationsEnabled = enabled;
    if (m_graphView)
        m_graphView->setAnimated(enabled);
}

void QVBarGraphViewController::fullReload()
{
    m_barTitleFormatter = std::make_unique<KZDateFormatter>();
    m_popoverFormatter = std::make_unique<KZDateFormatter>();
    // Titles are built from freshly created formatters on this reload.
    reload();
}

void QVBarGraphViewController::showResults(const QList<QVChartItem>& items, const QString& error)
{
    m_results = items;
    // The results must be stored before this call, because reload queries the data source for
    // every bar right away.
    m_graphView->reload();
    dateRangeLabel()->setText(rangeText());
    resultsWillShow(!error.isEmpty());
    finishLoading(error);
}

qint64 QVBarGraphViewController::numberOfBarsInBarGraph(KZStackedBarGraph*)
{
    return m_results.size();
}

QList<double> QVBarGraphViewController::valuesForBarAtIndex(KZStackedBarGraph*, qint64 index)
{
    // value() yields a default-constructed item for an index outside the results.
    return m_results.value(index).values();
}

std::optional<QString> QVBarGraphViewController::titleForBarAtIndex(KZStackedBarGraph*, qint64 index)
{
    return m_barTitleFormatter->stringFromDate(m_results.value(index).date());
}

std::optional<QColor> QVBarGraphViewController::backgroundColorForBarAtIndex(KZStackedBarGraph*, qint64)
{
    return QVBarBackgroundColor();
}

std::optional<double> QVBarGraphViewController::animationDurationForBarAtIndex(KZStackedBarGraph* graph, qint64 index)
{
    // Durations are staggered by index, e.g. with 0.3 seconds, bar 2 gets 0.09; bar 0 gets 0, so
    // it appears without animation.
    return graph->animationDuration() * index * 0.15;
}
