#pragma once

#include <QColor>
#include <QLinearGradient>
#include <QRectF>
#include <QString>

#include <optional>

class QPainter;

// The look of a touch bar button: a rounded rectangle (corner radius 6) filled with a background
// colour and an optional gradient, stroked when there is a stroke colour, and the title centred in
// the system font of 13 points. Each colour has a pressed variant, used while `mouseDown` is set.
class KZTouchBarButtonCell {
public:
    virtual ~KZTouchBarButtonCell() = default;

    bool mouseDown() const { return m_mouseDown; }
    void setMouseDown(bool mouseDown) { m_mouseDown = mouseDown; }
    static constexpr double kCornerRadius = 6;

    virtual QColor titleColor() const { return m_titleColor; }
    virtual std::optional<QColor> strokeColor() const { return m_strokeColor; }
    virtual QColor backgroundColor() const { return m_backgroundColor; }
    virtual std::optional<QLinearGradient> backgroundGradient() const { return m_backgroundGradient; }
    virtual QColor titleColorPressed() const { return m_titleColorPressed; }
    virtual std::optional<QColor> strokeColorPressed() const { return m_strokeColorPressed; }
    virtual QColor backgroundColorPressed() const { return m_backgroundColorPressed; }
    virtual std::optional<QLinearGradient> backgroundGradientPressed() const { return m_backgroundGradientPressed; }
    void setTitleColor(const QColor& color) { m_titleColor = color; }
    void setStrokeColor(const std::optional<QColor>& color) { m_strokeColor = color; }
    void setBackgroundColor(const QColor& color) { m_backgroundColor = color; }
    void setBackgroundGradient(const std::optional<QLinearGradient>& gradient) { m_backgroundGradient = gradient; }
    void setTitleColorPressed(const QColor& color) { m_titleColorPressed = color; }
    void setStrokeColorPressed(const std::optional<QColor>& color) { m_strokeColorPressed = color; }
    void setBackgroundColorPressed(const QColor& color) { m_backgroundColorPressed = color; }
    void setBackgroundGradientPressed(const std::optional<QLinearGradient>& gradient)
    {
        m_backgroundGradientPressed = gradient;
    }

    void drawBezelWithFrame(QPainter& painter, const QRectF& frame) const;
    void drawInteriorWithFrame(QPainter& painter, const QRectF& frame, const QString& title) const;

private:
    bool m_mouseDown = false;
    QColor m_titleColor = Qt::white;
    std::optional<QColor> m_strokeColor;
    QColor m_backgroundColor = Qt::darkGray;
    std::optional<QLinearGradient> m_backgroundGradient;
    QColor m_titleColorPressed = Qt::white;
    std::optional<QColor> m_strokeColorPressed;
    QColor m_backgroundColorPressed = Qt::gray;
    std::optional<QLinearGradient> m_backgroundGradientPressed;
};
