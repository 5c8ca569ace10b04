/*
 * Tests KZLineGraph by giving it three or zero values through a small data source and laying it
 * out at a fixed size with animation off. It checks the computed scale and point positions, the
 * stroke's pixels in a grabbed image, the labels, hover hit-testing, and redraws after resizes.
 * Graph owns both the source and the graph and reloads once, so every check starts from a finished
 * layout.
 */
#include "charts/KZLineGraph.h"

#include <QImage>
#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

#include <cmath>

namespace {

// Serves the values from a list. Each x label is the index times 100, and each y label is the
// value as a whole percentage.
class Points : public KZLineGraphDataSource {
public:
    QList<double> values;
    qint64 numberOfPointsInLineGraph(KZLineGraph*) override { return values.size(); }
    double valueForPointAtIndex(KZLineGraph*, qint64 i) override { return values.at(i); }
    std::optional<QString> titleForXLabelAtIndex(KZLineGraph*, qint64 i) override { return QString::number(i * 100); }
    std::optional<QString> titleForYLabelWithValue(KZLineGraph*, double v) override
    {
        return QString::asprintf("%0.0f%%", v);
    }
};

// data is declared before graph, so the graph is destroyed first and never outlives the source it
// points to.
struct Graph {
    Points data;
    KZLineGraph graph;
    Graph(QList<double> values, int w = 300, int h = 200)
    {
        data.values = std::move(values);
        // Animation off makes points final as soon as reload returns.
        graph.setAnimated(false);
        graph.setShowsYLabels(true);
        graph.setStrokeColor(QColor(0, 0, 255));
        graph.resize(w, h);
        graph.setDataSource(&data);
        graph.reload();
    }
    // Whether the line passes within a pixel of (x, y) in graph coordinates.
    bool lineNear(const QImage& image, double x, double y)
    {
        for (int dx = -1; dx <= 1; ++dx) {
            for (int dy = -1; dy <= 1; ++dy) {
                const QColor c = image.pixelColor(int(x) + dx, image.height() - 1 - int(y) + dy);
                if (c.blue() > 200 && c.red() < 120)
                    return true;
            }
        }
        return false;
    }
};

} // namespace

TEST(KZLineGraph, ThreePointsOnTheirScale)
{
    Graph g({60, 80, 70});
    // Values 60–80 give a scale of 50 to 80. The points satisfy y = 20 + 171·(v − 50)/30, so 60 →
    // 77, 80 → 191 and 70 → 134, with x in steps of 255 / 3 = 85 from 45.
    EXPECT_DOUBLE_EQ(g.graph.minValue(), 50);
    EXPECT_DOUBLE_EQ(g.graph.maxValue(), 80);
    EXPECT_DOUBLE_EQ(g.graph.graphWidth(), 255);
    EXPECT_DOUBLE_EQ(g.graph.graphHeight(), 171);
    const auto points = g.graph.pointDict();
    ASSERT_EQ(points.size(), 3);
    EXPECT_EQ(points.value(0), QPointF(45, 77));
    EXPECT_EQ(points.value(1), QPointF(130, 191));
    EXPECT_EQ(points.value(2), QPointF(215, 134));

    const QImage image = g.graph.grab().toImage();
    // The line runs through the middle of both spans; nothing is drawn right of the last point.
    EXPECT_TRUE(g.lineNear(image, (45 + 130) / 2.0, (77 + 191) / 2.0));
    EXPECT_TRUE(g.lineNear(image, (130 + 215) / 2.0, (191 + 134) / 2.0));
    EXPECT_FALSE(g.lineNear(image, 260, 134));

    // Five value labels, bottom to top, and x labels on the labelled points.
    const auto yLabels = g.graph.yLabels();
    ASSERT_EQ(yLabels.size(), 5);
    EXPECT_EQ(yLabels.first()->text(), "50%");
    EXPECT_EQ(yLabels.last()->text(), "80%");
    const auto xLabels = g.graph.xLabels();
    ASSERT_EQ(xLabels.size(), 3);
    EXPECT_EQ(xLabels.at(1)->text(), "100");
}

TEST(KZLineGraph, EqualTopAndBottomDrawAFlatLineAlongTheMiddle)
{
    Graph g({40, 40, 40});   // the scale runs from 40 to 40
    EXPECT_DOUBLE_EQ(g.graph.minValue(), 40);
    EXPECT_DOUBLE_EQ(g.graph.maxValue(), 40);
    // With a zero-height scale, every point sits at the middle: 20 + floor(85.5) = 105, with no
    // NaN from dividing by zero.
    const double middle = 20 + std::floor(171 / 2.0);
    for (const QPointF& p : g.graph.pointDict()) {
        EXPECT_FALSE(std::isnan(p.y()));
        EXPECT_DOUBLE_EQ(p.y(), middle);
    }
    const QImage image = g.graph.grab().toImage();
    EXPECT_TRUE(g.lineNear(image, 100, middle));
    EXPECT_TRUE(g.lineNear(image, 200, middle));
}

TEST(KZLineGraph, HoverAndEmptyGraph)
{
    Graph g({60, 80, 70});
    // Columns of 85 points start at each point; y counts from the graph's bottom edge.
    EXPECT_EQ(g.graph.indexAtPoint(QPointF(50, 200 - 30)), 0);
    EXPECT_EQ(g.graph.indexAtPoint(QPointF(214, 200 - 30)), 1);
    EXPECT_EQ(g.graph.indexAtPoint(QPointF(296, 200 - 30)), 2);
    EXPECT_EQ(g.graph.indexAtPoint(QPointF(10, 200 - 30)), KZNotFound);

    Graph empty({});
    // With no values the scale is left at 50 to 0 and no path is built.
    EXPECT_DOUBLE_EQ(empty.graph.minValue(), 50);
    EXPECT_DOUBLE_EQ(empty.graph.maxValue(), 0);
    EXPECT_TRUE(empty.graph.bezierPath().isEmpty());
    EXPECT_EQ(empty.graph.indexAtPoint(QPointF(100, 100)), KZNotFound);
}

TEST(KZLineGraph, ResizesRedrawOnceAfterTheLast)
{
    Graph g({60, 80, 70});
    g.graph.show();
    // Gives the shown widget time to lay out before the resizes.
    QTest::qWait(250);
    ASSERT_EQ(g.graph.pointDict().value(1).x(), 130);
    g.graph.resize(400, 200);
    g.graph.resize(600, 200);
    EXPECT_EQ(g.graph.pointDict().value(1).x(), 130) << "not yet";
    EXPECT_TRUE(g.graph.isRedrawPending());
    // Two quick resizes leave the old layout until one pending redraw runs. Then point 1 moves to
    // 45 + 555 / 3 = 230.
    QTRY_VERIFY_WITH_TIMEOUT(!g.graph.isRedrawPending(), 2000);
    EXPECT_DOUBLE_EQ(g.graph.pointDict().value(1).x(), 45 + (600 - 45) / 3.0);
}
