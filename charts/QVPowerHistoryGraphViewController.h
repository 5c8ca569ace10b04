#pragma once

#include "charts/KZSegmentedControl.h"

#include "battery/KZTimeFormatter.h"
#include "charts/QVBarGraphViewController.h"

#include <QColor>
#include <QList>
#include <QPointer>

#include <memory>
#include <optional>

class QVSnapshotCalculator;

// Power history: for a day, week, month or year, one stacked bar per hour, day or month with the
// time on battery (red), charging (yellow) and fully charged (green), the range's totals, paging
// back and forth, and a popover with the details of the bar under the mouse.
class QVPowerHistoryGraphViewController : public QVBarGraphViewController {
    Q_OBJECT
public:
    enum Segment { Day = 0, Week = 1, Month = 2, Year = 3 };

    explicit QVPowerHistoryGraphViewController(std::shared_ptr<QVHistoryStore> store = nullptr, QObject* parent = nullptr);
    ~QVPowerHistoryGraphViewController() override;

    QString windowTitle() const override { return QStringLiteral("Power History"); }

    void didChangeTimeControl();

    // The selected segment, -1 for none.
    int selectedSegment() const;
    // Selects a segment without reloading.
    void setSelectedSegment(int segment);
    QList<QColor> colorsArray() const { return m_colorsArray; }
    QString rangeText() const override;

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

    // Stacked bar graph data source and delegate, where the power history differs.
    std::optional<QColor> foregroundColorForBarAtIndex(KZStackedBarGraph* graph, qint64 index, qint64 withItem) override;
    std::optional<QString> accessibleDescriptionForBarAtIndex(KZStackedBarGraph* graph, qint64 index) override;
    void didHoverOverBarAtIndex(KZStackedBarGraph* graph, qint64 index, qint64 valueIndex) override;

protected:
    void loadView() override;
    void kz_viewDidLoad() override;
    void reload() override;

    // On a failure the totals keep the last figures they showed.
    void resultsWillShow(bool failed) override;

private:
    void updateTotals();
    void showHover(qint64 index, qint64 valueIndex);
    QString popoverDateText(const QVChartItem& item);

    std::unique_ptr<QVSnapshotCalculator> m_snapshotCalculator;
    KZTimeFormatter m_timeFormatter;
    QList<QColor> m_colorsArray;
    int m_initialSegment = Day;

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
