/*
 * Shows, hides and places the main window, which is either docked under the status item or
 * detached at a place the user chose. A status-item click goes through menuIconWasClicked to
 * actuallyShowWindow or actuallyHideWindow, and both fade through fadeWindow, where m_fade holds
 * the one running opacity animation. The event filter installed in kz_viewDidLoad passes the
 * window's activation, deactivation, move and de-minimize events to the windowDid handlers. Losing
 * the focus hides the window unless auto-hide is off, and moves of a detached window are saved
 * once m_moveSettled fires. kz_viewDidLoad runs once and starts the window hidden at zero opacity,
 * docked or detached as saved in the defaults.
 */
#include "window/ZSDockableWindowController.h"

#include "companion/KZCHappinessManager.h"
#include "companion/KZCore.h"
#include "settings/QVUserDefaults.h"
#include "menubar/StatusBarItem.h"
#include "menubar/WQStatusItem.h"
#include "platform/dispatch/MainThread.h"
#include "platform/notifications/NotificationCenter.h"
#include "window/QVWindow.h"
#include "window/WindowLevel.h"

#include <QCursor>
#include <QElapsedTimer>
#include <QEvent>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QTimer>
#include <QWindow>
#include <QPropertyAnimation>
#include <QScreen>
#include <QStringList>
#include <QWidget>
#include <QWindowStateChangeEvent>

#include <algorithm>

// The window's showing, hiding and focus, for QT_LOGGING_RULES="voltara.window.debug=true".
Q_LOGGING_CATEGORY(lcWindow, "voltara.window", QtWarningMsg)

