#pragma once

#include <QString>

#include <memory>

class CustomTouchBarItem;
class TouchBar;

// Makes the items of a touch bar on request.
class TouchBarDelegate {
public:
    virtual ~TouchBarDelegate() = default;
    // The item for `identifier`, or none for an identifier the delegate does not know.
    virtual std::shared_ptr<CustomTouchBarItem> makeItemForIdentifier(TouchBar& touchBar, const QString& identifier) = 0;
};
