/*
 * Shows a frameless tool-tip window that holds one content widget in a vertical layout.
 * setContentView swaps that widget and resizes the panel to fit it. showRelativeToRect sizes the
 * panel, centres it above a rectangle of another widget (or below it when the screen top would cut
 * it off) and shows it without activating it. close only hides the panel, so the content view
 * stays attached for the next show.
 */
#include "charts/KZPopover.h"

#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>

KZPopover::KZPopover(QWidget* parent)
    : QFrame(parent, Qt::ToolTip | Qt::FramelessWindowHint)
{
    // The panel never takes focus and lets mouse events fall through to the view beneath it, so
    // hover tracking under the popover goes on while it is shown.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFrameShape(QFrame::StyledPanel);
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, QColor(0xF6, 0xF6, 0xF6));
    p.setColor(QPalette::WindowText, Qt::black);
    setPalette(p);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 8, 10, 8);
    setAccessibleName(QStringLiteral("Details"));
}

void KZPopover::setContentView(QWidget* view)
{
    if (m_contentView == view)
        return;
    // The previous view is taken out of the layout and its parent is cleared, so destroying the
    // popover no longer destroys it.
    if (m_contentView) {
        layout()->removeWidget(m_contentView);
        m_contentView->hide();
        m_contentView->setParent(nullptr);
    }
    m_contentView = view;
    if (view) {
        view->setParent(this);
        layout()->addWidget(view);
        view->show();
    }
    adjustSize();
}

void KZPopover::showRelativeToRect(const QRect& rect, QWidget* view)
{
    if (!view)
        return;
    adjustSize();
    // The panel's size is the layout's hint, grown where needed to at least its minimum hint.
    const QSize size = sizeHint().expandedTo(minimumSizeHint());
    const QPoint topCentre = view->mapToGlobal(QPoint(rect.center().x(), rect.top()));
    const QPoint bottomCentre = view->mapToGlobal(QPoint(rect.center().x(), rect.bottom()));
    // Centred on the rectangle and 4 pixels above its top; for example, a global centre x of 200
    // and a panel width of 120 give origin x 140.
    QPoint origin(topCentre.x() - size.width() / 2, topCentre.y() - size.height() - 4);
    const QScreen* screen = view->screen();
    if (screen) {
        const QRect area = screen->availableGeometry();
        // When the panel would start above the screen's usable area, it flips to 4 pixels below
        // the rectangle's bottom instead.
        if (origin.y() < area.top())
            origin.setY(bottomCentre.y() + 4);
        // The upper bound is kept at least area.left(), so qBound still gets a valid range when
        // the panel is wider than the screen.
        origin.setX(qBound(area.left(), origin.x(), qMax(area.left(), area.right() - size.width())));
    }
    resize(size);
    move(origin);
    if (!isVisible())
        show();
    raise();
}

void KZPopover::close()
{
    hide();
}