namespace {

// A click that arrives this soon after the window hid on losing the focus is the click that took
// the focus away: it must not show the window again.
constexpr double kResignClickGrace = 0.3;

// Time of the last status-item click. It is a function-local static, so it is shared by every
// controller, and it is empty until the first click or after resetLastClickTime.
std::optional<double>& lastClickTime()
{
    static std::optional<double> time;
    return time;
}

// Available area of the screen under the point, falling back to the primary screen. It is an empty
// QRect when there is no screen, which dockedWindowFrame treats as no bounds.
QRect availableGeometryAt(const QPoint& point)
{
    const QScreen* screen = QGuiApplication::screenAt(point);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

} // namespace

ZSDockableWindowController::ZSDockableWindowController(QObject* parent)
    : KZWindowController(parent)
{
    // Single-shot: each Move event restarts it, so only the position reached kMoveSettleMs after
    // moving stops gets saved.
    m_moveSettled.setSingleShot(true);
    m_moveSettled.setInterval(kMoveSettleMs);
    connect(&m_moveSettled, &QTimer::timeout, this, &ZSDockableWindowController::saveSettledMove);
}

ZSDockableWindowController::~ZSDockableWindowController()
{
    // A move still waiting to settle is saved now rather than lost with the timer.
    if (m_moveSettled.isActive())
        saveSettledMove();
    // The delegate is cleared only if it is still this controller, so an item already handed to
    // another delegate keeps it.
    if (m_statusItem && m_statusItem->delegate() == this)
        m_statusItem->setDelegate(nullptr);
    NotificationCenter::defaultCenter().removeObserver(this);
    QVUserDefaults::standardUserDefaults().removeObserver(this);
    if (m_fade)
        m_fade->stop();
}

// Seconds since the clock's first call, with the QElapsedTimer started lazily. It is returned by
// reference, so assigning to it replaces the time source used by menuIconWasClicked and
// windowDidResignKey.
std::function<double()>& ZSDockableWindowController::clickClock()
{
    static std::function<double()> clock = [] {
        static QElapsedTimer timer;
        if (!timer.isValid())
            timer.start();
        return double(timer.nsecsElapsed()) / 1e9;
    };
    return clock;
}

void ZSDockableWindowController::resetLastClickTime()
{
    lastClickTime().reset();
}

// The window is a QVWindow, whose move flags setMovable sets.
QWidget* ZSDockableWindowController::makeWindow()
{
    return new QVWindow;
}

void ZSDockableWindowController::kz_viewDidLoad()
{
    // m_kzIsLoaded keeps a second call from registering every observer and filter again.
    if (m_kzIsLoaded)
        return;
    m_kzIsLoaded = true;
    m_canHide = true;

    NotificationCenter& center = NotificationCenter::defaultCenter();
    center.addObserver(QStringLiteral("WQStatusItemLengthDidChange"), nullptr,
                       [this](const Notification&) { repositionDockedWindow(); }, this);
    center.addObserver(QStringLiteral("Notification.disableWindowClosing"), nullptr,
                       [this](const Notification&) { disableAutoHide(); }, this);
    center.addObserver(QStringLiteral("Notification.enableWindowClosing"), nullptr,
                       [this](const Notification&) { enableAutoHide(); }, this);
    QVUserDefaults::standardUserDefaults().addObserver(QLatin1String(QVUserDefaults::kShouldKeepAbove),
                                                       [this](const QVariant&) { setWindowLevel(); }, this);
    // Screens that come, go or change size move the tray with them.
    connect(qGuiApp, &QGuiApplication::screenAdded, this, [this] { repositionDockedWindow(); });
    connect(qGuiApp, &QGuiApplication::screenRemoved, this, [this] { repositionDockedWindow(); });

    // The window starts hidden and fully transparent, so its first show fades in from zero. The
    // installed filter routes its events to eventFilter.
    QWidget* w = window();
    w->setWindowOpacity(0);
    w->hide();
    w->installEventFilter(this);

    setWindowLevel();
    m_docked = QVUserDefaults::standardUserDefaults().isDocked();
    if (m_docked) {
        // Docking waits a short delay through dispatchAfter, while undocking runs at once.
        dispatchAfter(0.009999999, this, [this] { dockWindowAnimated(false); });
    } else {
        undockWindowAnimated(false);
    }
}

void ZSDockableWindowController::setStatusItem(WQStatusItem* statusItem)
{
    // The old item is released only if it still points here. A null item just clears.
    if (m_statusItem && m_statusItem->delegate() == this)
        m_statusItem->setDelegate(nullptr);
    m_statusItem = statusItem;
    if (m_statusItem)
        m_statusItem->setDelegate(this);
}

// Docking

QRect ZSDockableWindowController::dockedWindowFrame(const QRect& status, const QSize& size, const QRect& available)
{
    // Centres the window under the item. Example: item (100,0,20×22), window 300×400, area
    // (0,0,1440×900). This gives x = 110−150 = −40 and y = 22. The item's centre y of 11 is above
    // the area's centre of 450, so the window stays below the item. The clamp then moves x up to
    // 0, giving (0,22,300×400).
    const int centreX = status.x() + status.width() / 2;
    QRect frame(centreX - size.width() / 2, status.y() + status.height(), size.width(), size.height());
    // With no screen found, the frame comes back unclamped.
    if (!available.isValid())
        return frame;
    // A tray in the lower half of the screen: the window rises above the item.
    if (status.center().y() > available.center().y())
        frame.moveBottom(status.y() - 1);
    // Never off the screen: pushed sideways at its edges, and inside it from top to bottom.
    frame.moveLeft(std::clamp(frame.left(), available.left(), std::max(available.left(), available.right() + 1 - size.width())));
    // The max() pins a window larger than the area to its left or top edge instead of giving clamp
    // an inverted range.
    frame.moveTop(std::clamp(frame.top(), available.top(), std::max(available.top(), available.bottom() + 1 - size.height())));
    return frame;
}

QRect ZSDockableWindowController::dockedWindowFrame() const
{
    QRect status;
    if (m_statusItem)
        status = m_statusItem->statusItem()->geometry();
    // An item with no usable geometry gives way to a zero-size rect at the pointer position
    // recorded at the last click, or at the current pointer if no click was recorded.
    if (!status.isValid() || status.isEmpty())
        status = QRect(m_pointerAtClick.value_or(QCursor::pos()), QSize(0, 0));
    QWidget* w = const_cast<ZSDockableWindowController*>(this)->window();
    return dockedWindowFrame(status, w->size(), availableGeometryAt(status.center()));
}

void ZSDockableWindowController::setMovable(bool movable)
{
    // Only a QVWindow has these flags. Both are set together, so isMovableByWindowBackground
    // follows the same value.
    if (auto* w = qobject_cast<QVWindow*>(window())) {
        w->setMovable(movable);
        w->setMovableByWindowBackground(movable);
    }
}

// The frame is computed once, before the fade. After fading out, the window moves and fades back
// in only if it is visible. A hidden window is left at zero opacity, so its next show fades in.
void ZSDockableWindowController::dockWindowAnimated(bool animated)
{
    QWidget* w = window();
    const QRect frame = dockedWindowFrame();
    const bool wasVisible = w->isVisible();
    fadeWindow(0, animated, [this, frame, animated] {
        QWidget* w = window();
        w->move(frame.topLeft());
        if (w->isVisible())
            fadeWindow(1, animated, {});
    });
    setMovable(false);
    // A hidden window stays hidden: docking only moves it.
    if (wasVisible) {
        w->raise();
        w->activateWindow();
    }
}

void ZSDockableWindowController::undockWindowAnimated(bool animated)
{
    QWidget* w = window();
    // A window detached on screen stays where it is.
    m_placed = w->isVisible();
    // Only the saved frame's top-left is used, and only when the window at that place would
    // overlap some screen's available area. Otherwise m_placed stays as set above.
    if (const std::optional<QRect> saved = frameFromString(undockedFrameString())) {
        // The place is the user's; the size stays the content's. A place on no screen is ignored.
        const QRect wanted(saved->topLeft(), w->size());
        bool onScreen = false;
        for (const QScreen* screen : QGuiApplication::screens())
            onScreen = onScreen || screen->availableGeometry().intersects(wanted);
        if (onScreen) {
            w->move(saved->topLeft());
            m_placed = true;
        }
    }
    // Unlike docking, this fades back to full opacity even for a hidden window. A later show then
    // finds opacity 1 and skips its fade-in.
    fadeWindow(0, animated, [this, animated] { fadeWindow(1, animated, {}); });
    setMovable(true);
}

void ZSDockableWindowController::toggleDocked()
{
    m_docked = !m_docked;
    // Cancels a pending settled-move save. When docking, the detached frame is written directly
    // from the current geometry before the window moves.
    m_moveSettled.stop();
    if (m_docked) {
        QVUserDefaults::standardUserDefaults().setUndockedFrame(stringFromFrame(window()->geometry()));
        dockWindowAnimated(true);
    } else {
        undockWindowAnimated(true);
    }
    // The new state is stored after the move; kz_viewDidLoad reads it back.
    QVUserDefaults::standardUserDefaults().setIsDocked(m_docked);
}

QString ZSDockableWindowController::undockedFrameString() const
{
    return QVUserDefaults::standardUserDefaults().undockedFrame();
}

QString ZSDockableWindowController::stringFromFrame(const QRect& frame)
{
    // The format is four space-separated integers, x y width height. For example, '40 60 300 400'
    // is what frameFromString parses back.
    return QStringLiteral("%1 %2 %3 %4").arg(frame.x()).arg(frame.y()).arg(frame.width()).arg(frame.height());
}

std::optional<QRect> ZSDockableWindowController::frameFromString(const QString& string)
{
    // Extra spaces are skipped. Anything but exactly four integers with positive width and height
    // gives nullopt: '40 60 300' fails on the count and '40 60 0 400' fails on the width.
    const QStringList parts = string.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (parts.size() != 4)
        return std::nullopt;
    int values[4];
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        values[i] = parts.at(i).toInt(&ok);
        if (!ok)
            return std::nullopt;
    }
    if (values[2] <= 0 || values[3] <= 0)
        return std::nullopt;
    return QRect(values[0], values[1], values[2], values[3]);
}

