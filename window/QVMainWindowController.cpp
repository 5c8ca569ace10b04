/*
 * Sets up the main window when its view loads, but makes the window's content only when the window
 * is first about to show. At that point the module list's modules are made, the list is installed
 * as the current view controller, and a dock button is floated over it. Switching controllers runs
 * the disappear and appear hooks in a fixed order around the view swap. The swap sizes the window
 * to the new view's height, and it fades the view in when it replaces another. Showing the window
 * starts the module list's updates, and hiding it stops them.
 */
#include "window/QVMainWindowController.h"

#include "menubar/RWStatusItemController.h"
#include "platform/notifications/NotificationCenter.h"
#include "toolkit/KZViewController.h"
#include "toolkit/WindowContentView.h"
#include "window/QVModuleListViewController.h"
#include "window/QVWindow.h"
#include "window/touchbar/TouchBar.h"

#include <QGraphicsOpacityEffect>
#include <QPropertyAnimation>
#include <QToolButton>

namespace {
// The width of the main window.
constexpr int kWindowWidth = 300;
}

QVMainWindowController::QVMainWindowController(TouchBar* touchBar, QObject* parent)
    : ZSDockableWindowController(parent)
    , m_touchBar(touchBar)
{
}

QVMainWindowController::~QVMainWindowController()
{
    // The list's view belongs to the window's content; the list goes first.
    if (m_currentView)
        m_currentView->setParent(nullptr);
    m_currentViewController.reset();
    m_moduleListViewController.reset();
}

void QVMainWindowController::kz_viewDidLoad()
{
    ZSDockableWindowController::kz_viewDidLoad();
    auto* w = static_cast<QVWindow*>(window());
    w->setWindowTitle(tr("Voltara"));
    w->setAccessibleName(tr("Voltara"));
    w->setMovableByWindowBackground(true);
    w->setBackgroundColor(Qt::white);
    w->setAttribute(Qt::WA_TranslucentBackground, false);
    // The real height comes from setCurrentView, which sizes the window to the content view.
    w->resize(kWindowWidth, 1);

    // The list brings the status item, the settings menu and the refresh; its modules and the dock
    // button are made when the window first shows (loadContentIfNeeded).
    m_moduleListViewController = KZViewController::controller<QVModuleListViewController>();
    m_moduleListViewController->setTouchBar(m_touchBar);
    setStatusItem(m_moduleListViewController->statusItemController()->statusItem());
}

void QVMainWindowController::loadContentIfNeeded()
{
    // Returns before load or once content exists, so repeated shows make the dock button only
    // once.
    if (!m_moduleListViewController || m_currentViewController)
        return;
    m_moduleListViewController->loadModulesIfNeeded();
    setCurrentViewController(m_moduleListViewController);

    QWidget* w = window();
    m_dockButton = new QToolButton(w);
    m_dockButton->setObjectName(QStringLiteral("dockButton"));
    m_dockButton->setStyleSheet(QStringLiteral(
        "QToolButton { color: white; border: none; font-size: 15px; } QToolButton:pressed { color: rgba(255, 255, 255, 150); }"));
    // Placed by hand at the top left, outside any layout, so it must be raised above each new
    // view.
    m_dockButton->setGeometry(6, 6, 24, 24);
    connect(m_dockButton, &QToolButton::clicked, this, [this] {
        toggleDocked();
        // The button's text and tooltip follow the new docked state after each toggle.
        updateDockButton();
    });
    m_dockButton->raise();
    updateDockButton();
    m_dockButton->show();
}

void QVMainWindowController::updateDockButton()
{
    if (!m_dockButton)
        return;
    const QString title = docked() ? tr("Detach Window") : tr("Attach Window");
    m_dockButton->setText(docked() ? QStringLiteral("⇱") : QStringLiteral("⇲"));
    m_dockButton->setToolTip(title);
    m_dockButton->setAccessibleName(title);
}

void QVMainWindowController::setCurrentViewController(std::shared_ptr<KZViewController> controller)
{
    if (controller == m_currentViewController)
        return;
    // The order is: old will-disappear, new will-appear, new view installed, new did-appear, old
    // did-disappear. The local copy keeps the old controller alive until its last hook.
    std::shared_ptr<KZViewController> old = m_currentViewController;
    if (old) {
        old->kz_viewWillDisappear();
        old->setParentWindow(nullptr);
    }
    if (controller) {
        controller->kz_viewWillAppear();
        controller->setParentWindow(window());
        controller->setParentWindowController(this);
        setCurrentView(controller->view());
        controller->kz_viewDidAppear();
    }
    if (old)
        old->kz_viewDidDisappear();
    m_currentViewController = std::move(controller);
}

void QVMainWindowController::setCurrentView(QWidget* view, bool animated)
{
    // A null or unchanged view is ignored. Only the first view arrives without a fade, since
    // nothing precedes it.
    if (!view || view == m_currentView)
        return;
    auto* w = static_cast<QVWindow*>(window());
    QWidget* content = w->actualContentView();
    const bool animate = animated && m_currentView;
    if (m_currentView) {
        m_currentView->hide();
        // Taken out of the content without being deleted.
        m_currentView->setParent(nullptr);
    }
    // The content covers the whole window: the window takes the view's height.
    const int width = w->width() > 0 ? w->width() : kWindowWidth;
    view->resize(width, view->height());
    kz_setContentSize(w, QSizeF(width, view->height()), animate);
    content->setGeometry(0, 0, width, view->height());
    view->setParent(content);
    view->move(0, 0);
    if (animate) {
        auto* effect = new QGraphicsOpacityEffect(view);
        effect->setOpacity(0);
        view->setGraphicsEffect(effect);
        auto* fade = new QPropertyAnimation(effect, "opacity", view);
        fade->setDuration(int(kAnimationDuration * 1000));
        fade->setEndValue(1.0);
        // The effect is removed once the fade ends, so the view then paints without it.
        connect(fade, &QPropertyAnimation::finished, view, [view] { view->setGraphicsEffect(nullptr); });
        fade->start(QAbstractAnimation::DeleteWhenStopped);
    }
    view->show();
    if (m_dockButton)
        m_dockButton->raise();
    m_currentView = view;
}

void QVMainWindowController::windowWillShow()
{
    loadContentIfNeeded();
    // Every show restarts updates. windowDidHide puts the list in background mode, where only the
    // battery reading and the status items refresh.
    if (m_moduleListViewController)
        m_moduleListViewController->startUpdating();
}

void QVMainWindowController::windowDidHide()
{
    if (m_moduleListViewController)
        m_moduleListViewController->stopUpdating();
}

void QVMainWindowController::actuallyShowWindow(bool animated)
{
    ZSDockableWindowController::actuallyShowWindow(animated);
    // Posted after the base class has shown the window, with the window passed along.
    NotificationCenter::defaultCenter().post(QStringLiteral("QVNotification.windowDidShow"), window());
}
