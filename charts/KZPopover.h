#pragma once

#include <QFrame>
#include <QPointer>
#include <QRect>

// A small floating panel that points at a rectangle of a view: shown above the rectangle (its top
// edge) when there is room on the screen, below it otherwise, without taking the focus or the mouse,
// so the view under it keeps receiving mouse moves.
class KZPopover : public QFrame {
    Q_OBJECT
public:
    explicit KZPopover(QWidget* parent = nullptr);

    // The panel's content; the popover keeps one content view at a time.
    QWidget* contentView() const { return m_contentView; }
    void setContentView(QWidget* view);

    bool isShown() const { return isVisible(); }
    // Shows the popover pointing at `rect` (in `view`'s coordinates), or moves it there when shown.
    void showRelativeToRect(const QRect& rect, QWidget* view);
    void close();

private:
    QPointer<QWidget> m_contentView;
};
