#pragma once

#include "toolkit/KZView.h"

#include <QColor>
#include <QList>

// A background whose two-colour gradient (first colour at the top) follows the battery: blue on
// external power, otherwise green, yellow or red by the colour state of the current reading.
class QVGradientBackgroundView : public KZView {
    Q_OBJECT
public:
    explicit QVGradientBackgroundView(QWidget* parent = nullptr);

    const QList<QColor>& greenColors() const { return m_greenColors; }
    const QList<QColor>& yellowColors() const { return m_yellowColors; }
    const QList<QColor>& redColors() const { return m_redColors; }
    const QList<QColor>& blueColors() const { return m_blueColors; }

    // The list for the current reading.
    QList<QColor> colors() const;
    // The list being drawn now.
    const QList<QColor>& gradientColors() const { return m_gradientColors; }
    void updateBackgroundColor();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QList<QColor> m_greenColors;
    QList<QColor> m_yellowColors;
    QList<QColor> m_redColors;
    QList<QColor> m_blueColors;
    QList<QColor> m_gradientColors;
};
