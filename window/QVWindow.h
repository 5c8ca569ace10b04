#pragma once

#include "toolkit/KZYosemitePanel.h"

// The main window: a panel without title or buttons of its own. Whether the user may move it
// (a docked window may not) is a property of the window, as it is of any window.
class QVWindow : public KZYosemitePanel {
    Q_OBJECT
    Q_PROPERTY(bool kz_movableByWindowBackground READ isMovableByWindowBackground WRITE setMovableByWindowBackground)
public:
    explicit QVWindow(QWidget* parent = nullptr);

    bool isMovable() const { return m_movable; }
    void setMovable(bool movable) { m_movable = movable; }
    bool isMovableByWindowBackground() const { return m_movable && m_movableByWindowBackground; }
    void setMovableByWindowBackground(bool movable) { m_movableByWindowBackground = movable; }

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    bool m_movable = true;
    bool m_movableByWindowBackground = true;
};
