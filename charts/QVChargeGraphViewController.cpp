#include "charts/QVChargeGraphViewController.h"

#include "charts/KZPopover.h"
#include "charts/QVChartWidgets.h"
#include "history/calculators/QVChargeDataCalculator.h"
#include "menubar/QVColorStateManager.h"
#include "menubar/ThemeColors.h"
#include "platform/dispatch/MainThread.h"

#include <QLabel>
#include <QVBoxLayout>

QVChargeGraphViewController::QVChargeGraphViewController(std::shared_ptr<QVHistoryStore> store, QObject* parent)
    : QVGraphViewController(store, parent)
{
}

QVChargeGraphViewController::~QVChargeGraphViewController()
{
    if (m_graphView) {
        m_graphView->setDataSource(nullptr);
        m_graphView->setDelegate(nullptr);
    }
}

void QVChargeGraphViewController::loadView()
{
    QVBoxLayout* column = makeColumnView(QStringLiteral("QVChargeGraphViewController"), 8, 8);
    addPagingHeader(column, QStringLiteral("Previous day"), QStringLiteral("Next day"), QStringLiteral("Day shown"),
                    true);
    m_graphView = new KZStackedBarGraph(view());
    addPlot(column, m_graphView, QStringLiteral("Charge history"), true);

    m_popoverTitleLabel = QVMakeLabel(QString(), 13, true, nullptr);
    makePopover(m_popoverTitleLabel);
}

void QVChargeGraphViewController::kz_viewDidLoad()
{
    QVGraphViewController::kz_viewDidLoad();
    m_dataCalculator = std::make_unique<QVChargeDataCalculator>(store());
    m_graphView->setShowsLabels(true);
    m_graphView->setBarMargin(1);
    m_graphView->setMaxValuePadding(0);
    m_graphView->setCustomMaxValue(1);
    m_graphView->setAnimated(m_animationsEnabled);
    m_graphView->setDataSource(this);
    m_graphView->setDelegate(this);
    fullReload();
}

void QVChargeGraphViewController::setAnimationsEnabled(bool enabled)
{
    m_animationsEnabled = enabled;
    if (m_graphView)
        m_graphView->setAnimated(enabled);
}

void QVChargeGraphViewController::fullReload()
{
    m_dateFormatter = std::make_unique<KZDateFormatter>();
    m_popoverLabelDateFormatter = std::make_unique<KZDateFormatter>(*m_dateFormatter);
    m_popoverLabelDateFormatter->setDateFormat(QStringLiteral("ha"));
    reload();
}

// The calculator belongs to this controller and answers nothing once it is gone, so its handlers
// may use `this`.
void QVChargeGraphViewController::reload()
{
    m_dateFormatter->setDateFormat(QStringLiteral("ha"));
    m_currentDateRange = QVDateRange::dateRangeForDayWithOffset(page());
    beginLoading();
    m_dataCalculator->calculateWithDateRange(
        m_currentDateRange, 1, [this](const QList<QVChartItem>& items) { showResults(items, {}); },
        [this](const QString& error) { showResults({}, error); });
}

void QVChargeGraphViewController::showResults(const QList<QVChartItem>& items, const QString& error)
{
    m_results = items;
    m_graphView->reload();
    dateRangeLabel()->setText(m_currentDateRange.startDateStringWithFormat(QStringLiteral("EEE, MMM d, ''yy")));
    finishLoading(error);
}

QColor QVChargeGraphViewController::colorForLevel(double value)
{
    switch (QVColorStateManager().colorStateWithValue(value)) {
    case 0:
        return rw_greenColor();
    case 1:
        return rw_orangeColor();
    default:
        return rw_redColor();
    }
}

qint64 QVChargeGraphViewController::numberOfBarsInBarGraph(KZStackedBarGraph*)
{
    return m_results.size();
}

QList<double> QVChargeGraphViewController::valuesForBarAtIndex(KZStackedBarGraph*, qint64 index)
{
    return m_results.value(index).values();
}

std::optional<QString> QVChargeGraphViewController::titleForBarAtIndex(KZStackedBarGraph*, qint64 index)
{
    return m_dateFormatter->stringFromDate(m_results.value(index).date());
}

std::optional<QColor> QVChargeGraphViewController::backgroundColorForBarAtIndex(KZStackedBarGraph*, qint64)
{
    return QVBarBackgroundColor();
}

std::optional<QColor> QVChargeGraphViewController::foregroundColorForBarAtIndex(KZStackedBarGraph*, qint64 index,
                                                                               qint64)
{
    return colorForLevel(m_results.value(index).total());
}

std::optional<double> QVChargeGraphViewController::animationDurationForBarAtIndex(KZStackedBarGraph* graph,
                                                                                 qint64 index)
{
    return graph->animationDuration() * index * 0.15;
}

QString QVChargeGraphViewController::popoverText(qint64 index) const
{
    const QVChartItem item = m_results.value(index);
    const QString hour = m_popoverLabelDateFormatter->stringFromDate(item.date());
    if (item.total() < 0)
        return QStringLiteral("%1 - No Data").arg(hour);
    return QStringLiteral("%1 - %2%").arg(hour, QString::asprintf("%0.0f", item.total() * 100));
}

std::optional<QString> QVChargeGraphViewController::accessibleDescriptionForBarAtIndex(KZStackedBarGraph*,
                                                                                      qint64 index)
{
    return popoverText(index);
}

void QVChargeGraphViewController::didHoverOverBarAtIndex(KZStackedBarGraph*, qint64 index, qint64)
{
    dispatchToMainThread(this, [this, index] { showHover(index); });
}

void QVChargeGraphViewController::showHover(qint64 index)
{
    if (index == KZNotFound || index < 0 || index >= m_results.size()) {
        chartPopover()->close();
        return;
    }
    m_popoverTitleLabel->setText(popoverText(index));
    chartPopover()->showRelativeToRect(m_graphView->rectForBarAtIndex(index), m_graphView);
}
