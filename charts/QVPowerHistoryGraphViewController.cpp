/*
 * Builds and drives the power history view. loadView lays out a paging header with a
 * Day/Week/Month/Year segmented control, the bar plot, a row of three totals, and a popover with a
 * detail content and a no-data content. kz_viewDidLoad restores the chosen segment, creates the
 * snapshot calculator on the shared store and the bar colours, then reloads. Each reload takes the
 * segment's date range and bar interval from kSegments and passes them to the base class's
 * calculate. When results arrive, resultsWillShow sums the per-state durations into the totals,
 * and a hover is moved to the main thread, where the popover is filled from the same results and
 * placed over the hovered bar.
 */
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

// One row per segment, indexed by the Segment value: the snapshot interval passed to calculate,
// then the date patterns for the bar titles and for the popover's date.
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

// The three per-state values of a chart item, in value-index order; the colours, the totals and
// the detail labels all follow this order, with index 0 the time on battery.
const char* const kStateNames[] = {"On Battery", "Charging", "Fully Charged"};

// Any segment other than Week, Month and Year falls to the day range, including -1 when nothing is
// selected.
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

// A 10 by 10 square with no text; autoFillBackground makes the label paint itself with the
// palette's Window colour, so that colour is the whole swatch.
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
    : QVBarGraphViewController(store, parent)
{
}

QVPowerHistoryGraphViewController::~QVPowerHistoryGraphViewController() = default;

