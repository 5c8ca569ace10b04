/*
 * Drives a touch bar button with a red cell through simulated mouse presses. It checks that the
 * cell's pressed flag follows the mouse, and that clicked fires only for a release inside the
 * 80×30 bounds. It also checks that disabling drops the button to 0.8 opacity and ignores presses.
 */
#include "window/touchbar/KZRedTouchBarButtonCell.h"
#include "window/touchbar/KZTouchBarButton.h"

#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {

TEST(KZTouchBarButton, PressedLookAndActionOnlyForAReleaseInside)
{
    KZTouchBarButton button("Charts");
    button.setCell(std::make_unique<KZRedTouchBarButtonCell>());
    button.resize(80, 30);
    QSignalSpy clicks(&button, &QAbstractButton::clicked);

    QTest::mousePress(&button, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_TRUE(button.cell()->mouseDown());
    QTest::mouseRelease(&button, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_FALSE(button.cell()->mouseDown());
    EXPECT_EQ(clicks.count(), 1);

    // Released outside: the look clears, nothing is sent.
    QTest::mousePress(&button, Qt::LeftButton, {}, QPoint(10, 10));
    // x = 200 lies beyond the 80-pixel width, so this release counts as outside the button.
    QTest::mouseRelease(&button, Qt::LeftButton, {}, QPoint(200, 10));
    EXPECT_FALSE(button.cell()->mouseDown());
    EXPECT_EQ(clicks.count(), 1);

    // Disabled: 0.8 opacity, presses ignored.
    button.setEnabled(false);
    EXPECT_EQ(button.alphaValue(), 0.8);
    QTest::mousePress(&button, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_FALSE(button.cell()->mouseDown());
    QTest::mouseRelease(&button, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(clicks.count(), 1);
    button.setEnabled(true);
    EXPECT_EQ(button.alphaValue(), 1.0);
    EXPECT_EQ(button.cell()->backgroundColorPressed().alphaF(), 0.8f);
}

} // namespace
