/*
 * Shows one day of charge history as hourly bars. loadView builds the paging header, the bar plot
 * and a popover holding a single label. kz_viewDidLoad creates the charge calculator and fixes the
 * graph's scale before the first reload. Each reload asks that calculator for the day at offset
 * page(), and the base class's calculate and showResults pass the answer to the graph. Bar
 * colours, accessible descriptions and the hover popover all read the item at a bar's index from
 * results(), so they follow the latest answer.
 */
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
    : QVBarGraphViewController(store, parent)
{
}

QVChargeGraphViewController::~QVChargeGraphViewController() = default;

void QVChargeGraphViewController::loadView()
{
    QVBoxLayout* column = makeColumnView(QStringLiteral("QVChargeGraphViewController"), 8, 8);
    addPagingHeader(column, QStringLiteral("Previous day"), QStringLiteral("Next day"), QStringLiteral("Day shown"),
                    true);
    addBarPlot(column, QStringLiteral("Charge history"));

    // The label is made without a parent; makePopover then sets it as the popover's content.
    m_popoverTitleLabel = QVMakeLabel(QString(), 13, true, nullptr);
    makePopover(m_popoverTitleLabel);
}

void QVChargeGraphViewController::kz_viewDidLoad()
{
    QVBarGraphViewController::kz_viewDidLoad();
    // The calculator reads store(), which falls back to the shared store when none was given, and
    // it must exist before fullReload, because reload dereferences it.
    m_dataCalculator = std::make_unique<QVChargeDataCalculator>(store());
    graphView()->setBarMargin(1);
    // Charge levels are fractions of full, so the scale is fixed at 1: a bar of 0.5 fills half the
    // height whatever the day's highest value is.
    graphView()->setCustomMaxValue(1);
    fullReload();
}

void QVChargeGraphViewController::reload()
{
    // Both formats are set on every reload because fullReload replaces both formatters before it
    // reloads.
    barTitleFormatter()->setDateFormat(QStringLiteral("ha"));
    popoverFormatter()->setDateFormat(QStringLiteral("ha"));
    // calculate records the new range before it asks, and the items reach the graph through
    // showResults.
    calculate(*m_dataCalculator, QVDateRange::dateRangeForDayWithOffset(page()), 1);
}

QString QVChargeGraphViewController::rangeText() const
{
    return currentDateRange().startDateStringWithFormat(QStringLiteral("EEE, MMM d, ''yy"));
}

QColor QVChargeGraphViewController::colorForLevel(double value)
{
    // A fresh colour state manager is asked each time; state 0 maps to green, 1 to orange, and any
    // other state to red.
    switch (QVColorStateManager().colorStateWithValue(value)) {
    case 0:
        return rw_greenColor();
    case 1:
        return rw_orangeColor();
    default:
        return rw_redColor();
    }
}

std::optional<QColor> QVChargeGraphViewController::foregroundColorForBarAtIndex(KZStackedBarGraph*, qint64 index,
                                                                               qint64)
{
    // QList::value returns a default-constructed item for an index outside the results, so an
    // index past the answer still yields a colour rather than an out-of-range read.
    return colorForLevel(results().value(index).total());
}

QString QVChargeGraphViewController::popoverText(qint64 index) const
{
    const QVChartItem item = results().value(index);
    const QString hour = popoverFormatter()->stringFromDate(item.date());
    // A negative total marks an hour without data; otherwise, for example, 0.734 becomes 73.4,
    // which %0.0f prints as "73%".
    if (item.total() < 0)
        return QStringLiteral("%1 - No Data").arg(hour);
    return QStringLiteral("%1 - %2%").arg(hour, QString::asprintf("%0.0f", item.total() * 100));
}

std::optional<QString> QVChargeGraphViewController::accessibleDescriptionForBarAtIndex(KZStackedBarGraph*,
                                                                                      qint64 index)
{
    // Screen readers get the same text as the hover popover.
    return popoverText(index);
}

void QVChargeGraphViewController::didHoverOverBarAtIndex(KZStackedBarGraph*, qint64 index, qint64)
{
    // The popover and its label are changed only through showHover, which is queued with this
    // object as the context.
    dispatchToMainThread(this, [this, index] { showHover(index); });
}

void QVChargeGraphViewController::showHover(qint64 index)
{
    // Any index without an item, KZNotFound included, closes the popover so that it never keeps
    // text from another bar.
    if (index == KZNotFound || index < 0 || index >= results().size()) {
        chartPopover()->close();
        return;
    }
    m_popoverTitleLabel->setText(popoverText(index));
    chartPopover()->showRelativeToRect(graphView()->rectForBarAtIndex(index), graphView());
}
