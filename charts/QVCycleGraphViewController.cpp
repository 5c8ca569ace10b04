/*
 * Shows battery health against cycle count as a line graph. loadView builds the graph, a no-data
 * message, the axis caption, the forecast line and a popover of three labels. kz_viewDidLoad
 * styles the graph and makes this object its data source and delegate. reload reads the store
 * directly, drops rows it cannot chart, computes the wear forecast, and decides whether the graph
 * or the message shows. The data source methods and the hover popover all index m_results, so they
 * describe the rows of the latest reload.
 */
#include "charts/QVCycleGraphViewController.h"

#include "charts/KZPopover.h"
#include "charts/QVChartWidgets.h"
#include "history/calendar/KZDateFormatter.h"
#include "history/store/QVHistoryStore.h"
#include "menubar/ThemeColors.h"
#include "platform/dispatch/MainThread.h"

#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <cmath>

QVCycleGraphViewController::QVCycleGraphViewController(std::shared_ptr<QVHistoryStore> store, QObject* parent)
    : QVGraphViewController(store, parent)
{
}

QVCycleGraphViewController::~QVCycleGraphViewController()
{
    // Detached so that the graph, if it is still alive, makes no further calls into this object
    // once it is destroyed.
    if (m_graph) {
        m_graph->setDataSource(nullptr);
        m_graph->setDelegate(nullptr);
    }
}

void QVCycleGraphViewController::loadView()
{
    QVBoxLayout* column = makeColumnView(QStringLiteral("QVCycleGraphViewController"), 12, 6);
    // The column's parent is the view that makeColumnView just created and set.
    QWidget* view = column->parentWidget();
    m_graph = new KZLineGraph(view);
    m_noDataLabel = QVMakeLabel(QStringLiteral("Not enough history yet: the health chart shows once the battery "
                                               "has been recorded at two cycle counts."),
                                13, false, view, QColor(0x60, 0x60, 0x60));
    m_noDataLabel->setWordWrap(true);
    m_noDataLabel->setAlignment(Qt::AlignCenter);
    // The plot takes no loading indicator or error label, because reload answers at once; the
    // no-data message shares the graph's grid cell, centred over it.
    addPlot(column, m_graph, QStringLiteral("Health history"), false)->addWidget(m_noDataLabel, 0, 0, Qt::AlignCenter);
    m_xLabel = QVMakeLabel(QStringLiteral("Charge cycles"), 12, false, view, QColor(0x50, 0x50, 0x50));
    m_xLabel->setAlignment(Qt::AlignCenter);
    column->addWidget(m_xLabel);
    m_forecastLabel = QVMakeLabel(QString(), 12, false, view, QColor(0x50, 0x50, 0x50));
    m_forecastLabel->setObjectName(QStringLiteral("forecastLabel"));
    m_forecastLabel->setWordWrap(true);
    m_forecastLabel->setAlignment(Qt::AlignCenter);
    column->addWidget(m_forecastLabel);

    // The popover's content has no parent; makePopover hands it to the popover.
    auto* content = new QWidget;
    auto* lines = new QVBoxLayout(content);
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(2);
    m_popoverTitleLabel = QVMakeLabel(QString(), 13, true, content);
    m_popoverSubTitleLabel = QVMakeLabel(QString(), 12, false, content);
    m_healthLabel = QVMakeLabel(QString(), 12, false, content);
    lines->addWidget(m_popoverTitleLabel);
    lines->addWidget(m_popoverSubTitleLabel);
    lines->addWidget(m_healthLabel);
    makePopover(content);
}

void QVCycleGraphViewController::kz_viewDidLoad()
{
    QVGraphViewController::kz_viewDidLoad();
    m_graph->setStrokeColor(rw_blueColor());
    m_graph->setMargin(20);
    m_graph->setShowsYLabels(true);
    m_graph->setShowsXLabels(true);
    // An animation setting made before the view loaded is applied here.
    m_graph->setAnimated(m_animationsEnabled);
    m_graph->setDataSource(this);
    m_graph->setDelegate(this);
    // The first reload happens only once the graph is wired, since reload calls m_graph->reload().
    reload();
}