// The segmented control goes into the row returned by addPagingHeader, after the range label, and
// the totals row is added after the plot so that it sits under the graph.
void QVPowerHistoryGraphViewController::loadView()
{
    QVBoxLayout* column = makeColumnView(QStringLiteral("QVPowerHistoryGraphViewController"), 8, 8);
    QWidget* view = column->parentWidget();
    QHBoxLayout* header =
        addPagingHeader(column, QStringLiteral("Previous"), QStringLiteral("Next"), QStringLiteral("Range shown"), false);
    m_timeControl = new KZSegmentedControl({"Day", "Week", "Month", "Year"}, view);
    m_timeControl->setAccessibleName(QStringLiteral("Range"));
    header->addWidget(m_timeControl);
    addBarPlot(column, QStringLiteral("Power history"));

    auto* totals = new QHBoxLayout;
    totals->setSpacing(6);
    const QColor stateColors[] = {QColor::fromRgbF(0.9059f, 0.298f, 0.2353f), QColor::fromRgbF(1.0f, 0.8f, 0.0f),
                                  QColor::fromRgbF(0.298f, 0.851f, 0.3922f)};
    // Pointers to the members, so the loop can store each total label; j walks battery, charging
    // and fully charged in step with kStateNames and stateColors.
    QPointer<QLabel>* targets[] = {&m_totalBatteryLabel, &m_totalChargingLabel, &m_totalChargedLabel};
    totals->addStretch(1);
    for (int j = 0; j < 3; ++j) {
        totals->addWidget(legendSwatch(stateColors[j], view));
        totals->addWidget(QVMakeLabel(QString::fromLatin1(kStateNames[j]) + QLatin1Char(':'), 12, false, view));
        // Shows 0m until updateTotals fills it after the first successful load.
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
    // The detail content is a title and one line per state; showHover fills them and bolds the
    // line of the hovered stack segment.
    m_detailTitleLabel = QVMakeLabel(QString(), 13, true, m_popoverDetailView);
    m_batteryDetailLabel = QVMakeLabel(QString(), 12, false, m_popoverDetailView);
    m_chargingDetailLabel = QVMakeLabel(QString(), 12, false, m_popoverDetailView);
    m_fullychargedDetailLabel = QVMakeLabel(QString(), 12, false, m_popoverDetailView);
    for (QLabel* label : {m_detailTitleLabel.data(), m_batteryDetailLabel.data(), m_chargingDetailLabel.data(),
                          m_fullychargedDetailLabel.data()})
        detail->addWidget(label);
    // The no-data content holds only the date title; showHover picks it for an item whose total is
    // not positive.
    m_popoverNoDataView = new QWidget;
    auto* noData = new QVBoxLayout(m_popoverNoDataView);
    noData->setContentsMargins(0, 0, 0, 0);
    m_nodataTitleLabel = QVMakeLabel(QString(), 13, true, m_popoverNoDataView);
    noData->addWidget(m_nodataTitleLabel);
    // The popover starts with the detail content. The no-data widget is parented to the popover,
    // so the popover owns it while it is not shown, and it stays hidden until setContentView swaps
    // it in.
    m_popoverNoDataView->setParent(makePopover(m_popoverDetailView));
    m_popoverNoDataView->hide();

    // A change of range goes through didChangeTimeControl, which resets the page before reloading.
    QObject::connect(m_timeControl, &KZSegmentedControl::activated, this, [this] { didChangeTimeControl(); });
}

// The calculator is created here, after the segment is restored and before fullReload, because
// reload dereferences m_snapshotCalculator without a check.
void QVPowerHistoryGraphViewController::kz_viewDidLoad()
{
    QVBarGraphViewController::kz_viewDidLoad();
    m_timeControl->setSelectedSegment(m_initialSegment);
    graphView()->setBarMargin(5);
    m_snapshotCalculator = std::make_unique<QVSnapshotCalculator>(store());
    // The same red, yellow and green as the legend swatches, indexed by the value index within a
    // stacked bar.
    m_colorsArray = {QColor::fromRgbF(0.9059f, 0.298f, 0.2353f), QColor::fromRgbF(1.0f, 0.8f, 0.0f),
                     QColor::fromRgbF(0.298f, 0.851f, 0.3922f)};
    fullReload();
}

int QVPowerHistoryGraphViewController::selectedSegment() const
{
    // Before loadView the control does not exist yet, so the segment stored by setSelectedSegment
    // stands in for its selection.
    return m_timeControl ? m_timeControl->selectedSegment() : m_initialSegment;
}

void QVPowerHistoryGraphViewController::setSelectedSegment(int segment)
{
    // Stored even when the control exists, so that kz_viewDidLoad can restore it on a later load;
    // no reload is started.
    m_initialSegment = segment;
    if (m_timeControl)
        m_timeControl->setSelectedSegment(segment);
}

QString QVPowerHistoryGraphViewController::rangeText() const
{
    // Day, Month and Year show the range's start date in a pattern of their own unit; Week shows
    // the whole range as two dates; a segment outside 0 to 3 shows three dashes.
    switch (selectedSegment()) {
    case Day:
        return currentDateRange().startDateStringWithFormat(QStringLiteral("EEE, MMM d, ''yy"));
    case Week:
        return currentDateRange().rangeStringWithFormat(QStringLiteral("MM/dd/yy"));
    case Month:
        return currentDateRange().startDateStringWithFormat(QStringLiteral("MMM yyyy"));
    case Year:
        return currentDateRange().startDateStringWithFormat(QStringLiteral("yyyy"));
    default:
        return QStringLiteral("---");
    }
}

void QVPowerHistoryGraphViewController::reload()
{
    const int segment = selectedSegment();
    // With no valid segment (-1 when nothing is selected), an empty range and showResults with
    // empty arguments still run the loading steps to their end; kSegments is never indexed in that
    // case.
    if (segment < Day || segment > Year) {
        setCurrentDateRange(QVDateRange());
        beginLoading();
        showResults({}, {});
        return;
    }
    // The bar-title pattern is set before calculate, so the bars are labelled in the segment's
    // unit: hours for Day, month/day for Week and Month, month names for Year.
    barTitleFormatter()->setDateFormat(QString::fromLatin1(kSegments[segment].barFormat));
    calculate(*m_snapshotCalculator, rangeForSegment(segment, page()), kSegments[segment].interval);
}

void QVPowerHistoryGraphViewController::resultsWillShow(bool failed)
{
    if (!failed)
        updateTotals();
}

// Adds up each state's seconds over all bars of the range; an item with fewer than three values
// adds only those it has. For example, two bars with 3600 and 1800 seconds on battery give 5400
// for the first total, which the time formatter writes.
void QVPowerHistoryGraphViewController::updateTotals()
{
    float sums[3] = {0, 0, 0};
    const QList<QVChartItem> items = results();
    for (const QVChartItem& item : items) {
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
    // A new range always starts at the latest page: going from page 3 of Week to Month lands on
    // page 0 of Month.
    setPage(0);
    reload();
}

std::optional<QColor> QVPowerHistoryGraphViewController::foregroundColorForBarAtIndex(KZStackedBarGraph*, qint64,
                                                                                     qint64 withItem)
{
    // withItem is the value index within the stacked bar; an index past the three colours, or a
    // negative one, gets black from QList::value.
    return m_colorsArray.value(withItem, QColor(Qt::black));
}

QString QVPowerHistoryGraphViewController::popoverDateText(const QVChartItem& item)
{
    // qBound keeps -1 on the Day patterns, so kSegments is never read out of range; the shared
    // popover formatter's pattern is set on every call because it depends on the segment.
    const int segment = qBound(0, selectedSegment(), 3);
    popoverFormatter()->setDateFormat(QString::fromLatin1(kSegments[segment].popoverFormat));
    return popoverFormatter()->stringFromDate(item.date());
}

std::optional<QString> QVPowerHistoryGraphViewController::accessibleDescriptionForBarAtIndex(KZStackedBarGraph*,
                                                                                            qint64 index)
{
    // An index outside the results yields a default-constructed item; its first line then reads No
    // Data when the total is zero, and missing state values read as 0 through QList::value.
    const QVChartItem item = results().value(index);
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
    // The popover is only touched on the main thread; index and valueIndex are copied into the
    // lambda, and showHover reads the results when it runs, not when the hover happened.
    dispatchToMainThread(this, [this, index, valueIndex] { showHover(index, valueIndex); });
}

void QVPowerHistoryGraphViewController::showHover(qint64 index, qint64 valueIndex)
{
    const QList<QVChartItem> items = results();
    // An index outside the current results, KZNotFound included, closes the popover instead of
    // showing stale details.
    if (index == KZNotFound || index < 0 || index >= items.size()) {
        chartPopover()->close();
        return;
    }
    QLabel* details[] = {m_batteryDetailLabel, m_chargingDetailLabel, m_fullychargedDetailLabel};
    // All three detail labels are reset to the regular font first, so only the currently hovered
    // stack segment, when valueIndex names one of the three, stays bold.
    for (QLabel* label : details)
        label->setFont(KZSystemFont(12));
    if (valueIndex != KZNotFound && valueIndex >= 0 && valueIndex < 3)
        details[valueIndex]->setFont(KZBoldSystemFont(12));

    const QVChartItem& item = items.at(index);
    const QList<double> values = item.values();
    for (int j = 0; j < 3; ++j)
        details[j]->setText(QStringLiteral("%1: %2").arg(QString::fromLatin1(kStateNames[j]),
                                                         m_timeFormatter.stringFromTimeInterval(values.value(j))));
    const QString date = popoverDateText(item);
    // Only the title of the content that will be shown is written.
    if (item.total() != 0)
        m_detailTitleLabel->setText(
            QStringLiteral("%1 - %2 recorded").arg(date, m_timeFormatter.stringFromTimeInterval(item.total())));
    else
        m_nodataTitleLabel->setText(date);

    // A total of zero or less shows the no-data content. The content is swapped only when it
    // differs, then the popover is anchored to the hovered bar's rectangle.
    QWidget* content = item.total() <= 0 ? m_popoverNoDataView.data() : m_popoverDetailView.data();
    if (chartPopover()->contentView() != content)
        chartPopover()->setContentView(content);
    chartPopover()->showRelativeToRect(graphView()->rectForBarAtIndex(index), graphView());
}
