/*
 * Hands item requests to the delegate, passing the bar itself. With no delegate set, every request
 * yields null.
 */
#include "window/touchbar/TouchBar.h"

#include "window/touchbar/CustomTouchBarItem.h"
#include "window/touchbar/TouchBarDelegate.h"

TouchBar::TouchBar(QObject* parent)
    : QObject(parent)
{
}

std::shared_ptr<CustomTouchBarItem> TouchBar::itemForIdentifier(const QString& identifier)
{
    return m_delegate ? m_delegate->makeItemForIdentifier(*this, identifier) : nullptr;
}
