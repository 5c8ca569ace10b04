#pragma once

#include "charts/KZPopover.h"
#include "toolkit/KZViewController.h"

#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QString>
#include <QTimer>
#include <QToolButton>

#include <memory>

class QGridLayout;
class QHBoxLayout;
class QVBoxLayout;
class QVHistoryStore;

// The common base of the history views of the chart window, and their skeleton: a column with an
// optional paging header (‹ range ›), the plot (the graph, with the loading indicator and the error
// text in its place), and the popover of the item under the mouse. A view builds its own graph, its
// header controls and its popover's content, asks for its data, and hands back what arrived; the
// base shows the graph, the indicator or the error. A view that has been switched away from
// refreshes itself on every later appearance.
class QVGraphViewController : public KZViewController {
    Q_OBJECT
public:
    // The views read `store` (the application's shared store when none is given).
    explicit QVGraphViewController(std::shared_ptr<QVHistoryStore> store = nullptr, QObject* parent = nullptr);
    ~QVGraphViewController() override;

    // The chart window's title while this view shows; empty here.
    virtual QString windowTitle() const { return {}; }
    bool needsReload() const { return m_needsReload; }

    // Reloads the view's data once its view is loaded (reload()).
    virtual void refresh(QObject* sender = nullptr);

    // Whether the graph animates when it reloads (on by default; off for pictures).
    virtual void setAnimationsEnabled(bool enabled) { Q_UNUSED(enabled); }
    // True once the data of the latest reload is shown (or its failure); always for a view that
    // reads its data at once.
    bool hasResults() const { return m_resultsArrived; }
    // Why the latest reload shows no chart (the store could not be read); empty otherwise.
    QString errorText() const { return m_errorText; }

    // How long a reload waits for its data before the loading indicator takes the graph's place
    // (200 ms). Data that arrive sooner never show it.
    int loadingIndicatorDelay() const { return m_loadingDelay.interval(); }
    void setLoadingIndicatorDelay(int ms) { m_loadingDelay.setInterval(ms); }

    // Paging, for the views with a paging header: page 0 is the latest range, 1 the one before.
    qint64 page() const { return m_page; }
    // Sets the page without reloading (for a view that has not loaded yet).
    void setPage(qint64 page) { m_page = qMax<qint64>(0, page); }
    // One range further back; one range nearer (none past the latest).
    void goBack();
    void goNext();

    // The skeleton's widgets; null where a view has none (the health view has no header, no
    // loading indicator and no error text).
    QLabel* dateRangeLabel() const { return m_dateRangeLabel; }
    QToolButton* prevButton() const { return m_prevButton; }
    QToolButton* nextButton() const { return m_nextButton; }
    QProgressBar* loadingIndicator() const { return m_loadingIndicator; }
    // The text shown while a calculation could not be read, hidden otherwise.
    QLabel* errorLabel() const { return m_errorLabel; }
    KZPopover* chartPopover() const { return m_chartPopover; }

    void kz_viewWillAppear() override;
    void kz_viewWillDisappear() override;

    std::shared_ptr<QVHistoryStore> store() const;

signals:
    // The data of a reload has arrived and is shown.
    void resultsDidLoad();

protected:
    // Asks for the view's data (the view is loaded); here only a log line.
    virtual void reload();

    // Building the view (in loadView). The view, named `objectName`: a column with the side margins of
    // the chart window, `topMargin` above and `spacing` between its rows.
    QVBoxLayout* makeColumnView(const QString& objectName, int topMargin, int spacing);
    // The paging header: the previous and next buttons (named `previousName` and `nextName`) around
    // the range label (named `rangeName`), centred or at the left. Returns the row, for more controls
    // at its right end.
    QHBoxLayout* addPagingHeader(QVBoxLayout* column, const QString& previousName, const QString& nextName,
                                 const QString& rangeName, bool centred);
    // The plot: `graph` (named `accessibleName`, at least 120 high), taking the column's spare height;
    // with `loads`, the loading indicator and the error text share its place. Returns the plot's grid
    // for more widgets over the graph (cell 0, 0).
    QGridLayout* addPlot(QVBoxLayout* column, QWidget* graph, const QString& accessibleName, bool loads);
    // The popover, showing `content`; it lives as long as this controller.
    KZPopover* makePopover(QWidget* content);

    // Loading. A reload has asked for its data: after the delay, the loading indicator replaces the
    // graph unless the data have arrived.
    void beginLoading();
    // The data have arrived (`error` empty: the graph shows) or could not be read (the error text
    // shows in the graph's place); announces resultsDidLoad.
    void finishLoading(const QString& error = {});

private:
    void showLoadingIndicator();

    std::shared_ptr<QVHistoryStore> m_store;
    bool m_needsReload = false;
    bool m_resultsArrived = true;
    QString m_errorText;
    QTimer m_loadingDelay;
    qint64 m_page = 0;

    QPointer<QWidget> m_plotView;
    QPointer<QProgressBar> m_loadingIndicator;
    QPointer<QLabel> m_errorLabel;
    QPointer<QLabel> m_dateRangeLabel;
    QPointer<QToolButton> m_prevButton;
    QPointer<QToolButton> m_nextButton;
    QPointer<KZPopover> m_chartPopover;
};
