#pragma once

#include "window/touchbar/KZTouchBarButtonCell.h"

#include <QAbstractButton>

#include <memory>

// A touch bar button drawn by its cell. A disabled button shows at 0.8 opacity and ignores
// presses; a press shows the cell's pressed look, and the action goes out only when the release
// is inside the button.
class KZTouchBarButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit KZTouchBarButton(const QString& title = QString(), QWidget* parent = nullptr);
    ~KZTouchBarButton() override;

    KZTouchBarButtonCell* cell() const { return m_cell.get(); }
    void setCell(std::unique_ptr<KZTouchBarButtonCell> cell);
    void setEnabled(bool enabled);
    void updateEnabled();
    // 1.0 enabled, 0.8 disabled.
    double alphaValue() const { return m_alphaValue; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    std::unique_ptr<KZTouchBarButtonCell> m_cell;
    double m_alphaValue = 1.0;
};
