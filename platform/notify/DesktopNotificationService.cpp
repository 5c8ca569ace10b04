/*
 * Sends notifications to the freedesktop Notifications server on a D-Bus connection and relays the
 * server's answers and signals to an optional delegate. deliverNotification() asks the delegate
 * first, then calls GetCapabilities, and calls Notify only from that reply's handler, so the body
 * is escaped exactly when the server reads markup. An accepted notification is kept in m_delivered
 * under the server's identifier. The ActionInvoked and NotificationClosed signals look it up
 * there, and a close removes it.
 */
#include "platform/notify/DesktopNotificationService.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusReply>

namespace {

constexpr const char* kInterface = "org.freedesktop.Notifications";
// Applies to both calls; a GetCapabilities timeout still leads to Notify, while a Notify timeout
// ends in fail().
constexpr int kCallTimeoutMs = 10000;

QDBusMessage methodCall(const char* method)
{
    return QDBusMessage::createMethodCall(QString::fromLatin1(DesktopNotificationService::kServiceName),
                                          QString::fromLatin1(DesktopNotificationService::kObjectPath),
                                          QString::fromLatin1(kInterface), QString::fromLatin1(method));
}

} // namespace

DesktopNotificationService& DesktopNotificationService::defaultUserNotificationCenter()
{
    // Created once on first use and never deleted, so it lives until the process ends.
    static DesktopNotificationService* service = new DesktopNotificationService(QDBusConnection::sessionBus());
    return *service;
}

DesktopNotificationService::DesktopNotificationService(const QDBusConnection& bus, QObject* parent)
    : QObject(parent), m_bus(bus)
{
    // Without a connection no signals are subscribed, so activations and closes are never heard.
    if (m_bus.isConnected()) {
        m_bus.connect(QString::fromLatin1(kServiceName), QString::fromLatin1(kObjectPath),
                      QString::fromLatin1(kInterface), QStringLiteral("ActionInvoked"), this,
                      SLOT(actionInvoked(uint, QString)));
        m_bus.connect(QString::fromLatin1(kServiceName), QString::fromLatin1(kObjectPath),
                      QString::fromLatin1(kInterface), QStringLiteral("NotificationClosed"), this,
                      SLOT(notificationClosed(uint, uint)));
    }
}

DesktopNotificationService::~DesktopNotificationService()
{
    if (m_bus.isConnected()) {
        m_bus.disconnect(QString::fromLatin1(kServiceName), QString::fromLatin1(kObjectPath),
                         QString::fromLatin1(kInterface), QStringLiteral("ActionInvoked"), this,
                         SLOT(actionInvoked(uint, QString)));
        m_bus.disconnect(QString::fromLatin1(kServiceName), QString::fromLatin1(kObjectPath),
                         QString::fromLatin1(kInterface), QStringLiteral("NotificationClosed"), this,
                         SLOT(notificationClosed(uint, uint)));
    }
}

bool DesktopNotificationService::isAvailable() const
{
    // These are blocking calls to the bus daemon; a name that is owned now, or one the bus can
    // start on demand, both count as available.
    if (!m_bus.isConnected() || !m_bus.interface())
        return false;
    const QString name = QString::fromLatin1(kServiceName);
    const QDBusReply<bool> registered = m_bus.interface()->isServiceRegistered(name);
    if (registered.isValid() && registered.value())
        return true;
    const QDBusReply<QStringList> activatable = m_bus.interface()->activatableServiceNames();
    return activatable.isValid() && activatable.value().contains(name);
}

QString DesktopNotificationService::summaryForNotification(const DesktopNotification& notification)
{
    // The summary is the notification's heading: the subtitle, else the title (the application's
    // name), else the text itself.
    if (!notification.subtitle.isEmpty())
        return notification.subtitle;
    // Example: no subtitle, title "Battery", text "80%" gives the summary "Battery" and the body
    // "80%".
    return notification.title.isEmpty() ? notification.informativeText : notification.title;
}

QString DesktopNotificationService::bodyForNotification(const DesktopNotification& notification, bool bodyMarkup)
{
    // A text that already is the summary is not said twice.
    if (notification.subtitle.isEmpty() && notification.title.isEmpty())
        return {};
    // Only servers that read body markup get the text escaped; others receive it as written, so
    // '<' stays literal.
    return bodyMarkup ? escapedMarkup(notification.informativeText) : notification.informativeText;
}

QStringList DesktopNotificationService::actionsForNotification(const DesktopNotification& notification)
{
    // Keys and labels alternate; the default action, with an empty label, answers a click on the
    // notification itself. With a button titled "Open" the list is ["default", "", "action",
    // "Open"].
    QStringList actions{QString::fromLatin1(kDefaultActionKey), QString()};
    if (notification.hasActionButton) {
        actions << QString::fromLatin1(kActionButtonKey)
                << (notification.actionButtonTitle.isEmpty() ? QStringLiteral("Show") : notification.actionButtonTitle);
    }
    return actions;
}

