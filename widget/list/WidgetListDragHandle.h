#pragma once

#include <QPoint>
#include <QWidget>

// The grip at the end of a row in editing mode. Dragging it moves the row; with the keyboard focus
// on it, the Up and Down keys move the row one place.
class WidgetListDragHandle : public QWidget {
    Q_OBJECT
public:
    explicit WidgetListDragHandle(QWidget* parent = nullptr);
    QSize sizeHint() const override;

signals:
    void dragMoved(const QPoint& globalPos);
    void dragFinished(const QPoint& globalPos);
    void dragCancelled();
    void stepRequested(int delta);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool m_pressed = false;
    bool m_dragging = false;
    QPoint m_pressPos;
};
