#pragma once

#include "charts/KZLineGraph.h"
#include "charts/QVGraphViewController.h"
#include "history/calculators/QVWearForecast.h"
#include "history/store/QVSnapshot.h"

#include <QLabel>
#include <QPointer>

#include <vector>

// Health history: the battery's health (full-charge capacity as a share of the design capacity)
// against its cycle count, as a smoothed line, with a popover for the point under the mouse. Reads
// the store with one aggregate query on the main thread. Under the graph, one line tells when the
// battery is expected to reach 80 % of its design capacity (QVWearForecast), or why it cannot tell yet.
class QVCycleGraphViewController : public QVGraphViewController,
                                   public KZLineGraphDataSource,
                                   public KZLineGraphDelegate {
    Q_OBJECT
public:
    explicit QVCycleGraphViewController(std::shared_ptr<QVHistoryStore> store = nullptr, QObject* parent = nullptr);
    ~QVCycleGraphViewController() override;

    QString windowTitle() const override { return QStringLiteral("Health History"); }
    void setAnimationsEnabled(bool enabled) override;

    const std::vector<QVCycleAverage>& results() const { return m_results; }
    // ceil(result / maxCapacity x 100) in single precision, in percent.
    static double healthOfRow(const QVCycleAverage& row);

    KZLineGraph* graph() const { return m_graph; }
    QLabel* noDataLabel() const { return m_noDataLabel; }
    QLabel* xLabel() const { return m_xLabel; }
    // The wear forecast's line, dates in the locale's medium style; shown also when the graph is not.
    QLabel* forecastLabel() const { return m_forecastLabel; }
    const QVWearForecast& forecast() const { return m_forecast; }
    QLabel* popoverTitleLabel() const { return m_popoverTitleLabel; }
    QLabel* popoverSubTitleLabel() const { return m_popoverSubTitleLabel; }
    QLabel* healthLabel() const { return m_healthLabel; }

    qint64 numberOfPointsInLineGraph(KZLineGraph* graph) override;
    double valueForPointAtIndex(KZLineGraph* graph, qint64 index) override;
    std::optional<QString> titleForXLabelAtIndex(KZLineGraph* graph, qint64 index) override;
    std::optional<QString> titleForYLabelWithValue(KZLineGraph* graph, double value) override;
    void didHoverOverPointAtIndex(KZLineGraph* graph, qint64 index) override;

protected:
    void loadView() override;
    void kz_viewDidLoad() override;
    // Reads the store at once, on the main thread.
    void reload() override;

private:
    void showHover(qint64 index);

    std::vector<QVCycleAverage> m_results;
    QVWearForecast m_forecast;
    bool m_animationsEnabled = true;
    QPointer<KZLineGraph> m_graph;
    QPointer<QLabel> m_noDataLabel;
    QPointer<QLabel> m_xLabel;
    QPointer<QLabel> m_forecastLabel;
    QPointer<QLabel> m_popoverTitleLabel;
    QPointer<QLabel> m_popoverSubTitleLabel;
    QPointer<QLabel> m_healthLabel;
};
