#include "charts/QVPowerHistoryGraphViewController.h"

#include "charts/KZChartFonts.h"
#include "charts/KZPopover.h"
#include "charts/KZSegmentedControl.h"
#include "charts/QVChartWidgets.h"
#include "history/calculators/QVSnapshotCalculator.h"
#include "platform/dispatch/MainThread.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

struct SegmentSettings {
    int interval;
    const char* barFormat;
    const char* popoverFormat;
};

// Day, week, month, year: the unit of the bars and the date patterns.
const SegmentSettings kSegments[] = {
    {QVSnapshotCalculator::Hour, "ha", "ha"},
    {QVSnapshotCalculator::Day, "MM/dd", "MMM d, yyyy"},
    {QVSnapshotCalculator::Day, "MM/dd", "MMM d, yyyy"},
    {QVSnapshotCalculator::Month, "MMM", "MMM yyyy"},
};

const char* const kStateNames[] = {"On Battery", "Charging", "Fully Charged"};

QVDateRange rangeForSegment(int segment, qint64 page)
{
    switch (segment) {
    case QVPowerHistoryGraphViewController::Week:
        return QVDateRange::dateRangeForWeekWithOffset(page);
    case QVPowerHistoryGraphViewController::Month:
        return QVDateRange::dateRangeForMonthWithOffset(page);
    case QVPowerHistoryGraphViewController::Year:
        return QVDateRange::dateRangeForYearWithOffset(page);
    default:
        return QVDateRange::dateRangeForDayWithOffset(page);
    }
}

QLabel* legendSwatch(const QColor& color, QWidget* parent)
{
    auto* swatch = new QLabel(parent);
    swatch->setFixedSize(10, 10);
    swatch->setAutoFillBackground(true);
    QPalette p = swatch->palette();
    p.setColor(QPalette::Window, color);
    swatch->setPalette(p);
    return swatch;
}

} // namespace

QVPowerHistoryGraphViewController::QVPowerHistoryGraphViewController(std::shared_ptr<QVHistoryStore> store, QObject* parent)
    : QVGraphViewController(store, parent)
{
}

QVPowerHistoryGraphViewController::~QVPowerHistoryGraphViewController()
{
    if (m_graphView) {
        m_graphView->setDataSource(nullptr);
        m_graphView->setDelegate(nullptr);
    }
}

void QVPowerHistoryGraphViewController::loadView()
{
    QVBoxLayout* column = makeColumnView(QStringLiteral("QVPowerHistoryGraphViewController"), 8, 8);
    QWidget* view = column->parentWidget();
    QHBoxLayout* header =
        addPagingHeader(column, QStringLiteral("Previous"), QStringLiteral("Next"), QStringLiteral("Range shown"), false);
    m_timeControl = new KZSegmentedControl({"Day", "Week", "Month", "Year"}, view);
    m_timeControl->setAccessibleName(QStringLiteral("Range"));
    header->addWidget(m_timeControl);
    m_graphView = new KZStackedBarGraph(view);
    addPlot(column, m_graphView, QStringLiteral("Power history"), true);

    auto* totals = new QHBoxLayout;
    totals->setSpacing(6);
    const QColor stateColors[] = {QColor::fromRgbF(0.9059f, 0.298f, 0.2353f), QColor::fromRgbF(1.0f, 0.8f, 0.0f),
                                  QColor::fromRgbF(0.298f, 0.851f, 0.3922f)};
    QPointer<QLabel>* targets[] = {&m_totalBatteryLabel, &m_totalChargingLabel, &m_totalChargedLabel};
    totals->addStretch(1);
    for (int j = 0; j < 3; ++j) {
        totals->addWidget(legendSwatch(stateColors[j], view));
        totals->addWidget(QVMakeLabel(QString::fromLatin1(kStateNames[j]) + QLatin1Char(':'), 12, false, view));
        QLabel* total = QVMakeLabel(QStringLiteral("0m"), 12, true, view);
        total->setAccessibleName(QStringLiteral("Total ") + QString::fromLatin1(kStateNames[j]));
        *targets[j] = total;
        totals->addWidget(total);
        totals->addSpacing(14);
    }
    totals->addStretch(1);
    column->addLayout(totals);

    // The popover and its two contents.
    m_popoverDetailView = new QWidget;
    auto* detail = new QVBoxLayout(m_popoverDetailView);
    detail->setContentsMargins(0, 0, 0, 0);
    detail->setSpacing(2);
    m_detailTitleLabel = QVMakeLabel(QString(), 13, true, m_popoverDetailView);
    m_batteryDetailLabel = QVMakeLabel(QString(), 12, false, m_popoverDetailView);
    m_chargingDetailLabel = QVMakeLabel(QString(), 12, false, m_popoverDetailView);
    m_fullychargedDetailLabel = QVMakeLabel(QString(), 12, false, m_popoverDetailView);
    for (QLabel* label : {m_detailTitleLabel.data(), m_batteryDetailLabel.data(), m_chargingDetailLabel.data(),
                          m_fullychargedDetailLabel.data()})
        detail->addWidget(label);
    m_popoverNoDataView = new QWidget;
    auto* noData = new QVBoxLayout(m_popoverNoDataView);
    noData->setContentsMargins(0, 0, 0, 0);
    m_nodataTitleLabel = QVMakeLabel(QString(), 13, true, m_popoverNoDataView);
    noData->addWidget(m_nodataTitleLabel);
    m_popoverNoDataView->setParent(makePopover(m_popoverDetailView));
    m_popoverNoDataView->hide();

    QObject::connect(m_timeControl, &KZSegmentedControl::activated, this, [this] { didChangeTimeControl(); });
}

