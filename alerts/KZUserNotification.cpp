/*
 * Converts a caller's notification into the desktop service's form. The centre keys its map by the
 * returned object, and each call makes a new, distinct notification.
 */
#include "alerts/KZUserNotification.h"

#include "alerts/KZNotificationIcon.h"

std::shared_ptr<DesktopNotification> KZUserNotification::nsUserNotification() const
{
    auto notification = std::make_shared<DesktopNotification>();
    notification->title = m_title;
    notification->subtitle = m_subtitle;
    notification->informativeText = m_informativeText;
    notification->soundName = m_soundName;
    notification->hasActionButton = m_hasActionButton;
    notification->userInfo = m_userInfo;
    notification->urgency = m_urgency;
    notification->iconName = KZNotificationIcon::themeName();
    notification->desktopEntry = QString::fromLatin1(KZNotificationIcon::kDesktopEntry);
    // An empty title is not copied, so the new notification keeps whatever value it was built
    // with.
    if (!m_actionButtonTitle.isEmpty())
        notification->actionButtonTitle = m_actionButtonTitle;
    if (!m_otherButtonTitle.isEmpty())
        notification->otherButtonTitle = m_otherButtonTitle;
    return notification;
}