QVariantMap DesktopNotificationService::hintsForNotification(const DesktopNotification& notification)
{
    QVariantMap hints;
    // The hint goes out as a byte, so the enum is cast to quint8; Critical is sent as 2.
    hints.insert(QStringLiteral("urgency"), QVariant::fromValue(quint8(notification.urgency)));
    if (!notification.desktopEntry.isEmpty())
        hints.insert(QStringLiteral("desktop-entry"), notification.desktopEntry);
    return hints;
}

qint32 DesktopNotificationService::expireTimeoutForNotification(const DesktopNotification& notification)
{
    return notification.urgency == DesktopNotification::Urgency::Critical ? 0 : -1;
}

QString DesktopNotificationService::escapedMarkup(const QString& text)
{
    QString escaped;
    escaped.reserve(text.size());
    // Only &, < and > are replaced, and quotes pass through. Example: "a<b & c" becomes "a&lt;b
    // &amp; c".
    for (const QChar c : text) {
        if (c == QLatin1Char('&'))
            escaped += QLatin1String("&amp;");
        else if (c == QLatin1Char('<'))
            escaped += QLatin1String("&lt;");
        else if (c == QLatin1Char('>'))
            escaped += QLatin1String("&gt;");
        else
            escaped += c;
    }
    return escaped;
}

void DesktopNotificationService::deliverNotification(const std::shared_ptr<DesktopNotification>& notification)
{
    // A null pointer is ignored without telling the delegate.
    if (!notification)
        return;
    // A delegate that declines stops delivery here, with no failure callback.
    if (m_delegate && !m_delegate->userNotificationCenterShouldPresentNotification(*this, notification))
        return;
    if (!m_bus.isConnected()) {
        fail(notification, QStringLiteral("not connected to the session bus"));
        return;
    }
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(methodCall("GetCapabilities"), kCallTimeoutMs), this);
    // The lambda holds the shared pointer, keeping the notification alive until the reply arrives.
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, notification](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        const QDBusPendingReply<QStringList> reply = *w;
        // A server that cannot list its capabilities may still show notifications: try anyway,
        // without markup.
        notify(notification, reply.isError() ? QStringList() : reply.value());
    });
}

void DesktopNotificationService::notify(const std::shared_ptr<DesktopNotification>& notification,
                                        const QStringList& capabilities)
{
    const bool bodyMarkup = capabilities.contains(QStringLiteral("body-markup"));
    QDBusMessage call = methodCall("Notify");
    // Notify's arguments in order: the application name (the title), 0 as replaces_id so that a
    // new notification is made, then the icon, summary, body, actions, hints and expiry.
    call << notification->title << quint32(0) << notification->iconName << summaryForNotification(*notification)
         << bodyForNotification(*notification, bodyMarkup) << actionsForNotification(*notification)
         << hintsForNotification(*notification) << expireTimeoutForNotification(*notification);
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call, kCallTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, notification](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        const QDBusPendingReply<quint32> reply = *w;
        if (reply.isError()) {
            fail(notification, reply.error().message());
            return;
        }
        // The server's identifier keys m_delivered; a repeated identifier replaces the earlier
        // entry.
        notification->identifier = reply.value();
        m_delivered[notification->identifier] = notification;
        if (m_delegate)
            m_delegate->userNotificationCenterDidDeliverNotification(*this, notification);
    });
}

void DesktopNotificationService::fail(const std::shared_ptr<DesktopNotification>& notification, const QString& error)
{
    if (m_delegate)
        m_delegate->userNotificationCenterDidFailToDeliverNotification(*this, notification, error);
}

void DesktopNotificationService::actionInvoked(uint identifier, const QString& actionKey)
{
    // Only the two keys this service adds are acted on; any other key is ignored.
    if (actionKey != QLatin1String(kDefaultActionKey) && actionKey != QLatin1String(kActionButtonKey))
        return;
    const auto it = m_delivered.find(identifier);
    // Identifiers not in m_delivered, such as those of notifications already closed, are ignored.
    if (it == m_delivered.end())
        return;
    // The pointer is copied before the callback, so the delegate may change m_delivered without
    // affecting it.
    const std::shared_ptr<DesktopNotification> notification = it->second;
    if (m_delegate)
        m_delegate->userNotificationCenterDidActivateNotification(*this, notification);
}

void DesktopNotificationService::notificationClosed(uint identifier, uint /*reason*/)
{
    const auto it = m_delivered.find(identifier);
    if (it == m_delivered.end())
        return;
    // The pointer is taken out before erase, so the delegate still receives the notification after
    // its entry is gone; the close reason is not passed on.
    const std::shared_ptr<DesktopNotification> notification = it->second;
    m_delivered.erase(it);
    if (m_delegate)
        m_delegate->userNotificationCenterDidCloseNotification(*this, notification);
}
