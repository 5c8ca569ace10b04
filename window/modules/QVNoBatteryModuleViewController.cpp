/*
 * Wires the settings button of the no-battery pane to pop the settings menu up at the cursor.
 * Nothing happens when no menu has been set or the menu is gone, because m_settingsMenu is a
 * QPointer.
 */
#include "window/modules/QVNoBatteryModuleViewController.h"

#include "ui_QVNoBatteryModuleViewController.h"

#include <QCursor>

QVNoBatteryModuleViewController::QVNoBatteryModuleViewController(QObject* parent)
    : QVModuleViewController(parent)
    , ui(std::make_unique<Ui::QVNoBatteryModuleViewController>())
{
}

QVNoBatteryModuleViewController::~QVNoBatteryModuleViewController() = default;

void QVNoBatteryModuleViewController::setupUi(QWidget* view)
{
    ui->setupUi(view);
    connect(ui->settingsButton, &QToolButton::clicked, this, [this] { showSettings(); });
}

void QVNoBatteryModuleViewController::showSettings()
{
    if (m_settingsMenu)
        m_settingsMenu->popup(QCursor::pos());
}
