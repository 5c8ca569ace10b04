#pragma once

#include "window/modules/QVTableModuleViewController.h"

#include "battery/KZTimeFormatter.h"

#include <QMenu>
#include <QPointer>

#include <memory>
#include <vector>

class RWMenuItemController;
namespace Ui {
class QVChargeDetailsModuleViewController;
}

// Present charge, full-charge and design capacity, the system's health verdict and the time on
// battery; it also puts the charge, health and time rows into the settings menu.
class QVChargeDetailsModuleViewController : public QVTableModuleViewController {
    Q_OBJECT
    Q_CLASSINFO("KZInterface", "QVChargeDetailsModuleViewController")
public:
    // The anchor item of the settings menu and the rows placed under it.
    static constexpr int kMenuAnchorTag = 1001;
    static constexpr int kMenuRowTag = 1002;

    explicit QVChargeDetailsModuleViewController(QObject* parent = nullptr);
    ~QVChargeDetailsModuleViewController() override;

    QMenu* settingsMenu() const { return m_settingsMenu; }
    void setSettingsMenu(QMenu* settingsMenu) { m_settingsMenu = settingsMenu; }
    QWidget* headerView() const override;
    QVTableView* tableView() const override;

    void update() override;
    QString timeRemainingString() const;
    void updateMenu();

protected:
    void setupUi(QWidget* view) override;
    void kz_viewDidLoad() override;

private:
    std::unique_ptr<Ui::QVChargeDetailsModuleViewController> ui;
    bool m_uiReady = false;
    QPointer<QMenu> m_settingsMenu;
    KZTimeFormatter m_timeFormatter;
    std::vector<std::shared_ptr<RWMenuItemController>> m_menuRows;
};
