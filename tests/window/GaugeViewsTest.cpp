#include "window/gauges/QVChargeBarsView.h"
#include "window/gauges/QVProgressBarView.h"
#include "window/gauges/RWAlternatingRowView.h"
#include "window/gauges/RWProgressAnimationView.h"

#include <QImage>

#include <cmath>
#include <gtest/gtest.h>

namespace {

TEST(GaugeViews, RingGeometryAndProgressBounds)
{
    QVProgressBarView ring;
    ring.resize(91, 90);
    EXPECT_EQ(ring.ringCenter(), QPointF(45, 45));
    ring.setRadius(45);
    // A 359-degree ring, clockwise from the positive x axis (downwards on the screen).
    const QPainterPath path = ring.ringPath();
    EXPECT_NEAR(path.pointAtPercent(0).x(), 45, 1e-6);
    EXPECT_NEAR(path.pointAtPercent(0).y(), 0, 1e-6);
    EXPECT_GT(path.pointAtPercent(0.25).y(), 0);
    EXPECT_NEAR(path.length(), 2 * M_PI * 45 * 359 / 360, 0.5);

    // The background ring is always there; the arc follows the value within 0 to 1.
    struct Case {
        double value;
        double strokeEnd;
    };
    for (const Case& c : {Case {0, 0}, Case {0.42, 0.42}, Case {1, 1}, Case {1.5, 1}, Case {-0.2, 0}}) {
        ring.setProgressValue(c.value);
        EXPECT_TRUE(ring.hasBackgroundRing());
        EXPECT_EQ(ring.targetStrokeEnd(), c.strokeEnd) << c.value;
    }

    // Drawn: at 0 only the faint ring; at 1 the fill colour all around.
    ring.setBackgroundFillColor(QColor(0, 0, 255, 40));
    ring.setFillColor(Qt::red);
    ring.setLineWidth(3);
    for (double value : {0.0, 1.0}) {
        ring.setProgressValue(value);
        const QImage picture = ring.grab().toImage();
        const QColor left = picture.pixelColor(0, 45);   // the ring at 180 degrees
        EXPECT_EQ(left.green() < 100, value == 1.0) << value;
    }
}

TEST(GaugeViews, AnimationViewJumpsForSmallValuesAndRevealsFromACorner)
{
    RWProgressAnimationView ring;
    ring.setGeometry(10, 10, 100, 80);
    ring.show();
    ring.setProgressValue(0.05);
    EXPECT_EQ(ring.strokeEnd(), 0.05);   // no glide
    ring.setProgressValue(0.6);
    EXPECT_EQ(ring.targetStrokeEnd(), 0.6);
    EXPECT_LT(ring.strokeEnd(), 0.6);   // glides

    // A point left of and below the frame goes to the corner (0, maximum y).
    ring.clearFromPoint(QPointF(-5, 500));
    EXPECT_TRUE(ring.hasMask());
    EXPECT_EQ(ring.maskCenter(), QPointF(0, QRectF(ring.geometry()).bottom()));
    EXPECT_EQ(ring.finalMaskRadius(), 125);
}

TEST(GaugeViews, RowsAlternateFromAShadedFirstRow)
{
    RWAlternatingRowView row;
    row.setRow(0);
    EXPECT_EQ(row.fillColor(), QColor::fromRgbF(0.97f, 0.97f, 0.97f));
    row.setRow(1);
    EXPECT_EQ(row.fillColor(), QColor(Qt::white));
    row.setRow(4);
    EXPECT_NE(row.fillColor(), QColor(Qt::white));
}

} // namespace
