#pragma once

#include "window/modules/QVModuleViewController.h"

#include <QMenu>
#include <QPointer>

#include <memory>

class QLabel;
class QVGradientBackgroundView;
class QVProgressBarView;
namespace Ui {
class QVValuesModuleViewController;
}

// The top module: charge and health as two white rings with their percentages on a background
// that follows the battery's state.
class QVValuesModuleViewController : public QVModuleViewController {
    Q_OBJECT
    Q_CLASSINFO("KZInterface", "QVValuesModuleViewController")
public:
    explicit QVValuesModuleViewController(QObject* parent = nullptr);
    ~QVValuesModuleViewController() override;

    QMenu* settingsMenu() const { return m_settingsMenu; }
    void setSettingsMenu(QMenu* settingsMenu) { m_settingsMenu = settingsMenu; }
    QVProgressBarView* chargeProgressView() const;
    QVProgressBarView* healthProgressView() const;
    QLabel* chargeLabel() const;
    QLabel* healthLabel() const;
    QVGradientBackgroundView* backgroundView() const;

    void update() override;
    void setChargeValue(double value);
    void setHealthValue(double value);
    // Pops the settings menu up at the pointer.
    void showSettings();

protected:
    void loadView() override;
    void setupUi(QWidget* view) override;
    void kz_viewDidLoad() override;

private:
    std::unique_ptr<Ui::QVValuesModuleViewController> ui;
    QPointer<QMenu> m_settingsMenu;
};
