/*
 * Runs the preferences window: a main window whose toolbar holds one checkable item per pane in an
 * exclusive action group, above a content view that shows one pane at a time. Each open method
 * first selects its toolbar item, which also sets the window title, then creates the pane
 * controller on first use and shows it between its appear callbacks through setCurrentView. The
 * Notifications item is built in code and inserted before Extras on a later event-loop turn after
 * loading. Switching panes resizes the window to the pane plus the toolbar height and fades the
 * new pane in. An event filter refits the window when the pane resizes itself and reports the
 * window's Close as windowWillClose.
 */
#include "app/preferences/KZPreferencesWindowController.h"

#include "app/preferences/KZAboutViewController.h"
#include "app/preferences/QVExtrasPreferencesViewController.h"
#include "app/preferences/QVNotificationsPreferencesViewController.h"
#include "app/preferences/TJGeneralPreferencesViewController.h"
#include "platform/dispatch/MainThread.h"
#include "toolkit/ImageHelpers.h"
#include "toolkit/WindowContentView.h"

#include "ui_KZPreferencesWindowController.h"

#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QGraphicsOpacityEffect>
#include <QKeySequence>
#include <QMainWindow>
#include <QPropertyAnimation>
#include <QResizeEvent>
#include <QStyle>
#include <QToolBar>

namespace {

// Returns the first name the icon theme provides, in list order: {"preferences-system",
// "preferences-desktop"} yields the desktop icon only when the system one is missing. When no name
// is found, the style's standard pixmap is used, so an item always gets an icon.
QIcon themeIcon(const QStringList& names, QStyle::StandardPixmap fallback)
{
    for (const QString& name : names) {
        if (QIcon::hasThemeIcon(name))
            return QIcon::fromTheme(name);
    }
    return QApplication::style()->standardIcon(fallback);
}

} // namespace

KZPreferencesWindowController::KZPreferencesWindowController() = default;

KZPreferencesWindowController::~KZPreferencesWindowController()
{
    // The filter on the current pane is removed before this object goes; the guarded pointer is
    // null if the pane was already destroyed.
    if (m_currentView)
        m_currentView->removeEventFilter(this);
}

QWidget* KZPreferencesWindowController::makeWindow()
{
    return new QMainWindow;
}

void KZPreferencesWindowController::setupUi(QWidget* window)
{
    ui = std::make_unique<Ui::KZPreferencesWindowController>();
    ui->setupUi(static_cast<QMainWindow*>(window));
    // Closing only hides the window, so the same window and its panes can be shown again.
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    // This filter on the window is what turns its Close event into windowWillClose.
    window->installEventFilter(this);

    // The data string is the item's identifier: toolbarItem and selectedItemIdentifier find items
    // by it, not by text or object name.
    ui->generalItem->setData(QString::fromLatin1(kGeneral));
    ui->extrasItem->setData(QString::fromLatin1(kExtras));
    ui->aboutItem->setData(QString::fromLatin1(kAbout));
    ui->generalItem->setIcon(themeIcon({QStringLiteral("preferences-system"), QStringLiteral("preferences-desktop")},
                                       QStyle::SP_ComputerIcon));
    ui->extrasItem->setIcon(themeIcon({QStringLiteral("document-import"), QStringLiteral("folder-download")},
                                      QStyle::SP_DialogOpenButton));
    ui->aboutItem->setIcon(themeIcon({QStringLiteral("help-about")}, QStyle::SP_MessageBoxInformation));

    // Ctrl+1 to Ctrl+4 choose the panes in toolbar order.
    ui->generalItem->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_1));
    // Ctrl+2 is left for the Notifications item, which gets it when itemForItemIdentifier makes
    // it.
    ui->extrasItem->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_3));
    ui->aboutItem->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_4));

    // The exclusive group makes checking one item uncheck the others, so selectedItemIdentifier
    // can read the single checked action.
    m_itemGroup = new QActionGroup(this);
    m_itemGroup->setExclusive(true);
    for (QAction* item : {ui->generalItem, ui->extrasItem, ui->aboutItem})
        m_itemGroup->addAction(item);
    // Triggering an item runs the matching open method, which checks the item again and shows its
    // pane.
    connect(ui->generalItem, &QAction::triggered, this, [this] { openGeneral(); });
    connect(ui->extrasItem, &QAction::triggered, this, [this] { openExtras(true); });
    connect(ui->aboutItem, &QAction::triggered, this, [this] { openAbout(true); });
}

void KZPreferencesWindowController::kz_viewDidLoad()
{
    // openGeneral here shows the first pane, which setCurrentView never animates because there is
    // no previous pane.
    m_isLoaded = true;
    openGeneral();
    // The item made by code joins the toolbar on the next turn of the event loop.
    dispatchToMainThread(this, [this] { insertNotificationsItemIfNeeded(); });
}

