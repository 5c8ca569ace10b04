/*
 * A common base for the history views. It holds the store, the page offset, the shared widgets
 * (paging header, plot with loading indicator and error label, popover) and the loading sequence.
 * A subclass builds its widgets with makeColumnView, addPagingHeader, addPlot and makePopover,
 * overrides reload, and reports an asynchronous answer with beginLoading followed by
 * finishLoading. The single-shot timer shows the loading indicator only if an answer takes longer
 * than 200 ms. m_needsReload makes a view that was hidden refresh when it appears again.
 */
#include "charts/QVGraphViewController.h"

#include "charts/KZPopover.h"
#include "charts/QVChartWidgets.h"
#include "history/store/QVHistoryStore.h"
#include "platform/log/Log.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QToolButton>
#include <QVBoxLayout>

QVGraphViewController::QVGraphViewController(std::shared_ptr<QVHistoryStore> store, QObject* parent)
    : KZViewController(parent)
    , m_store(store)
{
    m_loadingDelay.setSingleShot(true);
    m_loadingDelay.setTimerType(Qt::PreciseTimer);
    m_loadingDelay.setInterval(200);
    // With this object as the context, the connection ends when the controller is destroyed.
    QObject::connect(&m_loadingDelay, &QTimer::timeout, this, [this] { showLoadingIndicator(); });
}

// The popover is a window of its own, not a child of the view.
QVGraphViewController::~QVGraphViewController()
{
    // QPointer::data() is null once the popover has been deleted elsewhere, and deleting null does
    // nothing.
    delete m_chartPopover.data();
}

std::shared_ptr<QVHistoryStore> QVGraphViewController::store() const
{
    // Each call falls back to the shared store while no store was given.
    return m_store ? m_store : QVHistoryStore::sharedStore();
}

void QVGraphViewController::refresh(QObject* sender)
{
    Q_UNUSED(sender);
    // Before the view is loaded nothing happens; the subclass's kz_viewDidLoad performs the first
    // load.
    if (isViewLoaded())
        reload();
}

void QVGraphViewController::reload()
{
    // Subclasses replace this; the base only logs.
    QVLog(QStringLiteral("Missing refresh implementation"));
}

void QVGraphViewController::kz_viewWillAppear()
{
    KZViewController::kz_viewWillAppear();
    if (m_needsReload)
        refresh(nullptr);
}

void QVGraphViewController::kz_viewWillDisappear()
{
    KZViewController::kz_viewWillDisappear();
    // Set on every disappearance, so the next appearance refreshes the view.
    m_needsReload = true;
}

void QVGraphViewController::goBack()
{
    // The page counts steps back from the present: going from 0 to 1 shows one step earlier.
    m_page += 1;
    reload();
}

void QVGraphViewController::goNext()
{
    const qint64 previous = m_page;
    // The page never drops below 0: from 1 it goes to 0 and reloads, while at 0 nothing reloads.
    m_page = qMax<qint64>(0, m_page - 1);
    if (m_page != previous)
        reload();
}

QVBoxLayout* QVGraphViewController::makeColumnView(const QString& objectName, int topMargin, int spacing)
{
    auto* view = new QWidget;
    view->setObjectName(objectName);
    setView(view);
    auto* column = new QVBoxLayout(view);
    column->setContentsMargins(16, topMargin, 16, 10);
    column->setSpacing(spacing);
    return column;
}

QHBoxLayout* QVGraphViewController::addPagingHeader(QVBoxLayout* column, const QString& previousName,
                                                    const QString& nextName, const QString& rangeName, bool centred)
{
    QWidget* view = column->parentWidget();
    auto* header = new QHBoxLayout;
    m_prevButton = QVMakeArrowButton(Qt::LeftArrow, previousName, view);
    m_nextButton = QVMakeArrowButton(Qt::RightArrow, nextName, view);
    m_dateRangeLabel = QVMakeLabel(QStringLiteral("---"), 13, true, view);
    m_dateRangeLabel->setAccessibleName(rangeName);
    // When centred, a leading stretch balances the trailing one; otherwise the header sits at the
    // left.
    if (centred)
        header->addStretch(1);
    header->addWidget(m_prevButton);
    header->addWidget(m_dateRangeLabel);
    header->addWidget(m_nextButton);
    header->addStretch(1);
    column->addLayout(header);

    QObject::connect(m_prevButton, &QToolButton::clicked, this, [this] { goBack(); });
    QObject::connect(m_nextButton, &QToolButton::clicked, this, [this] { goNext(); });
    return header;
}

QGridLayout* QVGraphViewController::addPlot(QVBoxLayout* column, QWidget* graph, const QString& accessibleName,
                                            bool loads)
{
    QWidget* view = column->parentWidget();
    auto* plot = new QGridLayout;
    // Loading and errors hide and show this widget, so it must be set before beginLoading runs.
    m_plotView = graph;
    graph->setAccessibleName(accessibleName);
    graph->setMinimumHeight(120);
    plot->addWidget(graph, 0, 0);
    if (loads) {
        m_loadingIndicator = QVMakeLoadingIndicator(view);
        m_errorLabel = QVMakeLabel(QString(), 12, false, view, QColor(0x80, 0x20, 0x20));
        m_errorLabel->setWordWrap(true);
        m_errorLabel->setAlignment(Qt::AlignCenter);
        m_errorLabel->hide();
        // All three widgets share cell (0, 0), so the indicator and the error overlay the graph's
        // place.
        plot->addWidget(m_loadingIndicator, 0, 0, Qt::AlignCenter);
        plot->addWidget(m_errorLabel, 0, 0, Qt::AlignCenter);
    }
    // A stretch of 1 gives the plot the column's spare height.
    column->addLayout(plot, 1);
    return plot;
}

KZPopover* QVGraphViewController::makePopover(QWidget* content)
{
    // The popover has no parent; the destructor deletes it.
    m_chartPopover = new KZPopover;
    m_chartPopover->setContentView(content);
    return m_chartPopover;
}

void QVGraphViewController::beginLoading()
{
    // This clears any earlier answer's flag, so a timeout shows the indicator again for this
    // reload.
    m_resultsArrived = false;
    m_loadingDelay.start();
}

// Only while the latest reload still waits: finishLoading() stops the timer, and a new reload
// starts it again.
void QVGraphViewController::showLoadingIndicator()
{
    // There is no indicator when addPlot ran without `loads`.
    if (m_resultsArrived || !m_loadingIndicator)
        return;
    m_plotView->hide();
    m_loadingIndicator->show();
}

void QVGraphViewController::finishLoading(const QString& error)
{
    // Stopping the timer first means a timeout cannot hide the plot after the answer has arrived.
    m_loadingDelay.stop();
    m_resultsArrived = true;
    m_errorText = error;
    if (m_loadingIndicator)
        m_loadingIndicator->hide();
    if (m_errorLabel) {
        m_errorLabel->setText(error);
        // An empty error hides the label and shows the plot; any other text shows the label and
        // hides the plot.
        m_errorLabel->setVisible(!error.isEmpty());
    }
    m_plotView->setVisible(error.isEmpty());
    emit resultsDidLoad();
}
