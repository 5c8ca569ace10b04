#pragma once

#include "charts/QVBarGraphViewController.h"

#include <QPointer>

#include <memory>
#include <optional>

class QVChargeDataCalculator;

// Charge history: one day at a time, one bar per hour filled to the hour's average charge and
// coloured green, orange or red by it; previous and next days; a popover with the hour and its level.
class QVChargeGraphViewController : public QVBarGraphViewController {
    Q_OBJECT
public:
    explicit QVChargeGraphViewController(std::shared_ptr<QVHistoryStore> store = nullptr, QObject* parent = nullptr);
    ~QVChargeGraphViewController() override;

    QString windowTitle() const override { return QStringLiteral("Charge History"); }
    QString rangeText() const override;

    // The colour of a bar at charge level `value` (a fraction).
    static QColor colorForLevel(double value);

    QLabel* popoverTitleLabel() const { return m_popoverTitleLabel; }

    std::optional<QColor> foregroundColorForBarAtIndex(KZStackedBarGraph* graph, qint64 index, qint64 withItem) override;
    std::optional<QString> accessibleDescriptionForBarAtIndex(KZStackedBarGraph* graph, qint64 index) override;
    void didHoverOverBarAtIndex(KZStackedBarGraph* graph, qint64 index, qint64 valueIndex) override;

protected:
    void loadView() override;
    void kz_viewDidLoad() override;
    void reload() override;

private:
    QString popoverText(qint64 index) const;
    void showHover(qint64 index);

    std::unique_ptr<QVChargeDataCalculator> m_dataCalculator;
    QPointer<QLabel> m_popoverTitleLabel;
};
