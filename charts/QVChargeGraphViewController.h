#pragma once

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
    explicit QVChargeGraphViewController(std::shared_ptr<QVHistoryStore> store = nullptr, QObject* parent = nullptr);
    ~QVChargeGraphViewController() override;

    QString windowTitle() const override { return QStringLiteral("Charge History"); }
    void setAnimationsEnabled(bool enabled) override;

    // Rebuilds the date formatters (after a change of the time zone) and reloads.
    void fullReload();

    QVDateRange currentDateRange() const { return m_currentDateRange; }
    QList<QVChartItem> results() const { return m_results; }
    // The colour of a bar at charge level `value` (a fraction).
    static QColor colorForLevel(double value);

    KZStackedBarGraph* graphView() const { return m_graphView; }
    QLabel* popoverTitleLabel() const { return m_popoverTitleLabel; }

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
    void reload() override;

private:
    // The answer to the latest reload: its items, or why there are none.
    void showResults(const QList<QVChartItem>& items, const QString& error);
    QString popoverText(qint64 index) const;
    void showHover(qint64 index);

    std::unique_ptr<QVChargeDataCalculator> m_dataCalculator;
    std::unique_ptr<KZDateFormatter> m_dateFormatter;
    std::unique_ptr<KZDateFormatter> m_popoverLabelDateFormatter;
    QVDateRange m_currentDateRange;
    QList<QVChartItem> m_results;
    bool m_animationsEnabled = true;

    QPointer<KZStackedBarGraph> m_graphView;
    QPointer<QLabel> m_popoverTitleLabel;
};
