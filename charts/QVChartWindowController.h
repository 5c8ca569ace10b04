#pragma once

#include "charts/KZSegmentedControl.h"
#include <QLabel>

#include "toolkit/KZWindowController.h"

#include <QPointer>

#include <memory>

class QVHistoryStore;
class QVGraphViewController;
class QVPowerHistoryGraphViewController;
class QVChargeGraphViewController;
class QVCycleGraphViewController;

// The history chart window: a three-segment switch at the top (power, charge, health history) and
// the chosen history view below it, shown through the window's navigation controller. Moving to a
// segment on the right slides forwards (push), to one on the left backwards (pop).
//
//     auto charts = KZWindowController::controller<QVChartWindowController>();
//     charts->showWindow();
//
// The views read `store` (the application's shared store when none is given); it must outlive the
// controller.
class QVChartWindowController : public KZWindowController {
    Q_OBJECT
public:
    explicit QVChartWindowController(QVHistoryStore* store = nullptr, QObject* parent = nullptr);
    ~QVChartWindowController() override;

    // The switch's action: shows the view of the selected segment (nothing when it already shows).
    void didChangeGraphControl();
    // Reloads the view that is showing.
    void refresh(QObject* sender = nullptr);

    KZSegmentedControl* graphControl() const { return m_graphControl; }
    qint64 lastSelectedIndex() const { return m_lastSelectedIndex; }
    // The window's title text (the showing view's windowTitle).
    QString title() const;

    std::shared_ptr<QVPowerHistoryGraphViewController> powerGraphController() const { return m_powerGraphController; }
    std::shared_ptr<QVChargeGraphViewController> chargeGraphController() const { return m_chargeGraphController; }
    std::shared_ptr<QVCycleGraphViewController> cycleGraphController() const { return m_cycleGraphController; }

protected:
    QWidget* makeWindow() override;
    void setupUi(QWidget* window) override;
    void kz_viewDidLoad() override;

private:
    void setWindowTitle(const QString& title);

    QVHistoryStore* m_store;
    QPointer<KZSegmentedControl> m_graphControl;
    QPointer<QLabel> m_titleLabel;
    QPointer<QWidget> m_container;
    std::shared_ptr<QVPowerHistoryGraphViewController> m_powerGraphController;
    std::shared_ptr<QVChargeGraphViewController> m_chargeGraphController;
    std::shared_ptr<QVCycleGraphViewController> m_cycleGraphController;
    qint64 m_lastSelectedIndex = 0;
};
