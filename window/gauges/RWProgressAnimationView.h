#pragma once

#include "window/gauges/QVProgressBarView.h"

#include <QPointF>
#include <QPointer>
#include <QVariantAnimation>

// The ring gauge with a reveal mask: `clearFromPoint` uncovers the view with a growing circle from
// a point. Small values (up to 0.1) jump without gliding and redraw the full ring; the ring can be
// moved out of sight with `hideProgressBar`.
class RWProgressAnimationView : public QVProgressBarView {
    Q_OBJECT
public:
    explicit RWProgressAnimationView(QWidget* parent = nullptr);

    void updateProgress() override;
    // Only stores the width: the next update draws it.
    void setLineWidth(double lineWidth) override;
    void hideProgressBar();
    // Uncovers the view from `point` (a point outside the frame is moved to a corner) over 0.5 s.
    void clearFromPoint(QPointF point);

    // The mask: a circle about `maskCenter` of `maskRadius`; none (all shown) before the first reveal.
    bool hasMask() const { return m_hasMask; }
    QPointF maskCenter() const { return m_maskCenter; }
    double maskRadius() const { return m_maskRadius; }
    // The radius the reveal grows to.
    double finalMaskRadius() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_hasMask = false;
    QPointF m_maskCenter;
    double m_maskRadius = 0;
    QPointer<QVariantAnimation> m_reveal;
};
