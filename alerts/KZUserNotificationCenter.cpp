/*
 * Sends each caller notification either to the desktop service or to own windows, and keeps the
 * state both paths need. On the service path, the converted notification is mapped back to the
 * caller's object so that the service's callbacks for activation, closing and failure can reach
 * it; a failure falls back to a window. On the window path, controllers sit in a vector ordered
 * newest first, and a controller's index is its window's slot. Each add, close or removal ends
 * with one animated reposition; at most one runs at a time, and its completion is held until it
 * finishes or is superseded.
 */
#include "alerts/KZUserNotificationCenter.h"

#include "alerts/KZUserNotificationWindowController.h"
#include "platform/log/Log.h"
#include "platform/notifications/NotificationCenter.h"
#include "platform/notify/SystemSound.h"

#include <QDateTime>
#include <QGuiApplication>
#include <QParallelAnimationGroup>
#include <QPropertyAnimation>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include <algorithm>

namespace {
const QString kDidActivate = QStringLiteral("KZUserNotificationDidActivate");
const QString kCloseWindow = QStringLiteral("KZUserNotificationCloseWindow");
} // namespace

// Built once on the first call, on the service's default instance; every later call returns the
// same centre.
KZUserNotificationCenter& KZUserNotificationCenter::defaultNotificationCenter()
{
    static KZUserNotificationCenter* center =
        new KZUserNotificationCenter(&DesktopNotificationService::defaultUserNotificationCenter());
    return *center;
}

KZUserNotificationCenter::KZUserNotificationCenter(DesktopNotificationService* service, QObject* parent)
    : QObject(parent), m_service(service)
{
    // Decided once, here: a service that appears or goes away later does not change the path
    // deliverNotification takes. The delegate is set only when the service is used, so an
    // unavailable service never calls back into this centre.
    m_supportsNotificationCenter = service && service->isAvailable();
    if (m_supportsNotificationCenter)
        service->setDelegate(this);
    // The own windows tell of a click or a dismissal by posting with themselves as the object; a
    // window that is not (or no longer) one of this centre's is ignored.
    NotificationCenter& center = NotificationCenter::defaultCenter();
    center.addObserver(kCloseWindow, nullptr, [this](const Notification& n) { windowWillClose(n); }, this);
    center.addObserver(kDidActivate, nullptr, [this](const Notification& n) { notificationDidActivate(n); }, this);
}

KZUserNotificationCenter::~KZUserNotificationCenter()
{
    // Ended here, before the windows go with the members.
    NotificationCenter::defaultCenter().removeObserver(this);
    // The delegate is cleared only while it is still this centre, so another delegate set later is
    // not cut off.
    if (m_service && m_service->delegate() == this)
        m_service->setDelegate(nullptr);
}

void KZUserNotificationCenter::deliverNotification(const std::shared_ptr<KZUserNotification>& notification)
{
    if (!notification)
        return;
    // Only the own-window path honours the delivery date; a notification handed to the service
    // goes out at once, because nsUserNotification does not carry the date.
    if (m_supportsNotificationCenter && m_service) {
        const std::shared_ptr<DesktopNotification> platformNotification = notification->nsUserNotification();
        // Registered before the handover, so the mapping already exists for any callback about
        // this notification, including a failure report that sends it to a window.
        m_notificationDict[platformNotification] = notification;
        m_service->deliverNotification(platformNotification);
        return;
    }
    const std::optional<QDateTime> date = notification->deliveryDate();
    // A date at or before now is delivered at once; only a later date waits.
    if (date && *date > QDateTime::currentDateTimeUtc()) {
        scheduleNotification(notification);
        return;
    }
    actuallyDeliverNotification(notification);
}

void KZUserNotificationCenter::scheduleNotification(const std::shared_ptr<KZUserNotification>& notification)
{
    // QTimer takes an int of milliseconds, so the wait is clamped to 0 through INT_MAX, about 24.8
    // days. A date 90 minutes ahead gives 5,400,000 ms; a date 30 days ahead fires after about
    // 24.8 days. The lambda's copy of the shared pointer keeps the notification alive until the
    // timer fires.
    const qint64 wait = std::clamp<qint64>(QDateTime::currentDateTimeUtc().msecsTo(*notification->deliveryDate()), 0,
                                           std::numeric_limits<int>::max());
    // The timer ends with this centre.
    QTimer::singleShot(int(wait), Qt::PreciseTimer, this, [this, notification] { actuallyDeliverNotification(notification); });
}

