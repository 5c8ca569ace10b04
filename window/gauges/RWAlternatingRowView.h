#pragma once

#include <QColor>
#include <QWidget>

class QPainter;

// The background of one table row: light grey (calibrated white 0.97) on even rows, white on odd.
class RWAlternatingRowView : public QWidget {
    Q_OBJECT
public:
    explicit RWAlternatingRowView(QWidget* parent = nullptr);

    qint64 row() const { return m_row; }
    void setRow(qint64 row);
    // The fill of the row.
    QColor fillColor() const;
    void drawRect(QPainter& painter, const QRect& bounds) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    qint64 m_row = 0;
};