void QVPowerHistoryGraphViewController::kz_viewDidLoad()
{
    QVGraphViewController::kz_viewDidLoad();
    m_timeControl->setSelectedSegment(m_initialSegment);
    m_graphView->setShowsLabels(true);
    m_graphView->setBarMargin(5);
    m_graphView->setMaxValuePadding(0);
    m_graphView->setAnimated(m_animationsEnabled);
    m_graphView->setDataSource(this);
    m_graphView->setDelegate(this);
    m_snapshotCalculator = std::make_unique<QVSnapshotCalculator>(store());
    m_colorsArray = {QColor::fromRgbF(0.9059f, 0.298f, 0.2353f), QColor::fromRgbF(1.0f, 0.8f, 0.0f),
                     QColor::fromRgbF(0.298f, 0.851f, 0.3922f)};
    fullReload();
}

void QVPowerHistoryGraphViewController::setAnimationsEnabled(bool enabled)
{
    m_animationsEnabled = enabled;
    if (m_graphView)
        m_graphView->setAnimated(enabled);
}

int QVPowerHistoryGraphViewController::selectedSegment() const
{
    return m_timeControl ? m_timeControl->selectedSegment() : m_initialSegment;
}

void QVPowerHistoryGraphViewController::setSelectedSegment(int segment)
{
    m_initialSegment = segment;
    if (m_timeControl)
        m_timeControl->setSelectedSegment(segment);
}

void QVPowerHistoryGraphViewController::fullReload()
{
    m_dateFormatter = std::make_unique<KZDateFormatter>();
    m_popoverLabelDateFormatter = std::make_unique<KZDateFormatter>(*m_dateFormatter);
    reload();
}

QString QVPowerHistoryGraphViewController::rangeText() const
{
    switch (selectedSegment()) {
    case Day:
        return m_currentDateRange.startDateStringWithFormat(QStringLiteral("EEE, MMM d, ''yy"));
    case Week:
        return m_currentDateRange.rangeStringWithFormat(QStringLiteral("MM/dd/yy"));
    case Month:
        return m_currentDateRange.startDateStringWithFormat(QStringLiteral("MMM yyyy"));
    case Year:
        return m_currentDateRange.startDateStringWithFormat(QStringLiteral("yyyy"));
    default:
        return QStringLiteral("---");
    }
}

// The calculator belongs to this controller and answers nothing once it is gone, so its handlers
// may use `this`.
void QVPowerHistoryGraphViewController::reload()
{
    const int segment = selectedSegment();
    beginLoading();
    if (segment < Day || segment > Year) {
        m_currentDateRange = QVDateRange();
        showResults({}, {});
        return;
    }
    m_dateFormatter->setDateFormat(QString::fromLatin1(kSegments[segment].barFormat));
    m_currentDateRange = rangeForSegment(segment, page());
    m_snapshotCalculator->calculateWithDateRange(
        m_currentDateRange, kSegments[segment].interval,
        [this](const QList<QVChartItem>& items) { showResults(items, {}); },
        [this](const QString& error) { showResults({}, error); });
}

// On a failure the totals keep the last figures they showed.
void QVPowerHistoryGraphViewController::showResults(const QList<QVChartItem>& items, const QString& error)
{
    m_results = items;
    m_graphView->reload();
    dateRangeLabel()->setText(rangeText());
    if (error.isEmpty())
        updateTotals();
    finishLoading(error);
}

