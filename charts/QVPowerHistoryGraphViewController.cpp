#include "charts/QVPowerHistoryGraphViewController.h"

#include "charts/KZChartFonts.h"
#include "charts/KZPopover.h"
#include "charts/KZSegmentedControl.h"
#include "charts/QVChartWidgets.h"
#include "history/calculators/QVSnapshotCalculator.h"
#include "platform/dispatch/MainThread.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QToolButton>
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

QVPowerHistoryGraphViewController::QVPowerHistoryGraphViewController(QVHistoryStore* store, QObject* parent)
    : QVGraphViewController(store, parent)
{
}

QVPowerHistoryGraphViewController::~QVPowerHistoryGraphViewController()
{
    if (m_graphView) {
        m_graphView->setDataSource(nullptr);
        m_graphView->setDelegate(nullptr);
    }
    delete m_chartPopover.data();
}

void QVPowerHistoryGraphViewController::loadView()
{
    auto* view = new QWidget;
    view->setObjectName(QStringLiteral("QVPowerHistoryGraphViewController"));
    setView(view);

    auto* layout = new QVBoxLayout(view);
    layout->setContentsMargins(16, 8, 16, 10);
    layout->setSpacing(8);

    auto* header = new QHBoxLayout;
    m_prevButton = QVMakeArrowButton(Qt::LeftArrow, QStringLiteral("Previous"), view);
    m_nextButton = QVMakeArrowButton(Qt::RightArrow, QStringLiteral("Next"), view);
    m_dateRangeLabel = QVMakeLabel(QStringLiteral("---"), 13, true, view);
    m_dateRangeLabel->setAccessibleName(QStringLiteral("Range shown"));
    m_timeControl = new KZSegmentedControl({"Day", "Week", "Month", "Year"}, view);
    m_timeControl->setAccessibleName(QStringLiteral("Range"));
    header->addWidget(m_prevButton);
    header->addWidget(m_dateRangeLabel);
    header->addWidget(m_nextButton);
    header->addStretch(1);
    header->addWidget(m_timeControl);
    layout->addLayout(header);

    auto* plot = new QGridLayout;
    m_graphView = new KZStackedBarGraph(view);
    m_graphView->setAccessibleName(QStringLiteral("Power history"));
    m_graphView->setMinimumHeight(120);
    m_loadingIndicator = QVMakeLoadingIndicator(view);
    m_errorLabel = QVMakeLabel(QString(), 12, false, view, QColor(0x80, 0x20, 0x20));
    m_errorLabel->setWordWrap(true);
    m_errorLabel->setAlignment(Qt::AlignCenter);
    m_errorLabel->hide();
    plot->addWidget(m_graphView, 0, 0);
    plot->addWidget(m_loadingIndicator, 0, 0, Qt::AlignCenter);
    plot->addWidget(m_errorLabel, 0, 0, Qt::AlignCenter);
    layout->addLayout(plot, 1);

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
    layout->addLayout(totals);

    // The popover and its two contents.
    m_chartPopover = new KZPopover;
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
    m_chartPopover->setContentView(m_popoverDetailView);
    m_popoverNoDataView->setParent(m_chartPopover);
    m_popoverNoDataView->hide();

    QObject::connect(m_prevButton, &QToolButton::clicked, this, [this] { goBack(); });
    QObject::connect(m_nextButton, &QToolButton::clicked, this, [this] { goNext(); });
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

void QVPowerHistoryGraphViewController::refresh(QObject* sender)
{
    Q_UNUSED(sender);
    if (!isViewLoaded())
        return;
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

void QVPowerHistoryGraphViewController::reload()
{
    const int segment = selectedSegment();
    m_resultsArrived = false;
    const quint64 reloadNumber = ++m_reloadCount;
    if (segment < Day || segment > Year) {
        m_currentDateRange = QVDateRange();
        m_dateRangeLabel->setText(QStringLiteral("---"));
        applyResults({});
        return;
    }
    m_dateFormatter->setDateFormat(QString::fromLatin1(kSegments[segment].barFormat));
    m_currentDateRange = rangeForSegment(segment, m_page);
    QPointer<QVPowerHistoryGraphViewController> self(this);
    m_snapshotCalculator->calculateWithDateRange(m_currentDateRange, kSegments[segment].interval,
                                                 [self](const QList<QVChartItem>& items) {
                                                     if (self)
                                                         self->applyResults(items);
                                                 },
                                                 [self](const QString& error) {
                                                     if (self)
                                                         self->showError(error);
                                                 });
    dispatchAfter(0.2, [self, reloadNumber] {
        if (!self || self->m_resultsArrived || self->m_reloadCount != reloadNumber)
            return;
        self->m_graphView->hide();
        self->m_loadingIndicator->show();
    });
}

void QVPowerHistoryGraphViewController::applyResults(const QList<QVChartItem>& items)
{
    m_resultsArrived = true;
    m_errorText.clear();
    m_results = items;
    m_errorLabel->hide();
    m_graphView->reload();
    m_graphView->show();
    m_loadingIndicator->hide();
    m_dateRangeLabel->setText(rangeText());
    updateTotals();
    emit resultsDidLoad();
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

// The history could not be read: the reason instead of an empty chart.
void QVPowerHistoryGraphViewController::showError(const QString& error)
{
    m_resultsArrived = true;
    m_errorText = error;
    m_results.clear();
    m_graphView->reload();
    m_graphView->hide();
    m_loadingIndicator->hide();
    m_errorLabel->setText(error);
    m_errorLabel->show();
    m_dateRangeLabel->setText(rangeText());
    emit resultsDidLoad();
}

void QVPowerHistoryGraphViewController::goBack()
{
    m_page += 1;
    reload();
}

void QVPowerHistoryGraphViewController::goNext()
{
    const qint64 previous = m_page;
    m_page = qMax<qint64>(0, m_page - 1);
    if (m_page != previous)
        reload();
}

void QVPowerHistoryGraphViewController::didChangeTimeControl()
{
    m_page = 0;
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
    QPointer<QVPowerHistoryGraphViewController> self(this);
    dispatchToMainThread([self, index, valueIndex] {
        if (self)
            self->showHover(index, valueIndex);
    });
}

void QVPowerHistoryGraphViewController::showHover(qint64 index, qint64 valueIndex)
{
    if (index == KZNotFound || index < 0 || index >= m_results.size()) {
        m_chartPopover->close();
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
    if (m_chartPopover->contentView() != content)
        m_chartPopover->setContentView(content);
    m_chartPopover->showRelativeToRect(m_graphView->rectForBarAtIndex(index), m_graphView);
}
