/*
 * Tests the stacked bar graph widget through one object that is both its data source and its
 * delegate. Each test checks the geometry the graph reports (bar rects, segment rects, hover
 * indexes, labels) against numbers worked out by hand, and checks pixels of a grabbed image. The
 * Graph helper sets values, margin, headroom and scale and sizes the widget before it attaches the
 * data source and delegate and calls reload. Each segment of a bar has its own colour, so pixel
 * checks can tell the bands apart.
 */
#include "charts/KZStackedBar.h"
#include "charts/KZStackedBarGraph.h"

#include <QImage>
#include <QLabel>
#include <gtest/gtest.h>

#include <cmath>

namespace {

// The background of every bar while colored is set; colouredTop matches only kColors, so a bar
// showing just this grey reads as 0.
const QColor kGrey(200, 200, 200);
// Segment j is painted kColors[j % 3], so the first three segments of a bar are told apart in a
// picture.
const QColor kColors[] = {QColor(255, 0, 0), QColor(0, 0, 255), QColor(0, 160, 0)};

class Bars : public KZStackedBarGraphDataSource, public KZStackedBarGraphDelegate {
public:
    QList<QList<double>> bars;
    // When false, both colour callbacks return nullopt and the graph draws black segments on no
    // background; a change is seen only after reload.
    bool colored = true;
    qint64 numberOfBarsInBarGraph(KZStackedBarGraph*) override { return bars.size(); }
    QList<double> valuesForBarAtIndex(KZStackedBarGraph*, qint64 i) override { return bars.at(i); }
    std::optional<QColor> backgroundColorForBarAtIndex(KZStackedBarGraph*, qint64) override
    {
        return colored ? std::optional<QColor>(kGrey) : std::nullopt;
    }
    std::optional<QColor> foregroundColorForBarAtIndex(KZStackedBarGraph*, qint64, qint64 j) override
    {
        return colored ? std::optional<QColor>(kColors[j % 3]) : std::nullopt;
    }
    // Titles are the bar index, which the last test reads back as "6" from both a label and an
    // accessible name.
    std::optional<QString> titleForBarAtIndex(KZStackedBarGraph*, qint64 i) override { return QString::number(i); }
};

struct Graph {
    Bars data;
    KZStackedBarGraph graph;
    // customMax -1 leaves the scale to the data, as the headroom case of the segment test relies
    // on; any other value fixes the scale.
    Graph(int w, int h, QList<QList<double>> bars, double margin, double padding, double customMax = -1)
    {
        data.bars = std::move(bars);
        graph.setAnimated(false);
        graph.setBarMargin(margin);
        graph.setMaxValuePadding(padding);
        graph.setCustomMaxValue(customMax);
        graph.resize(w, h);
        graph.setDataSource(&data);
        graph.setDelegate(&data);
        // Reload runs last, once the data, size and both hooks are set; tests read barRects and
        // barViews straight after construction.
        graph.reload();
    }
    // Pixel rows count from the top, so tests turn a graph height into an image row with height -
    // 1 - y.
    QImage picture() { return graph.grab().toImage(); }
};

// The top of the coloured part of the column at x, in graph coordinates (y up), 0 when none.
int colouredTop(const QImage& image, int x)
{
    // Scans down from row 0, so the first match is the highest coloured pixel; in a 200-high image
    // a match at row 90 gives 110.
    for (int y = 0; y < image.height(); ++y) {
        const QColor c = image.pixelColor(x, y);
        if (c == kColors[0] || c == kColors[1] || c == kColors[2])
            return image.height() - y;
    }
    return 0;
}

} // namespace

