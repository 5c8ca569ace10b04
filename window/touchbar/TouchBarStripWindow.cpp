/*
 * Lays items out left to right in a dark tool window. Each item's view is inserted before a
 * trailing stretch, which keeps the views packed at the left. The item itself is kept alive in a
 * list.
 */
#include "window/touchbar/TouchBarStripWindow.h"

#include "window/touchbar/CustomTouchBarItem.h"

#include <QHBoxLayout>

TouchBarStripWindow::TouchBarStripWindow(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("TouchBarStripWindow"));
    setWindowTitle(tr("Voltara Touch Bar"));
    setAccessibleName(tr("Touch Bar"));
    // Closing only hides the window, so its items survive being shown again.
    setAttribute(Qt::WA_DeleteOnClose, false);
    setAutoFillBackground(true);
    QPalette dark = palette();
    dark.setColor(QPalette::Window, QColor(0x10, 0x10, 0x10));
    dark.setColor(QPalette::WindowText, Qt::white);
    setPalette(dark);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(6, 4, 6, 4);
    layout->setSpacing(12);
    layout->addStretch();
}

TouchBarStripWindow::~TouchBarStripWindow()
{
    // The items' views belong to their view controllers.
    for (const auto& item : m_items) {
        // Detaching first keeps Qt's child deletion from destroying views that their controllers
        // still hold.
        if (QWidget* view = item->view())
            view->setParent(nullptr);
    }
}

void TouchBarStripWindow::addItem(std::shared_ptr<CustomTouchBarItem> item)
{
    // Items without a view are dropped, not stored.
    if (!item || !item->view())
        return;
    QWidget* view = item->view();
    view->setFixedSize(view->width(), kBarHeight);
    view->setAccessibleName(item->customizationLabel());
    auto* layout = static_cast<QHBoxLayout*>(this->layout());
    // count() - 1 is the index of the stretch, so each new view lands just before it.
    layout->insertWidget(layout->count() - 1, view);
    m_items.push_back(std::move(item));
    adjustSize();
}
