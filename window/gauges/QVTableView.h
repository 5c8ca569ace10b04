#pragma once

#include <QTableWidget>

// A table that lets a press on it move the window (when the window may be moved at all), as the
// window's background does.
class QVTableView : public QTableWidget {
    Q_OBJECT
public:
    explicit QVTableView(QWidget* parent = nullptr);

    bool mouseDownCanMoveWindow() const { return true; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
};