TEST(KZStackedBarGraph, BarsShareTheWidthAndAreCentred)
{
    // Expected width is (width - bars * margin) / bars rounded down, and 2 when that is smaller;
    // e.g. (500 - 60) / 12 = 36.7 gives 36, a row of 41 * 12 - 5 = 487 starting at 6.5.
    struct Case {
        int width, bars;
        double margin, barWidth, firstX;
    } cases[] = {
        {500, 24, 1, 19, 10.5},              // (500 - 24) / 24 -> 19; row 479 wide
        {500, 12, 5, 36, (500 - (41 * 12 - 5)) / 2.0},
        {100, 80, 1, 2, 50 - (3 * 80 - 1) / 2.0},   // too many: 2 points each, wider than the graph
    };
    for (const Case& c : cases) {
        Graph g(c.width, 200, QList<QList<double>>(c.bars, {1.0}), c.margin, 0);
        const auto rects = g.graph.barRects();
        ASSERT_EQ(rects.size(), c.bars);
        EXPECT_DOUBLE_EQ(rects.value(0).width(), c.barWidth) << c.bars;
        EXPECT_DOUBLE_EQ(rects.value(0).x(), c.firstX) << c.bars;
        const QRectF last = rects.value(c.bars - 1);
        // In the overflowing case firstX is -69.5, so the last bar ends 69.5 past the right edge,
        // mirroring the left.
        EXPECT_DOUBLE_EQ(c.width - last.right(), c.firstX) << "the row is centred";
        // Every bar stands on the label band and ends at the top edge.
        EXPECT_DOUBLE_EQ(last.y(), 20);
        EXPECT_DOUBLE_EQ(last.height(), 180);
    }
}

TEST(KZStackedBarGraph, SegmentsKeepTheirOwnHeightUpToAFullBar)
{
    // tops holds each segment's cumulative top, because a segment rect runs from the bar's foot to
    // its own top; adding the 20-point label band gives graph coordinates.
    struct Case {
        int height;
        QList<QList<double>> bars;
        double customMax, padding;
        int bar;
        QList<int> tops;   // graph coordinates, bottom of the graph = 0
    } cases[] = {
        // A full scale of 1 in a 200-point graph: bars are 180 tall above the 20-point label band.
        {200, {{0.5}, {1.0}}, 1, 0, 0, {20 + 90}},
        {200, {{0.5}, {1.0}}, 1, 0, 1, {200}},
        {200, {{0.5}, {0.9}, {0.95}}, 1, 0, 2, {20 + 171}},   // 95 % stays below the top
        // Totals 10, 30, 20 with 10 % headroom: the scale is 33; a 330-point bar draws 10 and 20
        // as 0..100 and 100..300.
        {350, {{5, 5}, {10, 20}, {20}}, -1, 0.1, 1, {20 + 100, 20 + 300}},
    };
    for (const Case& c : cases) {
        Graph g(300, c.height, c.bars, 10, c.padding, c.customMax);
        KZStackedBar* bar = g.graph.barViews().at(c.bar);
        const auto rects = bar->rects();
        ASSERT_EQ(rects.size(), c.tops.size());
        for (int j = 0; j < c.tops.size(); ++j)
            EXPECT_DOUBLE_EQ(rects.value(j).height() + 20, c.tops.at(j)) << "bar " << c.bar << " segment " << j;
        // The picture: the coloured column reaches the last segment's top, each band in its colour.
        const QImage image = g.picture();
        const int x = static_cast<int>(g.graph.barRects().value(c.bar).center().x());
        EXPECT_EQ(colouredTop(image, x), c.tops.last());
        int below = 20;
        for (int j = 0; j < c.tops.size(); ++j) {
            // Samples the middle of each band: in the headroom case band 0 spans 20..120, so row
            // 350 - 1 - 70 = 279 must be red.
            const int middle = (below + c.tops.at(j)) / 2;
            EXPECT_EQ(image.pixelColor(x, image.height() - 1 - middle), kColors[j]) << "segment " << j;
            below = c.tops.at(j);
        }
    }
}