QToolBar* KZPreferencesWindowController::toolbar() const
{
    return ui ? ui->toolbar : nullptr;
}

QWidget* KZPreferencesWindowController::generalView() const
{
    return m_generalViewController ? m_generalViewController->view() : nullptr;
}

// Toolbar

QAction* KZPreferencesWindowController::itemForItemIdentifier(const QString& identifier, bool willBeInsertedIntoToolbar)
{
    Q_UNUSED(willBeInsertedIntoToolbar);
    if (identifier != QLatin1String(kNotifications))
        return nullptr;
    // Made once and reused; the guarded member becomes null if the action is deleted, and the next
    // call then makes a new one.
    if (!m_notificationsItem) {
        auto* item = new QAction(QStringLiteral("Notifications"), this);
        item->setObjectName(QStringLiteral("notificationsItem"));
        item->setData(QString::fromLatin1(kNotifications));
        item->setCheckable(true);
        item->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_2));
        // The image from kz_notificationsSystemImage is preferred; a null icon falls back to
        // themed names and then to a standard pixmap.
        QIcon icon = kz_notificationsSystemImage();
        if (icon.isNull())
            icon = themeIcon({QStringLiteral("system-users"), QStringLiteral("user-info")}, QStyle::SP_DirHomeIcon);
        item->setIcon(icon);
        connect(item, &QAction::triggered, this, [this] { openNotifications(); });
        m_notificationsItem = item;
    }
    return m_notificationsItem;
}

// Lists all four identifiers in toolbar order, Notifications included even though it is not in the
// designed toolbar.
QStringList KZPreferencesWindowController::toolbarSelectableItemIdentifiers() const
{
    return {QString::fromLatin1(kGeneral), QString::fromLatin1(kExtras), QString::fromLatin1(kNotifications),
            QString::fromLatin1(kAbout)};
}

void KZPreferencesWindowController::insertNotificationsItemIfNeeded()
{
    // Does nothing before setupUi, or when an action with this data is already in the toolbar, so
    // repeated calls insert it only once.
    if (!ui || toolbarItem(QString::fromLatin1(kNotifications)))
        return;
    QAction* item = itemForItemIdentifier(QString::fromLatin1(kNotifications), true);
    // Right after "General".
    ui->toolbar->insertAction(ui->extrasItem, item);
    // Joining the group makes it exclusive with the designed items.
    m_itemGroup->addAction(item);
}

QAction* KZPreferencesWindowController::toolbarItem(const QString& identifier) const
{
    if (!ui)
        return nullptr;
    for (QAction* item : ui->toolbar->actions()) {
        if (item->data().toString() == identifier)
            return item;
    }
    return nullptr;
}

QString KZPreferencesWindowController::selectedItemIdentifier() const
{
    // Empty when nothing is checked, or before setupUi has made the group.
    QAction* checked = m_itemGroup ? m_itemGroup->checkedAction() : nullptr;
    return checked ? checked->data().toString() : QString();
}

void KZPreferencesWindowController::selectItem(const QString& identifier)
{
    // Selecting Notifications makes sure its item exists first, so it can be checked even before
    // the deferred insertion has run.
    if (identifier == QLatin1String(kNotifications))
        insertNotificationsItemIfNeeded();
    if (QAction* item = toolbarItem(identifier)) {
        item->setChecked(true);
        // The window title follows the selected item's text, e.g. "Notifications".
        window()->setWindowTitle(item->text());
    }
}

// Panes

template <class Pane>
Pane& KZPreferencesWindowController::paneMadeIfNeeded(std::shared_ptr<Pane>& pane)
{
    // Each pane controller is created on its first open and kept in its member, so later opens
    // reuse it with its state. It is given this window and this controller as parents.
    if (!pane) {
        pane = KZViewController::controller<Pane>();
        pane->setParentWindow(window());
        pane->setParentWindowController(this);
    }
    return *pane;
}

void KZPreferencesWindowController::openGeneral()
{
    selectItem(QString::fromLatin1(kGeneral));
    showPane(paneMadeIfNeeded(m_generalViewController), true);
}

void KZPreferencesWindowController::openNotifications()
{
    selectItem(QString::fromLatin1(kNotifications));
    showPane(paneMadeIfNeeded(m_notificationsViewController), true);
}

void KZPreferencesWindowController::openExtras(bool animated)
{
    selectItem(QString::fromLatin1(kExtras));
    showPane(paneMadeIfNeeded(m_extrasViewController), animated);
}

void KZPreferencesWindowController::openAbout(bool animated)
{
    selectItem(QString::fromLatin1(kAbout));
    showPane(paneMadeIfNeeded(m_aboutViewController), animated);
}

