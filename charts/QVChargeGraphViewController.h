#pragma once

#include "charts/KZPopover.h"
#include <QLabel>
#include <QProgressBar>
#include <QToolButton>

#include "charts/KZStackedBarGraph.h"
#include "charts/QVGraphViewController.h"
#include "history/calculators/QVChartItem.h"
#include "history/calendar/KZDateFormatter.h"
#include "history/calendar/QVDateRange.h"

#include <QList>
#include <QPointer>

#include <memory>
#include <optional>

class QVChargeDataCalculator;

// Charge history: one day at a time, one bar per hour filled to the hour's average charge and
// coloured green, orange or red by it; previous and next days; a popover with the hour and its level.
class QVChargeGraphViewController : public QVGraphViewController,
                                    public KZStackedBarGraphDataSource,
                                    public KZStackedBarGraphDelegate {
    Q_OBJECT
public:
    explicit QVChargeGraphViewController(QVHistoryStore* store = nullptr, QObject* parent = nullptr);
    ~QVChargeGraphViewController() override;

    QString windowTitle() const override { return QStringLiteral("Charge History"); }
    void refresh(QObject* sender = nullptr) override;
    void setAnimationsEnabled(bool enabled) override;
    bool hasResults() const override { return m_resultsArrived; }
    QString errorText() const override { return m_errorText; }

    void goBack();
    void goNext();
    // Rebuilds the date formatters (after a change of the time zone) and reloads.
    void fullReload();

    qint64 page() const { return m_page; }
    // Sets the page without reloading (for a view that has not loaded yet).
    void setPage(qint64 page) { m_page = qMax<qint64>(0, page); }
    QVDateRange currentDateRange() const { return m_currentDateRange; }
    QList<QVChartItem> results() const { return m_results; }
    // The colour of a bar at charge level `value` (a fraction).
    static QColor colorForLevel(double value);

    KZStackedBarGraph* graphView() const { return m_graphView; }
    QProgressBar* loadingIndicator() const { return m_loadingIndicator; }
    QLabel* dateRangeLabel() const { return m_dateRangeLabel; }
    QToolButton* prevButton() const { return m_prevButton; }
    QToolButton* nextButton() const { return m_nextButton; }
    KZPopover* chartPopover() const { return m_chartPopover; }
    QLabel* popoverTitleLabel() const { return m_popoverTitleLabel; }
    // The text shown while a calculation could not be read, hidden otherwise.
    QLabel* errorLabel() const { return m_errorLabel; }

    qint64 numberOfBarsInBarGraph(KZStackedBarGraph* graph) override;
    QList<double> valuesForBarAtIndex(KZStackedBarGraph* graph, qint64 index) override;
    std::optional<QString> titleForBarAtIndex(KZStackedBarGraph* graph, qint64 index) override;
    std::optional<QColor> backgroundColorForBarAtIndex(KZStackedBarGraph* graph, qint64 index) override;
    std::optional<QColor> foregroundColorForBarAtIndex(KZStackedBarGraph* graph, qint64 index, qint64 withItem) override;
    std::optional<double> animationDurationForBarAtIndex(KZStackedBarGraph* graph, qint64 index) override;
    std::optional<QString> accessibleDescriptionForBarAtIndex(KZStackedBarGraph* graph, qint64 index) override;
    void didHoverOverBarAtIndex(KZStackedBarGraph* graph, qint64 index, qint64 valueIndex) override;

protected:
    void loadView() override;
    void kz_viewDidLoad() override;

private:
    void reload();
    void applyResults(const QList<QVChartItem>& items);
    void showError(const QString& error);
    QString popoverText(qint64 index) const;
    void showHover(qint64 index);

    std::unique_ptr<QVChargeDataCalculator> m_dataCalculator;
    std::unique_ptr<KZDateFormatter> m_dateFormatter;
    std::unique_ptr<KZDateFormatter> m_popoverLabelDateFormatter;
    qint64 m_page = 0;
    QVDateRange m_currentDateRange;
    QList<QVChartItem> m_results;
    bool m_resultsArrived = false;
    QString m_errorText;
    quint64 m_reloadCount = 0;
    bool m_animationsEnabled = true;

    QPointer<KZStackedBarGraph> m_graphView;
    QPointer<QProgressBar> m_loadingIndicator;
    QPointer<QLabel> m_dateRangeLabel;
    QPointer<QLabel> m_errorLabel;
    QPointer<QToolButton> m_prevButton;
    QPointer<QToolButton> m_nextButton;
    QPointer<KZPopover> m_chartPopover;
    QPointer<QLabel> m_popoverTitleLabel;
};