void KZUserNotificationCenter::actuallyDeliverNotification(const std::shared_ptr<KZUserNotification>& notification)
{
    // Each delivery gets a new controller; its window is first loaded inside
    // addNotificationWindowController.
    addNotificationWindowController(KZUserNotificationWindowController::controllerWithUserNotification(notification));
}

QRect KZUserNotificationCenter::screenFrameWithWindowFrame(const QRect& frame, qsizetype index) const
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    // With no primary screen, the slots are computed in a 1024 by 768 area at the origin.
    const QRect available = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    const int w = frame.width();
    const int h = frame.height();
    // Windows are aligned to the right and stacked downwards, and only the frame's size is used.
    // For an available area at (0, 0) of 1920 by 1050 and a 300 by 80 window in slot 1: x = 1920 -
    // 300 - 14 = 1606 and y = 10 + 1 * (80 + 10) = 100.
    const int x = available.x() + available.width() - w - kRightMargin;
    const int y = available.y() + kSpacing + int(index) * (h + kSpacing);
    return QRect(x, y, w, h);
}

void KZUserNotificationCenter::addNotificationWindowController(
    const std::shared_ptr<KZUserNotificationWindowController>& controller)
{
    if (!controller)
        return;
    // window() loads the interface and fills it from the notification on its first call, so the
    // size read below already includes any growth for long text.
    QWidget* window = controller->window();
    if (!window)
        return;
    // The new window, still transparent, is placed straight into the top slot so it does not slide
    // in from elsewhere; the other windows are then animated one slot down.
    window->setGeometry(screenFrameWithWindowFrame(window->geometry(), 0));
    // Inserted at the front, because index 0 is both the newest window and the top slot.
    m_windowControllers.insert(m_windowControllers.begin(), controller);
    // The completion holds no strong reference and so does not keep the controller alive; if the
    // controller is gone when the completion runs, nothing is shown.
    std::weak_ptr<KZUserNotificationWindowController> weak = controller;
    repositionWindowsWithCompletionHandler([weak] {
        if (auto shown = weak.lock())
            shown->showWindow();
    });
}

void KZUserNotificationCenter::finishRunningReposition()
{
    // The pointer is cleared and the group's connections to this centre are dropped before stop(),
    // so the finished handler cannot act on this group as well. Because of DeleteWhenStopped,
    // stop() also deletes the group, and each window stays where it was.
    if (m_reposition) {
        QAbstractAnimation* running = m_reposition;
        m_reposition = nullptr;
        running->disconnect(this);
        running->stop();
    }
    // std::exchange empties the member before the call, so a completion that starts another
    // reposition does not find itself still pending.
    if (auto completion = std::exchange(m_repositionCompletion, nullptr))
        completion();
}

void KZUserNotificationCenter::repositionWindowsWithCompletionHandler(std::function<void()> completionHandler)
{
    // Two moves of the same windows must not fight; the newer one takes over from where they are.
    finishRunningReposition();
    // The animations have no start value, so each one begins at its window's current position;
    // this is how a newer move takes over midway.
    auto* group = new QParallelAnimationGroup(this);
    // Slot i is the controller's vector index, so after an insertion at the front or an erase,
    // every later window moves by one slot.
    for (std::size_t i = 0; i < m_windowControllers.size(); ++i) {
        QWidget* window = m_windowControllers[i]->window();
        if (!window)
            continue;
        auto* move = new QPropertyAnimation(window, "pos", group);
        move->setDuration(kRepositionMilliseconds);
        move->setEndValue(screenFrameWithWindowFrame(window->geometry(), qsizetype(i)).topLeft());
        group->addAnimation(move);
    }
    // Stored only after finishRunningReposition has run the previous completion, so one completion
    // is pending at a time.
    m_repositionCompletion = std::move(completionHandler);
    m_reposition = group;
    connect(group, &QAbstractAnimation::finished, this, [this, group] {
        // A superseded group is no longer m_reposition, so when it finishes late it cannot run the
        // newer completion.
        if (m_reposition == group) {
            m_reposition = nullptr;
            if (auto completion = std::exchange(m_repositionCompletion, nullptr))
                completion();
        }
    });
    // The group frees itself once it finishes; m_reposition is a QPointer and reads null after
    // that.
    group->start(QAbstractAnimation::DeleteWhenStopped);
}

std::shared_ptr<KZUserNotificationWindowController> KZUserNotificationCenter::controllerForWindow(const QObject* window) const
{
    for (const auto& controller : m_windowControllers) {
        // isWindowLoaded is checked first because window() would otherwise load a window for a
        // controller that has none, only to compare it.
        if (controller->isWindowLoaded() && controller->window() == window)
            return controller;
    }
    return nullptr;
}