void ZSDockableWindowController::repositionDockedWindow()
{
    // Only a docked, loaded window follows status-item and screen changes, and only when its frame
    // actually differs from the docked one.
    if (!m_docked || !isWindowLoaded())
        return;
    if (window()->geometry() == dockedWindowFrame())
        return;
    dockWindowAnimated(false);
}

void ZSDockableWindowController::setWindowLevel()
{
    // Level 3 floats above other windows and 0 is normal. It runs at load and on every change of
    // the kShouldKeepAbove default.
    kz_setWindowLevel(window(), QVUserDefaults::standardUserDefaults().shouldKeepAbove() ? 3 : 0);
}

// Showing and hiding

bool ZSDockableWindowController::preferencesWindowIsVisible() const
{
    // The controller and its loaded state are checked before window() is asked for.
    return m_preferencesWindowController && m_preferencesWindowController->isWindowLoaded()
        && m_preferencesWindowController->window()->isVisible();
}

bool ZSDockableWindowController::windowIsKeyAndVisible() const
{
    auto* self = const_cast<ZSDockableWindowController*>(this);
    // While m_focusWatch is connected, the window holds the platform focus without being reported
    // active, so it still counts as key.
    return isWindowLoaded() && self->window()->isVisible() && (self->window()->isActiveWindow() || m_focusWatch);
}

