/*
 * Opens the history chart window from the view button and keeps it in step with the main window.
 * showMore posts disableWindowClosing; the close path through eventFilter and windowWillClose
 * posts enableWindowClosing. kz_viewDidLoad subscribes to windowDidShow, which brings an open
 * chart window back up. It also subscribes to the keep-above and background-app settings, which
 * recompute the chart window's level. The destructor drops these subscriptions and the event
 * filter.
 */
#include "window/modules/QVPowerHistoryModuleViewController.h"

#include "ui_QVPowerHistoryModuleViewController.h"

#include "settings/QVUserDefaults.h"
#include "charts/QVChartWindowController.h"
#include "platform/dispatch/MainThread.h"
#include "platform/notifications/NotificationCenter.h"
#include "toolkit/KZWindowController.h"
#include "window/WindowLevel.h"

#include <QEvent>

QVPowerHistoryModuleViewController::QVPowerHistoryModuleViewController(QObject* parent)
    : QVModuleViewController(parent)
    , ui(std::make_unique<Ui::QVPowerHistoryModuleViewController>())
{
}

QVPowerHistoryModuleViewController::~QVPowerHistoryModuleViewController()
{
    if (m_chartWindow)
        m_chartWindow->removeEventFilter(this);
    QVUserDefaults::standardUserDefaults().removeObserver(this);
    NotificationCenter::defaultCenter().removeObserver(this);
}

void QVPowerHistoryModuleViewController::setupUi(QWidget* view)
{
    ui->setupUi(view);
    connect(ui->viewButton, &QPushButton::clicked, this, [this] { showMore(); });
}

QPushButton* QVPowerHistoryModuleViewController::viewButton() const { return ui->viewButton; }

void QVPowerHistoryModuleViewController::kz_viewDidLoad()
{
    NotificationCenter::defaultCenter().addObserver(
        QStringLiteral("QVNotification.windowDidShow"), nullptr, [this](const Notification&) { mainWindowDidShow(); },
        this);
    QVUserDefaults& defaults = QVUserDefaults::standardUserDefaults();
    for (const char* key : {QVUserDefaults::kShouldKeepAbove, QVUserDefaults::kIsBackgroundApp})
        defaults.addObserver(QLatin1String(key), [this](const QVariant&) { updateLevel(); }, this);
    ui->viewButton->setVisible(true);
}

std::shared_ptr<KZWindowController> QVPowerHistoryModuleViewController::makeChartWindowController()
{
    return KZWindowController::controller<QVChartWindowController>();
}

void QVPowerHistoryModuleViewController::showMore()
{
    NotificationCenter::defaultCenter().post(QStringLiteral("Notification.disableWindowClosing"));
    // Only the first click creates the controller; later clicks just bring the existing window
    // forward.
    if (!m_chartWindowController) {
        m_chartWindowController = makeChartWindowController();
        // makeChartWindowController is virtual, so an override may return null.
        if (!m_chartWindowController) {
            // Nothing opened, so nothing will close: the main window may hide again.
            NotificationCenter::defaultCenter().post(QStringLiteral("Notification.enableWindowClosing"));
            return;
        }
        m_chartWindowController->showWindow();
        // The window is held in a QPointer, so it reads null once the window is destroyed.
        m_chartWindow = m_chartWindowController->window();
        updateLevel();
        // The filter goes on after the window exists, so its close events reach eventFilter below.
        m_chartWindow->installEventFilter(this);
    }
    if (QWidget* window = m_chartWindowController->window()) {
        window->show();
        window->raise();
        window->activateWindow();
    }
}

bool QVPowerHistoryModuleViewController::eventFilter(QObject* watched, QEvent* event)
{
    // Only an accepted close counts. A close that something ignored leaves the window and its
    // controller in place.
    if (watched == m_chartWindow && event->type() == QEvent::Close && event->isAccepted()) {
        m_chartWindow->removeEventFilter(this);
        windowWillClose();
    }
    // The event always passes on; the filter never consumes it.
    return QVModuleViewController::eventFilter(watched, event);
}

void QVPowerHistoryModuleViewController::windowWillClose()
{
    // The controller (and its window) go once the close has been handled.
    std::shared_ptr<KZWindowController> closing = std::move(m_chartWindowController);
    m_chartWindow = nullptr;
    if (closing)
        dispatchToMainThread([closing] {});
    NotificationCenter::defaultCenter().post(QStringLiteral("Notification.enableWindowClosing"));
}

void QVPowerHistoryModuleViewController::mainWindowDidShow()
{
    // With no chart window open there is nothing to bring forward.
    if (!m_chartWindowController)
        return;
    QWidget* window = m_chartWindowController->window();
    window->show();
    window->raise();
    window->activateWindow();
}

void QVPowerHistoryModuleViewController::updateLevel()
{
    // Picks between levels 3 and 0 from the keep-above setting. Nothing happens until the chart
    // window exists.
    if (m_chartWindow)
        kz_setWindowLevel(m_chartWindow, QVUserDefaults::standardUserDefaults().shouldKeepAbove() ? 3 : 0);
}