TEST(KZStackedBarGraph, NegativeOrZeroValuesShowOnlyTheBackground)
{
    // With scale 1, rows 30 and 175 from the top both lie inside the 180-point bar above the label
    // band, so bars 0 and 1 must show grey there and nothing coloured.
    Graph g(200, 200, {{-0.01}, {0.0}, {0.5}}, 4, 0, 1);
    const QImage image = g.picture();
    for (int bar : {0, 1}) {
        const QRectF r = g.graph.barRects().value(bar);
        EXPECT_EQ(colouredTop(image, static_cast<int>(r.center().x())), 0);
        EXPECT_EQ(image.pixelColor(static_cast<int>(r.center().x()), 30), kGrey);
        EXPECT_EQ(image.pixelColor(static_cast<int>(r.center().x()), 175), kGrey);
    }
}

TEST(KZStackedBarGraph, WithoutColoursSegmentsAreBlackOnNoBackground)
{
    // Scale 2 and value 1 in a 120-point graph make a 100-point bar with a 50-point segment: row
    // 119 - 20 - 10 lies inside the segment, row 119 - 20 - 80 above it.
    Graph g(100, 120, {{1.0}}, 2, 0, 2);
    g.data.colored = false;
    // The constructor already reloaded with colours on, so the flag change needs this second
    // reload.
    g.graph.reload();
    const QImage image = g.picture();
    const int x = static_cast<int>(g.graph.barRects().value(0).center().x());
    EXPECT_EQ(image.pixelColor(x, 119 - 20 - 10), QColor(Qt::black));
    EXPECT_NE(image.pixelColor(x, 119 - 20 - 80), kGrey);
}

TEST(KZStackedBarGraph, HoverFindsBarAndSegment)
{
    // Bars are (300 - 2 * 10) / 2 = 140 wide in a 290-wide row starting at x = 5; with scale 40
    // the segment tops are 20 + 50 and 20 + 150.
    Graph g(300, 220, {{10, 20}, {30}}, 10, 0, 40);   // bars 140 wide, 200 tall
    const QRectF first = g.graph.barRects().value(0);
    // indexesAtPoint takes widget coordinates with y down, so the lambda flips the y-up values of
    // the cases.
    auto at = [&](double x, double yUp) { return g.graph.indexesAtPoint(QPointF(x, 220 - yUp)); };
    const double mid = first.center().x();
    struct Case {
        double x, y;
        qint64 bar, segment;
    } cases[] = {
        {mid, 20 + 10, 0, 0},              // lower band
        {mid, 20 + 60, 0, 1},              // upper band
        {mid, 20 + 190, 0, KZNotFound},    // above the last segment
        {first.left() - 5, 40, 0, KZNotFound},   // in the margin beside the bar
        {first.left() - 15, 40, KZNotFound, KZNotFound},
    };
    // x = 0 lies in the margin left of bar 0 and still finds that bar but no segment; x = -10 is
    // outside the widget and finds neither.
    for (const Case& c : cases) {
        const auto [bar, segment] = at(c.x, c.y);
        EXPECT_EQ(bar, c.bar) << c.x << "," << c.y;
        EXPECT_EQ(segment, c.segment) << c.x << "," << c.y;
    }
    // An index past the two bars yields a null rect.
    EXPECT_TRUE(g.graph.rectForBarAtIndex(5).isNull());
}

TEST(KZStackedBarGraph, LabelsFollowTheLabelledIndexRule)
{
    // 24 bars in 600 points: labels are expected on every sixth bar and the last, with null
    // entries in labels() for the rest.
    Graph g(600, 200, QList<QList<double>>(24, {1.0}), 1, 0);
    const QList<QLabel*> labels = g.graph.labels();
    ASSERT_EQ(labels.size(), 24);
    QList<int> labelled;
    for (int i = 0; i < 24; ++i) {
        if (labels.at(i))
            labelled << i;
    }
    EXPECT_EQ(labelled, (QList<int>{0, 6, 12, 18, 23}));
    EXPECT_EQ(labels.at(6)->text(), "6");
    // Bars carry accessible names.
    EXPECT_EQ(g.graph.barViews().at(6)->accessibleName(), "6");
}
