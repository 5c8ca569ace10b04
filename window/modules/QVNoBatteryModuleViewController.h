#pragma once

#include "window/modules/QVModuleViewController.h"

#include <QMenu>
#include <QPointer>

#include <memory>

namespace Ui {
class QVNoBatteryModuleViewController;
}

// The only module on a computer without a battery: a message and the settings button.
class QVNoBatteryModuleViewController : public QVModuleViewController {
    Q_OBJECT
    Q_CLASSINFO("KZInterface", "QVNoBatteryModuleViewController")
public:
    explicit QVNoBatteryModuleViewController(QObject* parent = nullptr);
    ~QVNoBatteryModuleViewController() override;

    QMenu* settingsMenu() const { return m_settingsMenu; }
    void setSettingsMenu(QMenu* settingsMenu) { m_settingsMenu = settingsMenu; }
    // Pops the settings menu up at the pointer.
    void showSettings();

protected:
    void setupUi(QWidget* view) override;

private:
    std::unique_ptr<Ui::QVNoBatteryModuleViewController> ui;
    QPointer<QMenu> m_settingsMenu;
};
