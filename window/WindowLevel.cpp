#include "window/WindowLevel.h"

#include <QWidget>

void kz_setWindowLevel(QWidget* window, int level)
{
    if (!window)
        return;
    const bool above = level > 0;
    if (window->windowFlags().testFlag(Qt::WindowStaysOnTopHint) == above)
        return;
    // Changing the flags takes the window off the screen; it comes back where it was.
    const bool visible = window->isVisible();
    const QRect geometry = window->geometry();
    window->setWindowFlag(Qt::WindowStaysOnTopHint, above);
    if (visible) {
        window->setGeometry(geometry);
        window->show();
    }
}

int kz_windowLevel(const QWidget* window)
{
    return window && window->windowFlags().testFlag(Qt::WindowStaysOnTopHint) ? 3 : 0;
}