void ZSDockableWindowController::fadeWindow(double opacity, bool animated, std::function<void()> completion)
{
    QWidget* w = window();
    if (m_fade) {
        // A fade still running gives way (its completion is dropped).
        m_fade->stop();
        m_fade->deleteLater();
        m_fade = nullptr;
    }
    // Without animation, the opacity is set and the completion runs before fadeWindow returns.
    if (!animated) {
        w->setWindowOpacity(opacity);
        if (completion)
            completion();
        return;
    }
    // The fade starts from the current opacity, so an interrupted fade continues from where it
    // stopped. Its duration is kAnimationDuration seconds in milliseconds.
    auto* fade = new QPropertyAnimation(w, "windowOpacity", this);
    fade->setDuration(int(kAnimationDuration * 1000));
    fade->setStartValue(w->windowOpacity());
    fade->setEndValue(opacity);
    connect(fade, &QPropertyAnimation::finished, this, [this, fade, completion] {
        // m_fade is cleared only if it still points to this animation, since a newer fade may have
        // replaced it.
        if (m_fade == fade)
            m_fade = nullptr;
        fade->deleteLater();
        if (completion)
            completion();
    });
    m_fade = fade;
    fade->start();
}

void ZSDockableWindowController::actuallyShowWindow(bool animated)
{
    qCDebug(lcWindow) << "show, animated" << animated << "focus window" << QGuiApplication::focusWindow();
    QWidget* w = window();
    // The status item is marked active before the window shows.
    if (m_statusItem)
        m_statusItem->setActive(true);
    windowWillShow();
    // The tray's place is known for sure only now: a docked window follows the item.
    if (m_docked) {
        const QRect frame = dockedWindowFrame();
        if (w->geometry() != frame)
            w->move(frame.topLeft());
    } else if (!m_placed) {
        // A detached window without a place of its own starts in the middle of the pointer's screen
        // (building its content may already have moved it, so the toolkit's "moved" mark says nothing).
        QRect frame = w->geometry();
        frame.moveCenter(availableGeometryAt(QCursor::pos()).center());
        w->move(frame.topLeft());
        m_placed = true;
    }
    // An ordered-out window keeps the toolkit's focus until the platform reports it gone, some
    // 400 ms later. Shown again before that, it either hears that late report and then its
    // activation as usual, or it gets the platform's focus back and is never told: then losing the
    // focus would go unnoticed, so the focus window itself is watched from then on.
    const bool focusStillHeld = w->windowHandle() && QGuiApplication::focusWindow() == w->windowHandle();
    // focusStillHeld is read before show(), while the toolkit's focus window is still the one left
    // from the last hide.
    w->show();
    w->raise();
    if (focusStillHeld) {
        // 500 ms is past the roughly 400 ms report delay, so by then it is known whether an
        // activation arrived.
        QTimer::singleShot(500, this, [this] { watchFocusHeldWithoutActivation(); });
    }
    // With preferences open, they take the activation. windowDidResignKey then leaves the main
    // window up because preferences are visible.
    if (preferencesWindowIsVisible()) {
        QWidget* preferences = m_preferencesWindowController->window();
        preferences->raise();
        preferences->activateWindow();
    } else {
        w->activateWindow();
    }
    // When the window is already fully opaque there is nothing to fade in. Any running fade, such
    // as a fade-out, is cancelled so it cannot dim the shown window.
    if (w->windowOpacity() == 1.0) {
        if (m_fade) {
            m_fade->stop();
            m_fade->deleteLater();
            m_fade = nullptr;
        }
        return;
    }
    // The QPointer drops a destroyed window. When the fade ends, the window is activated only if
    // no window has the focus.
    QPointer<QWidget> shown(w);
    fadeWindow(1, animated, [shown] {
        if (shown && shown->isVisible() && !QGuiApplication::focusWindow())
            shown->activateWindow();
    });
}