void QVCycleGraphViewController::setAnimationsEnabled(bool enabled)
{
    m_animationsEnabled = enabled;
    // The graph does not exist until the view has loaded, so only the flag is kept until then.
    if (m_graph)
        m_graph->setAnimated(enabled);
}

double QVCycleGraphViewController::healthOfRow(const QVCycleAverage& row)
{
    // Example: result 4321 and maxCapacity 5000 give 0.8642 × 100 = 86.42, which ceil turns into
    // 87.
    return std::ceil(static_cast<float>(row.result) / static_cast<float>(row.maxCapacity) * 100.0f);
}

void QVCycleGraphViewController::reload()
{
    // This is a synchronous query on the calling thread, so beginLoading and finishLoading are
    // never used here.
    m_results = store()->averageMaxChargeByCycles();
    // A group without a design capacity has no health: it would be an infinite point.
    std::erase_if(m_results, [](const QVCycleAverage& row) { return row.maxCapacity == 0; });
    QString error;
    // pointsFromStore reports a read failure through `error`, which decides the forecast line
    // below.
    const std::vector<QVWearForecast::Point> points = QVWearForecast::pointsFromStore(*store(), &error);
    m_forecast = QVWearForecast::forecastWithPoints(points);
    // A history that could not be read is no forecast; the line says so rather than "not enough".
    m_forecastLabel->setText(error.isEmpty() ? m_forecast.text(KZDateFormatter::mediumDateFormatter())
                                             : QStringLiteral("No wear forecast: the history could not be read."));
    // A line needs two points, so with zero or one rows the message shows in place of the graph
    // and its caption.
    if (m_results.size() > 1) {
        m_noDataLabel->hide();
        m_graph->show();
        m_xLabel->show();
        m_graph->reload();
    } else {
        m_noDataLabel->show();
        m_xLabel->hide();
        m_graph->hide();
    }
    // The signal is emitted on both paths, just as finishLoading emits it for the asynchronous
    // views.
    emit resultsDidLoad();
}

qint64 QVCycleGraphViewController::numberOfPointsInLineGraph(KZLineGraph*)
{
    // This count bounds every index the graph passes to the methods below.
    return static_cast<qint64>(m_results.size());
}

double QVCycleGraphViewController::valueForPointAtIndex(KZLineGraph*, qint64 index)
{
    // vector::at throws std::out_of_range, so the graph must ask only for indices below the count.
    return healthOfRow(m_results.at(static_cast<size_t>(index)));
}

std::optional<QString> QVCycleGraphViewController::titleForXLabelAtIndex(KZLineGraph*, qint64 index)
{
    // The cast prints the cycle count as a whole number.
    return QString::number(static_cast<qint64>(m_results.at(static_cast<size_t>(index)).cycles));
}

std::optional<QString> QVCycleGraphViewController::titleForYLabelWithValue(KZLineGraph*, double value)
{
    // %% prints a literal percent sign: 86.4 becomes "86%".
    return QString::asprintf("%0.0f%%", value);
}

void QVCycleGraphViewController::didHoverOverPointAtIndex(KZLineGraph*, qint64 index)
{
    // The popover and its labels are changed only through showHover, queued with this object as
    // the context.
    dispatchToMainThread(this, [this, index] { showHover(index); });
}

void QVCycleGraphViewController::showHover(qint64 index)
{
    // Any index without a row, KZNotFound included, closes the popover instead of leaving stale
    // text.
    if (index == KZNotFound || index < 0 || index >= static_cast<qint64>(m_results.size())) {
        chartPopover()->close();
        return;
    }
    const QVCycleAverage& row = m_results.at(static_cast<size_t>(index));
    m_popoverTitleLabel->setText(QStringLiteral("Cycles: %1").arg(static_cast<qint64>(row.cycles)));
    m_popoverSubTitleLabel->setText(QStringLiteral("Battery Capacity: %1 mAh").arg(static_cast<qint64>(row.result)));
    m_healthLabel->setText(QString::asprintf("Health: %0.0f%%", healthOfRow(row)));
    // The popover is anchored to the hovered point's rectangle in graph coordinates.
    chartPopover()->showRelativeToRect(m_graph->rectForItemAtIndex(index), m_graph);
}