void KZUserNotificationCenter::windowWillClose(const Notification& notification)
{
    const auto controller = controllerForWindow(notification.object);
    if (!controller)
        return;
    // The delegate hears of the dismissal while the controller is still listed, before the window
    // starts fading.
    if (m_delegate)
        m_delegate->kz_userNotificationCenterDidDismissNotification(*this, controller->notification());
    removeNotificationWindowController(controller);
}

void KZUserNotificationCenter::notificationDidActivate(const Notification& notification)
{
    const auto controller = controllerForWindow(notification.object);
    if (!controller)
        return;
    // Activation through the action button also removes the window. The delegate's return value is
    // ignored on this path, unlike on the service path.
    if (m_delegate)
        m_delegate->kz_userNotificationCenterDidActivateNotification(*this, controller->notification());
    removeNotificationWindowController(controller);
}

void KZUserNotificationCenter::removeNotificationWindowController(
    const std::shared_ptr<KZUserNotificationWindowController>& controller)
{
    const auto it = std::find(m_windowControllers.begin(), m_windowControllers.end(), controller);
    if (it == m_windowControllers.end())
        return;
    // A copy is taken before the erase because the argument may refer to the vector element
    // itself, as it does when removeNotificationWindowControllerWithIndex calls this; the copy
    // keeps the controller alive for closeWindowController.
    const std::shared_ptr<KZUserNotificationWindowController> removed = *it;
    m_windowControllers.erase(it);
    closeWindowController(removed);
}

void KZUserNotificationCenter::removeNotificationWindowControllerWithIndex(qsizetype index)
{
    // Negative indices, indices past the end and kNotFound do nothing; with three windows, for
    // example, index 3 is ignored.
    if (index == kNotFound || index < 0 || index >= qsizetype(m_windowControllers.size()))
        return;
    removeNotificationWindowController(m_windowControllers[std::size_t(index)]);
}

void KZUserNotificationCenter::closeWindowController(const std::shared_ptr<KZUserNotificationWindowController>& controller)
{
    // With `this` as the receiver, the reposition is skipped if the centre is gone before the
    // delay ends. Otherwise it closes the gap left by the window, which has already left the
    // vector.
    controller->closeWithCompletionHandler(this, [this] { repositionWindowsWithCompletionHandler(); });
}

bool KZUserNotificationCenter::userNotificationCenterShouldPresentNotification(DesktopNotificationService&,
                                                                               const std::shared_ptr<DesktopNotification>&)
{
    // Every notification is accepted for presentation.
    return true;
}

void KZUserNotificationCenter::userNotificationCenterDidDeliverNotification(
    DesktopNotificationService&, const std::shared_ptr<DesktopNotification>& notification)
{
    // The sound name comes from the caller's notification through nsUserNotification; an empty
    // name means no sound.
    if (!notification->soundName.isEmpty())
        SystemSound::playSoundNamed(notification->soundName);
}

void KZUserNotificationCenter::userNotificationCenterDidActivateNotification(
    DesktopNotificationService&, const std::shared_ptr<DesktopNotification>& notification)
{
    const auto it = m_notificationDict.find(notification);
    // Without a delegate, or for a notification this centre did not map, the activation is dropped
    // and any entry stays.
    if (it == m_notificationDict.end() || !m_delegate)
        return;
    const std::shared_ptr<KZUserNotification> activated = it->second;
    // The entry is removed only when the delegate returns true; otherwise it stays, so a later
    // activation or close still finds the caller's object.
    if (m_delegate->kz_userNotificationCenterDidActivateNotification(*this, activated))
        m_notificationDict.erase(notification);
}

void KZUserNotificationCenter::userNotificationCenterDidCloseNotification(
    DesktopNotificationService&, const std::shared_ptr<DesktopNotification>& notification)
{
    // A closed notification can no longer be activated.
    m_notificationDict.erase(notification);
}

void KZUserNotificationCenter::userNotificationCenterDidFailToDeliverNotification(
    DesktopNotificationService&, const std::shared_ptr<DesktopNotification>& notification, const QString& error)
{
    const auto it = m_notificationDict.find(notification);
    if (it == m_notificationDict.end())
        return;
    const std::shared_ptr<KZUserNotification> failed = it->second;
    // Erased before the fallback, so this path gives each failed notification at most one window.
    // The window is shown at once, whatever the delivery date.
    m_notificationDict.erase(it);
    QVLog(QStringLiteral("Could not deliver the notification to the desktop (%1); showing it in a window").arg(error));
    actuallyDeliverNotification(failed);
}