void KZPreferencesWindowController::showPane(KZViewController& pane, bool animated)
{
    // will-appear runs before the view is placed and sized, and did-appear after it. The Extras
    // pane, for example, refreshes its snapshot count in will-appear.
    pane.kz_viewWillAppear();
    setCurrentView(pane.view(), animated);
    pane.kz_viewDidAppear();
}

// The pane switch

QSize KZPreferencesWindowController::windowSizeForContentSize(const QSize& paneSize) const
{
    // Height is the pane's height plus the toolbar's hinted height, and width is the pane's own: a
    // 500×300 pane under a 40-pixel toolbar gives 500×340.
    const int toolbarHeight = ui ? ui->toolbar->sizeHint().height() : 0;
    return {paneSize.width(), paneSize.height() + toolbarHeight};
}

void KZPreferencesWindowController::setCurrentView(QWidget* view, bool animated)
{
    // A null view or the view already shown is ignored, so reselecting the same pane neither
    // refits nor fades.
    if (!view || view == m_currentView)
        return;
    const bool hadView = !m_currentView.isNull();
    if (hadView) {
        m_currentView->removeEventFilter(this);
        m_currentView->hide();
    } else {
        // With no previous pane there is no fade and no animation: the first pane simply appears
        // at its size.
        animated = false;
    }
    if (hadView) {
        // The new view starts fully transparent before it is shown, so it does not appear opaque
        // before the fade begins.
        auto* fade = new QGraphicsOpacityEffect(view);
        fade->setOpacity(0);
        view->setGraphicsEffect(fade);
    }
    m_currentView = view;
    if (view->parentWidget() != ui->contentView)
        view->setParent(ui->contentView);
    view->move(0, 0);
    // The window is fitted before the pane is shown, so the pane appears in a window already sized
    // for it.
    fitWindowToCurrentView(animated);
    view->show();
    if (hadView)
        fadeIn(view);
    view->installEventFilter(this);
}

void KZPreferencesWindowController::fitWindowToCurrentView(bool animated)
{
    if (!m_currentView)
        return;
    // The fitted size is stored so eventFilter can ignore a later Resize that carries the same
    // size.
    m_fittedSize = m_currentView->size();
    const QSize size = windowSizeForContentSize(m_fittedSize);
    // m_fitting marks resizes caused by this fitting, so eventFilter does not take them for the
    // pane changing size.
    m_fitting = true;
    QWidget* w = window();
    // A visible window goes through kz_setContentSize, which may animate; a hidden one is resized
    // at once.
    if (w->isVisible())
        kz_setContentSize(w, size, animated);
    else
        w->resize(size);   // not placed yet: the window manager places it when it shows
    m_fitting = false;
}

void KZPreferencesWindowController::fadeIn(QWidget* view)
{
    // Reuses the zero-opacity effect that setCurrentView attached; without one, a new effect
    // starting at 0 is made.
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(view->graphicsEffect());
    if (!effect) {
        effect = new QGraphicsOpacityEffect(view);
        effect->setOpacity(0);
        view->setGraphicsEffect(effect);
    }
    // The animation is parented to the effect and deletes itself when it stops.
    auto* animation = new QPropertyAnimation(effect, "opacity", effect);
    // Converts seconds to milliseconds, rounded: 0.1 s gives 100 ms.
    animation->setDuration(int(double(kFadeDuration) * 1000 + 0.5));
    animation->setStartValue(effect->opacity());
    animation->setEndValue(1.0);
    QPointer<QWidget> target(view);
    connect(animation, &QAbstractAnimation::finished, view, [target] {
        // Fully opaque: drawn directly again.
        if (target)
            target->setGraphicsEffect(nullptr);
    });
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void KZPreferencesWindowController::currentViewFrameDidChange()
{
    if (!m_currentView)
        return;
    // The pane resized itself, for example after new content, so the window refits with animation
    // and the pane fades in again.
    fitWindowToCurrentView(true);
    fadeIn(m_currentView);
}

// Watches two objects: the current pane, for resizes not caused by fitting, and the window, whose
// Close becomes windowWillClose once the window has loaded.
bool KZPreferencesWindowController::eventFilter(QObject* watched, QEvent* event)
{
    // A hidden widget hears of its resize only when it shows: a size already fitted is no change.
    if (watched == m_currentView && event->type() == QEvent::Resize && !m_fitting
        && static_cast<QResizeEvent*>(event)->size() != m_fittedSize)
        currentViewFrameDidChange();
    else if (isWindowLoaded() && watched == window() && event->type() == QEvent::Close)
        emit windowWillClose();
    // Events are never consumed here; they always pass on to the base class's filter.
    return KZWindowController::eventFilter(watched, event);
}