void ZSDockableWindowController::watchFocusHeldWithoutActivation()
{
    QWidget* w = window();
    qCDebug(lcWindow) << "after a show with the focus held: visible" << w->isVisible() << "active" << w->isActiveWindow()
                      << "focus window" << QGuiApplication::focusWindow();
    // Watches at most once, and only while the window is visible, not reported active and still
    // the platform focus window. Otherwise the usual activation events apply.
    if (m_focusWatch || !w->isVisible() || w->isActiveWindow() || QGuiApplication::focusWindow() != w->windowHandle())
        return;
    m_focusWatch = connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow* focus) {
        qCDebug(lcWindow) << "focus window now" << focus;
        // Focus coming back to this window is ignored. Any other change, including to no window,
        // ends the watch and is handled as a loss of focus, which may hide the window.
        if (focus && focus == window()->windowHandle())
            return;
        disconnect(m_focusWatch);
        m_focusWatch = {};
        windowDidResignKey();
    });
}

void ZSDockableWindowController::actuallyHideWindow(bool animated)
{
    qCDebug(lcWindow) << "hide, animated" << animated;
    if (m_statusItem)
        m_statusItem->setActive(false);
    fadeWindow(0, animated, [this] {
        // A pending move is saved before hiding, so the last dragged position is kept.
        if (m_moveSettled.isActive())
            saveSettledMove();
        // Hiding the application is ordering the window out: focus goes back to whoever had it.
        m_orderingOut = true;
        window()->hide();
        m_orderingOut = false;
        // A hidden window holds no focus, so the watch ends here and cannot report a loss of focus
        // later.
        if (m_focusWatch) {
            disconnect(m_focusWatch);
            m_focusWatch = {};
        }
        windowDidHide();
    });
}

void ZSDockableWindowController::enableAutoHide()
{
    m_canHide = true;
}

void ZSDockableWindowController::disableAutoHide()
{
    // A visible window is activated first. While m_canHide is false, windowDidResignKey never
    // hides it.
    if (isWindowLoaded() && window()->isVisible())
        window()->activateWindow();
    m_canHide = false;
}

// Status item

bool ZSDockableWindowController::menuIconWasClicked()
{
    KZCore& core = KZCore::sharedInstance();
    // When the main window cannot be shown, KZCore shows its own window instead and the click
    // still counts as handled.
    if (!core.canShowMainWindow()) {
        core.showWindow();
        return true;
    }
    // Recorded so a docked window can be placed at the click when the status item has no geometry.
    m_pointerAtClick = QCursor::pos();
    const bool preferencesVisible = preferencesWindowIsVisible();
    const double now = clickClock()();
    // A click less than kAnimationDuration seconds after the previous one toggles without a fade.
    // The first click is always animated.
    const bool animated = !lastClickTime() || now - *lastClickTime() >= kAnimationDuration;
    lastClickTime() = now;

    qCDebug(lcWindow) << "click: key and visible" << windowIsKeyAndVisible();
    // Example: hidden on focus loss at 5.00 s and clicked at 5.12 s gives 0.12 < 0.3, so the click
    // that took the focus does not reopen the window. The mark is used once and then cleared.
    const bool justHidden = m_hiddenOnResignAt && now - *m_hiddenOnResignAt < kResignClickGrace;
    m_hiddenOnResignAt.reset();
    // A visible, focused window hides unless preferences are open. Otherwise the window shows, and
    // with preferences open it shows even right after a focus-loss hide.
    if (!preferencesVisible && windowIsKeyAndVisible())
        actuallyHideWindow(animated);
    else if (preferencesVisible || !justHidden)
        actuallyShowWindow(animated);
    core.showAnyVisibleWindows();
    // Preferences end on top and active after KZCore shows its visible windows.
    if (preferencesWindowIsVisible()) {
        QWidget* preferences = m_preferencesWindowController->window();
        preferences->raise();
        preferences->activateWindow();
    }
    return true;
}

