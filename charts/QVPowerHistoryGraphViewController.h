#pragma once

#include "charts/KZSegmentedControl.h"

#include "battery/KZTimeFormatter.h"
#include "charts/KZStackedBarGraph.h"
#include "charts/QVGraphViewController.h"
#include "history/calculators/QVChartItem.h"
#include "history/calendar/KZDateFormatter.h"
#include "history/calendar/QVDateRange.h"

#include <QColor>
#include <QList>
#include <QPointer>

#include <memory>
#include <optional>

class QVSnapshotCalculator;

// Power history: for a day, week, month or year, one stacked bar per hour, day or month with the
// time on battery (red), charging (yellow) and fully charged (green), the range's totals, paging
// back and forth, and a popover with the details of the bar under the mouse.
class QVPowerHistoryGraphViewController : public QVGraphViewController,
                                          public KZStackedBarGraphDataSource,
                                          public KZStackedBarGraphDelegate {
    Q_OBJECT
public:
    enum Segment { Day = 0, Week = 1, Month = 2, Year = 3 };

    explicit QVPowerHistoryGraphViewController(std::shared_ptr<QVHistoryStore> store = nullptr, QObject* parent = nullptr);
    ~QVPowerHistoryGraphViewController() override;

    QString windowTitle() const override { return QStringLiteral("Power History"); }
    void setAnimationsEnabled(bool enabled) override;

    void didChangeTimeControl();
    // Rebuilds the date formatters (after a change of the time zone) and reloads.
    void fullReload();

    // The selected segment, -1 for none.
    int selectedSegment() const;
    // Selects a segment without reloading.
    void setSelectedSegment(int segment);
    QVDateRange currentDateRange() const { return m_currentDateRange; }
    QList<QVChartItem> results() const { return m_results; }
    QList<QColor> colorsArray() const { return m_colorsArray; }
    // The range shown, as the range label reads it.
    QString rangeText() const;

    KZStackedBarGraph* graphView() const { return m_graphView; }
    KZSegmentedControl* timeControl() const { return m_timeControl; }
    QLabel* totalBatteryLabel() const { return m_totalBatteryLabel; }
    QLabel* totalChargingLabel() const { return m_totalChargingLabel; }
    QLabel* totalChargedLabel() const { return m_totalChargedLabel; }
    QWidget* popoverDetailView() const { return m_popoverDetailView; }
    QWidget* popoverNoDataView() const { return m_popoverNoDataView; }
    QLabel* detailTitleLabel() const { return m_detailTitleLabel; }
    QLabel* batteryDetailLabel() const { return m_batteryDetailLabel; }
    QLabel* chargingDetailLabel() const { return m_chargingDetailLabel; }
    QLabel* fullychargedDetailLabel() const { return m_fullychargedDetailLabel; }
    QLabel* nodataTitleLabel() const { return m_nodataTitleLabel; }

    // Stacked bar graph data source and delegate.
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
    void updateTotals();
    void showHover(qint64 index, qint64 valueIndex);
    QString popoverDateText(const QVChartItem& item);

    std::unique_ptr<QVSnapshotCalculator> m_snapshotCalculator;
    KZTimeFormatter m_timeFormatter;
    std::unique_ptr<KZDateFormatter> m_dateFormatter;
    std::unique_ptr<KZDateFormatter> m_popoverLabelDateFormatter;
    QList<QColor> m_colorsArray;
    int m_initialSegment = Day;
    QVDateRange m_currentDateRange;
    QList<QVChartItem> m_results;
    bool m_animationsEnabled = true;

    QPointer<KZStackedBarGraph> m_graphView;
    QPointer<KZSegmentedControl> m_timeControl;
    QPointer<QLabel> m_totalBatteryLabel;
    QPointer<QLabel> m_totalChargingLabel;
    QPointer<QLabel> m_totalChargedLabel;
    QPointer<QWidget> m_popoverDetailView;
    QPointer<QWidget> m_popoverNoDataView;
    QPointer<QLabel> m_detailTitleLabel;
    QPointer<QLabel> m_batteryDetailLabel;
    QPointer<QLabel> m_chargingDetailLabel;
    QPointer<QLabel> m_fullychargedDetailLabel;
    QPointer<QLabel> m_nodataTitleLabel;
};
