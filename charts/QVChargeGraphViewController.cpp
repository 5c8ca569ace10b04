#include "charts/QVChargeGraphViewController.h"

#include "charts/KZPopover.h"
#include "charts/QVChartWidgets.h"
#include "history/calculators/QVChargeDataCalculator.h"
#include "menubar/QVColorStateManager.h"
#include "menubar/ThemeColors.h"
#include "platform/dispatch/MainThread.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QToolButton>
#include <QVBoxLayout>

QVChargeGraphViewController::QVChargeGraphViewController(QVHistoryStore* store, QObject* parent)
    : QVGraphViewController(store, parent)
{
}

QVChargeGraphViewController::~QVChargeGraphViewController()
{
    if (m_graphView) {
        m_graphView->setDataSource(nullptr);
        m_graphView->setDelegate(nullptr);
    }
    delete m_chartPopover.data();
}

void QVChargeGraphViewController::loadView()
{
    auto* view = new QWidget;
    view->setObjectName(QStringLiteral("QVChargeGraphViewController"));
    setView(view);

    auto* layout = new QVBoxLayout(view);
    layout->setContentsMargins(16, 8, 16, 10);
    layout->setSpacing(8);

    auto* header = new QHBoxLayout;
    m_prevButton = QVMakeArrowButton(Qt::LeftArrow, QStringLiteral("Previous day"), view);
    m_nextButton = QVMakeArrowButton(Qt::RightArrow, QStringLiteral("Next day"), view);
    m_dateRangeLabel = QVMakeLabel(QStringLiteral("---"), 13, true, view);
    m_dateRangeLabel->setAccessibleName(QStringLiteral("Day shown"));
    header->addStretch(1);
    header->addWidget(m_prevButton);
    header->addWidget(m_dateRangeLabel);
    header->addWidget(m_nextButton);
    header->addStretch(1);
    layout->addLayout(header);

    auto* plot = new QGridLayout;
    m_graphView = new KZStackedBarGraph(view);
    m_graphView->setAccessibleName(QStringLiteral("Charge history"));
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

    m_chartPopover = new KZPopover;
    m_popoverTitleLabel = QVMakeLabel(QString(), 13, true, nullptr);
    m_chartPopover->setContentView(m_popoverTitleLabel);

    QObject::connect(m_prevButton, &QToolButton::clicked, this, [this] { goBack(); });
    QObject::connect(m_nextButton, &QToolButton::clicked, this, [this] { goNext(); });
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

void QVChargeGraphViewController::refresh(QObject* sender)
{
    Q_UNUSED(sender);
    if (!isViewLoaded())
        return;
    reload();
}

void QVChargeGraphViewController::reload()
{
    m_dateFormatter->setDateFormat(QStringLiteral("ha"));
    m_currentDateRange = QVDateRange::dateRangeForDayWithOffset(m_page);
    m_resultsArrived = false;
    const quint64 reloadNumber = ++m_reloadCount;
    QPointer<QVChargeGraphViewController> self(this);
    m_dataCalculator->calculateWithDateRange(m_currentDateRange, 1, [self](const QList<QVChartItem>& items) {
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

void QVChargeGraphViewController::applyResults(const QList<QVChartItem>& items)
{
    m_resultsArrived = true;
    m_errorText.clear();
    m_results = items;
    m_errorLabel->hide();
    m_graphView->reload();
    m_graphView->show();
    m_loadingIndicator->hide();
    m_dateRangeLabel->setText(m_currentDateRange.startDateStringWithFormat(QStringLiteral("EEE, MMM d, ''yy")));
    emit resultsDidLoad();
}

// The history could not be read: the reason instead of an empty chart.
void QVChargeGraphViewController::showError(const QString& error)
{
    m_resultsArrived = true;
    m_errorText = error;
    m_results.clear();
    m_graphView->reload();
    m_graphView->hide();
    m_loadingIndicator->hide();
    m_errorLabel->setText(error);
    m_errorLabel->show();
    m_dateRangeLabel->setText(m_currentDateRange.startDateStringWithFormat(QStringLiteral("EEE, MMM d, ''yy")));
    emit resultsDidLoad();
}

void QVChargeGraphViewController::goBack()
{
    m_page += 1;
    reload();
}

void QVChargeGraphViewController::goNext()
{
    const qint64 previous = m_page;
    m_page = qMax<qint64>(0, m_page - 1);
    if (m_page != previous)
        reload();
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
    QPointer<QVChargeGraphViewController> self(this);
    dispatchToMainThread([self, index] {
        if (self)
            self->showHover(index);
    });
}

void QVChargeGraphViewController::showHover(qint64 index)
{
    if (index == KZNotFound || index < 0 || index >= m_results.size()) {
        m_chartPopover->close();
        return;
    }
    m_popoverTitleLabel->setText(popoverText(index));
    m_chartPopover->showRelativeToRect(m_graphView->rectForBarAtIndex(index), m_graphView);
}