std::optional<bool> ZSDockableWindowController::menuShouldShow()
{
    // Never nullopt: the value is whether KZCore can show the main window.
    return KZCore::sharedInstance().canShowMainWindow();
}

// Window events

bool ZSDockableWindowController::eventFilter(QObject* watched, QEvent* event)
{
    // Only the main window's events are handled here. Every event still goes on to
    // KZWindowController, so none is consumed.
    if (isWindowLoaded() && watched == window()) {
        switch (event->type()) {
        case QEvent::WindowActivate:
            qCDebug(lcWindow) << "activated";
            windowDidBecomeKey();
            break;
        case QEvent::WindowDeactivate:
            qCDebug(lcWindow) << "deactivated, ordering out" << m_orderingOut << "can hide" << m_canHide;
            windowDidResignKey();
            break;
        case QEvent::Move:
            windowDidMove();
            break;
        case QEvent::WindowStateChange:
            // Only a change from minimized to not minimized counts as de-minimizing.
            if (!(window()->windowState() & Qt::WindowMinimized)
                && (static_cast<QWindowStateChangeEvent*>(event)->oldState() & Qt::WindowMinimized))
                windowDidDeminiaturize();
            break;
        default:
            break;
        }
    }
    return KZWindowController::eventFilter(watched, event);
}

void ZSDockableWindowController::windowDidMove()
{
    // Moves while docked, such as docking itself, or while hidden are never saved as the detached
    // frame.
    if (!m_docked && window()->isVisible())
        m_moveSettled.start();
}

void ZSDockableWindowController::saveSettledMove()
{
    m_moveSettled.stop();
    // Stopping the timer first makes a direct call cancel a pending timeout. Only a detached,
    // loaded window is saved.
    if (!m_docked && isWindowLoaded())
        QVUserDefaults::standardUserDefaults().setUndockedFrame(stringFromFrame(window()->geometry()));
}

void ZSDockableWindowController::windowDidBecomeKey()
{
    if (m_statusItem)
        m_statusItem->setActive(true);
}

void ZSDockableWindowController::windowDidResignKey()
{
    qCDebug(lcWindow) << "resign key: ordering out" << m_orderingOut << "can hide" << m_canHide;
    // The window's own ordering out takes its focus too: that is no loss of focus.
    if (m_orderingOut)
        return;
    // With auto-hide off or the rating window open, the window stays and the status item keeps its
    // state.
    if (!m_canHide || KZCHappinessManager::sharedInstance().ratingWindowIsVisible())
        return;
    const bool preferencesVisible = preferencesWindowIsVisible();
    if (!preferencesVisible && m_statusItem)
        m_statusItem->setActive(false);
    // The time is recorded before hiding so menuIconWasClicked can tell the click that caused this
    // from a later one. The hide is not animated.
    if (!preferencesVisible && !QVUserDefaults::standardUserDefaults().isBackgroundApp() && window()->isVisible()) {
        m_hiddenOnResignAt = clickClock()();
        actuallyHideWindow(false);
    }
}

void ZSDockableWindowController::windowDidDeminiaturize()
{
    // The de-minimized window is shown, raised and given the focus.
    QWidget* w = window();
    w->show();
    w->raise();
    w->activateWindow();
}
