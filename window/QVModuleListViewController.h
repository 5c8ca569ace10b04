#pragma once

#include "toolkit/KZViewController.h"
#include "window/touchbar/TouchBar.h"
#include "window/touchbar/TouchBarDelegate.h"

#include <QMenu>
#include <QPointer>

#include <memory>
#include <vector>

class CustomTouchBarItem;
class KZTimer;
class QVChargeDetailsModuleViewController;
class QVModuleViewController;
class QVTouchBarViewController;
class TouchBar;
class QScrollArea;
class RWStatusItemController;
namespace Ui {
class QVModuleListViewController;
}

// The list of modules in the main window. It owns the status item controller, drives the one
// periodic refresh of the battery display (every "refreshInterval" seconds, at least 1) and carries
// the settings menu that the status item shows on a right click. It stacks the modules in its table
// and makes the touch bar's item.
class QVModuleListViewController : public KZViewController, public TouchBarDelegate {
    Q_OBJECT
    Q_CLASSINFO("KZInterface", "QVModuleListViewController")
public:
    explicit QVModuleListViewController(QObject* parent = nullptr);
    ~QVModuleListViewController() override;

    // True while the window is hidden: the modules are then not refreshed.
    bool isBackground() const { return m_isBackground; }
    void setIsBackground(bool isBackground);
    // The column of module rows (a plain stack, so assistive technology reaches every control of
    // every module) and the scroll view around it; null until loadModulesIfNeeded.
    QScrollArea* scrollView() const;
    QWidget* tableView() const;
    RWStatusItemController* statusItemController() const { return m_statusItemController.get(); }
    QMenu* settingsMenu() const { return m_settingsMenu.get(); }
    const std::shared_ptr<KZTimer>& updateTimer() const { return m_updateTimer; }
    // The modules, top to bottom; empty until loadModulesIfNeeded.
    const std::vector<std::shared_ptr<QVModuleViewController>>& modulesArray() const { return m_modulesArray; }
    // Makes the table, the modules in it and refreshes them, the first time only (the window calls
    // it when it first shows).
    void loadModulesIfNeeded();
    bool modulesLoaded() const { return m_modulesLoaded; }
    // The settings menu's charge, health and time rows, from the current reading (when the menu
    // opens, and with every refresh of the charge details module).
    void updateMenuRows();
    // Not owned. The list becomes its delegate.
    TouchBar* touchBar() const { return m_touchBar; }
    void setTouchBar(TouchBar* touchBar);
    QVTouchBarViewController* touchBarViewController() const { return m_touchBarViewController.get(); }
    const std::shared_ptr<CustomTouchBarItem>& touchBarItem() const { return m_touchBarItem; }

    // The touch bar item's identifier.
    static constexpr const char* kStatsItemIdentifier = "com.orlent.voltara.stats";
    std::shared_ptr<CustomTouchBarItem> makeItemForIdentifier(TouchBar& touchBar, const QString& identifier) override;

    // Table data source and delegate.
    int numberOfRowsInTableView() const { return int(m_modulesArray.size()); }
    int heightOfRow(int row) const;

    void kz_viewDidLoad() override;

    void setupTimer();
    void updateModules();
    void updateStatusItems();
    void autoAdjustHeight();
    void stopUpdating();
    void startUpdating();

    // The settings menu's actions.
    void openPreferences();
    void openCustomerSupport();
    void rateApp();
    void openMailingList();
    void quit();
    void resetAppWindow();

    // The customer-support address (the VOLTARA_SUPPORT_URL build setting).
    static QString customerSupportAddress();

protected:
    void setupUi(QWidget* view) override;

private:
    void makeSettingsMenu();

    std::unique_ptr<Ui::QVModuleListViewController> ui;
    bool m_uiReady = false;
    bool m_isBackground = false;
    bool m_modulesLoaded = false;
    std::shared_ptr<RWStatusItemController> m_statusItemController;
    std::unique_ptr<QMenu> m_settingsMenu;
    std::shared_ptr<KZTimer> m_updateTimer;
    std::vector<std::shared_ptr<QVModuleViewController>> m_modulesArray;
    QPointer<TouchBar> m_touchBar;
    std::shared_ptr<QVTouchBarViewController> m_touchBarViewController;
    std::shared_ptr<CustomTouchBarItem> m_touchBarItem;
    // The charge details module, which also keeps the settings menu's rows; made on first use.
    const std::shared_ptr<QVChargeDetailsModuleViewController>& chargeDetails();
    std::shared_ptr<QVChargeDetailsModuleViewController> m_chargeDetails;
    void makeModules();
    void reloadTable();
};