void QVPowerHistoryGraphViewController::updateTotals()
{
    float sums[3] = {0, 0, 0};
    for (const QVChartItem& item : m_results) {
        const QList<double> values = item.values();
        for (int j = 0; j < 3 && j < values.size(); ++j)
            sums[j] += static_cast<float>(values.at(j));
    }
    m_totalBatteryLabel->setText(m_timeFormatter.stringFromTimeInterval(sums[0]));
    m_totalChargingLabel->setText(m_timeFormatter.stringFromTimeInterval(sums[1]));
    m_totalChargedLabel->setText(m_timeFormatter.stringFromTimeInterval(sums[2]));
}

void QVPowerHistoryGraphViewController::didChangeTimeControl()
{
    setPage(0);
    reload();
}

qint64 QVPowerHistoryGraphViewController::numberOfBarsInBarGraph(KZStackedBarGraph*)
{
    return m_results.size();
}

QList<double> QVPowerHistoryGraphViewController::valuesForBarAtIndex(KZStackedBarGraph*, qint64 index)
{
    return m_results.value(index).values();
}

std::optional<QString> QVPowerHistoryGraphViewController::titleForBarAtIndex(KZStackedBarGraph*, qint64 index)
{
    return m_dateFormatter->stringFromDate(m_results.value(index).date());
}

std::optional<QColor> QVPowerHistoryGraphViewController::backgroundColorForBarAtIndex(KZStackedBarGraph*, qint64)
{
    return QVBarBackgroundColor();
}

std::optional<QColor> QVPowerHistoryGraphViewController::foregroundColorForBarAtIndex(KZStackedBarGraph*, qint64,
                                                                                     qint64 withItem)
{
    return m_colorsArray.value(withItem, QColor(Qt::black));
}

std::optional<double> QVPowerHistoryGraphViewController::animationDurationForBarAtIndex(KZStackedBarGraph* graph,
                                                                                       qint64 index)
{
    return graph->animationDuration() * index * 0.15;
}

QString QVPowerHistoryGraphViewController::popoverDateText(const QVChartItem& item)
{
    const int segment = qBound(0, selectedSegment(), 3);
    m_popoverLabelDateFormatter->setDateFormat(QString::fromLatin1(kSegments[segment].popoverFormat));
    return m_popoverLabelDateFormatter->stringFromDate(item.date());
}

std::optional<QString> QVPowerHistoryGraphViewController::accessibleDescriptionForBarAtIndex(KZStackedBarGraph*,
                                                                                            qint64 index)
{
    const QVChartItem item = m_results.value(index);
    const QString date = popoverDateText(item);
    QStringList lines;
    lines << (item.total() != 0 ? QStringLiteral("%1 - %2 recorded").arg(date, m_timeFormatter.stringFromTimeInterval(item.total()))
                                : QStringLiteral("%1 - No Data").arg(date));
    const QList<double> values = item.values();
    for (int j = 0; j < 3; ++j)
        lines << QStringLiteral("%1: %2").arg(QString::fromLatin1(kStateNames[j]),
                                              m_timeFormatter.stringFromTimeInterval(values.value(j)));
    return lines.join(QLatin1Char('\n'));
}

void QVPowerHistoryGraphViewController::didHoverOverBarAtIndex(KZStackedBarGraph*, qint64 index, qint64 valueIndex)
{
    dispatchToMainThread(this, [this, index, valueIndex] { showHover(index, valueIndex); });
}

void QVPowerHistoryGraphViewController::showHover(qint64 index, qint64 valueIndex)
{
    if (index == KZNotFound || index < 0 || index >= m_results.size()) {
        chartPopover()->close();
        return;
    }
    QLabel* details[] = {m_batteryDetailLabel, m_chargingDetailLabel, m_fullychargedDetailLabel};
    for (QLabel* label : details)
        label->setFont(KZSystemFont(12));
    if (valueIndex != KZNotFound && valueIndex >= 0 && valueIndex < 3)
        details[valueIndex]->setFont(KZBoldSystemFont(12));

    const QVChartItem& item = m_results.at(index);
    const QList<double> values = item.values();
    for (int j = 0; j < 3; ++j)
        details[j]->setText(QStringLiteral("%1: %2").arg(QString::fromLatin1(kStateNames[j]),
                                                         m_timeFormatter.stringFromTimeInterval(values.value(j))));
    const QString date = popoverDateText(item);
    if (item.total() != 0)
        m_detailTitleLabel->setText(
            QStringLiteral("%1 - %2 recorded").arg(date, m_timeFormatter.stringFromTimeInterval(item.total())));
    else
        m_nodataTitleLabel->setText(date);

    QWidget* content = item.total() <= 0 ? m_popoverNoDataView.data() : m_popoverDetailView.data();
    if (chartPopover()->contentView() != content)
        chartPopover()->setContentView(content);
    chartPopover()->showRelativeToRect(m_graphView->rectForBarAtIndex(index), m_graphView);
}
