/*
 * Tests the menu bar status item and its helpers: the badge text and red warning, the rendered
 * pictures, the tray's square picture and tooltip, the colour grades, the palette functions and
 * one menu row. Each fixture test writes a power supply state through its PowerSupplyTree member,
 * which also updates the shared battery manager. The item then refreshes either through an
 * observed setting on the defaults object or through an explicit controller update. The helpers
 * below fix which icon row and columns the pixel checks read.
 */
#include "PowerSupplyTree.h"

#include "settings/QVUserDefaults.h"
#include "menubar/ColorUtilities.h"
#include "menubar/MenuBarColors.h"
#include "menubar/QVColorStateManager.h"
#include "menubar/RWMenuItemController.h"
#include "menubar/RWStatusItemController.h"
#include "menubar/ThemeColors.h"
#include "toolkit/KZView.h"
#include "support/DarkPalette.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QPalette>
#include <QSystemTrayIcon>
#include <gtest/gtest.h>

#include <memory>

namespace {

using S = WQStatusItem;

// Compares colours to 1/255 per channel.
bool sameColor(const QColor& a, const QColor& b)
{
    // Channels may differ by one to absorb rounding of float colours; alpha must match exactly.
    return a.alpha() == b.alpha() && std::abs(a.red() - b.red()) <= 1 && std::abs(a.green() - b.green()) <= 1
        && std::abs(a.blue() - b.blue()) <= 1;
}

// The charge bar's row in an icon image (origin top left): the middle of the 8-point inner area.
int filledBarWidth(const QImage& icon, const QColor& fill)
{
    // Reads the row six up from the icon's bottom. Columns 2 to 17 are the bar's 16 inner columns,
    // and only pixels of the fill colour count, so the result is the bar's filled width.
    const int row = int(S::imageSize(icon).height()) - 2 - 4;
    int width = 0;
    for (int x = 2; x < 18; ++x)
        if (sameColor(icon.pixelColor(x, row), fill))
            ++width;
    return width;
}

// A mostly opaque pixel of about the colour inside the rectangle (text is antialiased).
bool hasTextPixel(const QImage& image, const QRect& area, const QColor& color)
{
    // Antialiased text rarely hits the exact colour. Any pixel at least 160/255, about 63 %,
    // opaque with each channel within 40 of the colour counts.
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.alpha() >= 160 && std::abs(c.red() - color.red()) < 40 && std::abs(c.green() - color.green()) < 40
                && std::abs(c.blue() - color.blue()) < 40)
                return true;
        }
    return false;
}

class RWStatusItemControllerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The defaults file is removed before the reset, so every test starts with no stored
        // settings.
        QFile::remove(QVUserDefaults::standardFilePath());
        QVUserDefaults::resetStandardUserDefaults();
    }
    QVUserDefaults& defaults() { return QVUserDefaults::standardUserDefaults(); }
    std::unique_ptr<RWStatusItemController> makeController()
    {
        auto controller = std::make_unique<RWStatusItemController>();
        // The view is loaded here, so the status item exists before tests ask for it.
        controller->loadViewIfNeeded();
        return controller;
    }
    // Built with each fixture, so every test points the battery manager at its own temporary tree.
    PowerSupplyTree tree;
};

TEST_F(RWStatusItemControllerTest, TextColourAndRedFlagFollowTheReading)
{
    struct Case {
        const char* name;
        PowerSupplyState state;
        qint64 display;
        const char* text;
        bool red;
    };
    // display 0 shows the percentage and 1 the time left. On battery 10 % is red and 11 % not; on
    // mains it is never red. 300 s left is red and 301 s not, though both show 00:05 because
    // leftover seconds are dropped. 5400 s is 90 minutes, shown as 01:30. No time to empty gives
    // Calculating..., and mains gives the infinity sign.
    const Case cases[] = {
        {"42 % on battery", {true, 42, "Discharging", false, 7200}, 0, "42%", false},
        {"10 % on battery", {true, 10, "Discharging", false, 7200}, 0, "10%", true},
        {"11 % on battery", {true, 11, "Discharging", false, 7200}, 0, "11%", false},
        {"10 % on mains", {true, 10, "Charging", true, -1}, 0, "10%", false},
        {"300 s left", {true, 30, "Discharging", false, 300}, 1, "00:05", true},
        {"301 s left", {true, 30, "Discharging", false, 301}, 1, "00:05", false},
        {"5400 s left", {true, 80, "Discharging", false, 5400}, 1, "01:30", false},
        {"estimating", {true, 30, "Discharging", false, -1}, 1, "Calculating...", false},
        {"on mains, time", {true, 30, "Charging", true, -1}, 1, "\u221E", false},
    };
    auto controller = makeController();
    QVStatusItem* item = controller->statusItem();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tree.apply(c.state);
        defaults().setMenuBarDisplay(c.display);   // observed: updates at once
        EXPECT_EQ(item->badge(), QString::fromUtf8(c.text));
        EXPECT_EQ(item->goRed(), c.red);
        // Red uses the alert colour on light and dark bars alike. Otherwise the badge is dark grey
        // on a light bar and white on a dark one.
        const QColor light = c.red ? QVStatusItem::alertRedColor() : kz_menuBarDarkColor();
        const QColor dark = c.red ? QVStatusItem::alertRedColor() : QColor(Qt::white);
        EXPECT_TRUE(sameColor(item->badgeColor(), light));
        EXPECT_TRUE(sameColor(item->badgeColorDark(), dark));
    }

    // With the warning off nothing turns red.
    tree.apply({true, 10, "Discharging", false, 7200});
    defaults().setMenuBarDisplay(0);
    defaults().setMenuBarColor(0);
    EXPECT_FALSE(item->goRed());
}

TEST_F(RWStatusItemControllerTest, TrayPictureShowsBarTextAndIcons)
{
    tree.apply({true, 42, "Discharging", false, 7200});
    auto controller = makeController();
    QVStatusItem* item = controller->statusItem();

    // 42 % on battery: outline with a 7-point bar in the bar's dark colour, text beside it.
    QImage picture = item->renderImage();
    // Drawing rects are measured from the bottom, so the icon's top row in the picture is the
    // bounds height minus its y and its height.
    const QRectF iconRect = item->imageDrawingRect();
    ASSERT_EQ(iconRect.x(), 5);
    const int top = int(item->bounds().height() - iconRect.y() - iconRect.height());
    const QImage iconPart = picture.copy(QRect(5, top, int(iconRect.width()), int(iconRect.height())));
    // 16 × 0.42 = 6.72, drawn as 7 filled columns.
    EXPECT_EQ(filledBarWidth(iconPart, kz_menuBarDarkColor()), 7);
    // Column 0 of row 6 lies on the outline, not on the bar.
    EXPECT_TRUE(sameColor(iconPart.pixelColor(0, 6), kz_menuBarDarkColor()));   // the outline
    const QRectF badge = item->badgeDrawingRect();
    const QRect textArea(int(badge.x()), int(item->bounds().height() - badge.y() - badge.height()),
                         int(badge.width()), int(badge.height()));
    EXPECT_TRUE(hasTextPixel(picture, textArea, kz_menuBarDarkColor()));
    EXPECT_FALSE(hasTextPixel(picture, textArea, QVStatusItem::alertRedColor()));
    // The item is as wide as the badge's right edge plus 10.
    EXPECT_EQ(item->statusItem()->length(), badge.right() + 10);

    // 10 %: text and icon red.
    tree.apply({true, 10, "Discharging", false, 7200});
    controller->update();
    picture = item->renderImage();
    EXPECT_TRUE(hasTextPixel(picture, textArea, QVStatusItem::alertRedColor()));
    // The same outline pixel, found in the full picture at the icon's offset (x 5, row top + 6),
    // is red too.
    EXPECT_TRUE(sameColor(picture.pixelColor(5, top + 6), QVStatusItem::alertRedColor()));
    // 16 × 0.10 = 1.6, drawn as 2 columns.
    EXPECT_EQ(filledBarWidth(item->iconImage(), QVStatusItem::alertRedColor()), 2);

    // On mains: the plug, no bar; without a battery: the no-battery icon and no text.
    tree.apply({true, 10, "Charging", true, -1});
    controller->update();
    EXPECT_EQ(item->iconImage(), item->batteryImage(item->chargingImage(), kz_menuBarDarkColor()));
    tree.apply({false});
    controller->update();
    EXPECT_TRUE(item->badge().isEmpty());
    // Without text the item shrinks to 24, and the no-battery icon is centred in it at x = 12
    // minus half its width, rounded.
    EXPECT_EQ(item->statusItem()->length(), 24);
    EXPECT_EQ(item->iconImage(), item->batteryImage(item->noBatteryImage(), kz_menuBarDarkColor()));
    EXPECT_EQ(item->imageDrawingRect().x(), std::round(12 - S::imageSize(item->noBatteryImage()).width() / 2));
}

// The tray gets the square picture of the same state, and the whole reading as its tooltip; the
// wide picture stays the item's own.
TEST_F(RWStatusItemControllerTest, TrayGetsTheSquarePictureAndTheWholeReading)
{
    tree.apply({true, 42, "Discharging", false, 12300});
    auto controller = makeController();
    QVStatusItem* item = controller->statusItem();
    StatusBarItem* tray = item->statusItem();
    auto shown = [&] {
        item->display();
        return tray->trayIcon()->toolTip();
    };
    // 12300 s is 205 minutes, shown as 3:25 in the tooltip.
    EXPECT_EQ(shown(), QString::fromUtf8("42% \u2014 3:25 remaining"));
    EXPECT_TRUE(tray->hasSquareIcon());
    // The tray's pixmap is converted to the square picture's format so the two images compare
    // pixel for pixel.
    EXPECT_EQ(tray->trayIcon()->icon().pixmap(QSize(22, 22)).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied),
              item->squarePicture().image(22));
    // The wide image is the item's length scaled by its device pixel ratio.
    EXPECT_EQ(tray->image().width(), int(tray->length() * tray->image().devicePixelRatio()));
    EXPECT_EQ(item->squarePicture().text, "42");
    EXPECT_EQ(item->squarePicture().kind, TraySquarePicture::Kind::Battery);

    defaults().setMenuBarDisplay(1);
    // In time mode the square shows hours and minutes without the badge's leading zero.
    EXPECT_EQ(item->squarePicture().text, "3:25");
    defaults().setMenuBarShowInfo(false);
    // Turning the info off empties the square's text, but the tooltip still carries the whole
    // reading.
    EXPECT_TRUE(item->squarePicture().text.isEmpty());
    EXPECT_EQ(shown(), QString::fromUtf8("42% \u2014 3:25 remaining"));
    defaults().setMenuBarShowInfo(true);
    defaults().setMenuBarDisplay(0);

    tree.apply({true, 10, "Discharging", false, -1});
    controller->update();
    EXPECT_EQ(shown(), QString::fromUtf8("10% \u2014 Calculating..."));
    // At 10 % the square's outline takes the alert red.
    EXPECT_TRUE(sameColor(item->squarePicture().outlineColor, QVStatusItem::alertRedColor()));

    tree.apply({true, 100, "Full", true, -1});
    controller->update();
    EXPECT_EQ(shown(), QString::fromUtf8("100% \u2014 Fully Charged"));
    EXPECT_EQ(item->squarePicture().kind, TraySquarePicture::Kind::ExternalPower);
    EXPECT_EQ(item->squarePicture().text, "100");

    // A charge limit: held at it, or charging towards it.
    qputenv("VOLTARA_POWER_SUPPLY_ROOT", VOLTARA_FIXTURES "/power_supply/charge_limit_held");
    PowerSupplyTree::updateSettled();
    controller->update();
    EXPECT_EQ(shown(), QString::fromUtf8("80% \u2014 Held at 80% (charge limit)"));
    qputenv("VOLTARA_POWER_SUPPLY_ROOT", VOLTARA_FIXTURES "/power_supply/charge_limit_charging");
    PowerSupplyTree::updateSettled();
    controller->update();
    EXPECT_EQ(shown(), QString::fromUtf8("55% \u2014 0:31 until 80%"));
    // Points the manager back at this test's tree, so the next apply is read.
    qputenv("VOLTARA_POWER_SUPPLY_ROOT", tree.path().toUtf8());

    tree.apply({false});
    controller->update();
    EXPECT_EQ(shown(), "No Battery Installed");
    EXPECT_EQ(item->squarePicture().kind, TraySquarePicture::Kind::NoBattery);
    EXPECT_TRUE(item->squarePicture().text.isEmpty());
}

TEST_F(RWStatusItemControllerTest, IconColoursFollowStateAndBar)
{
    auto controller = makeController();
    QVStatusItem* item = controller->statusItem();

    // Highlighted while charging: a blue plug on light and dark bars.
    tree.apply({true, 50, "Charging", true, -1});
    item->setActive(true);
    EXPECT_EQ(item->iconImage(), item->batteryImage(item->chargingImage(), rw_blueColor()));
    {
        // DarkPalette lasts only for this block. updateDarkModeState is called after it is made
        // and again after it is gone, because the item takes up a mode change only when told.
        DarkPalette dark;
        item->updateDarkModeState();
        EXPECT_EQ(item->iconImage(), item->batteryImage(item->chargingImage(), rw_blueColor()));
        item->setActive(false);
        EXPECT_EQ(item->iconImage(), item->batteryImage(item->chargingImage(), Qt::white));
    }
    item->updateDarkModeState();

    // Highlighted on battery at 80 %: green bar (13 points), dark outline; white outline on a dark bar.
    tree.apply({true, 80, "Discharging", false, 7200});
    item->setActive(true);
    QImage icon = item->iconImage();
    // 16 × 0.8 = 12.8, drawn as 13 columns.
    EXPECT_EQ(filledBarWidth(icon, rw_greenColor()), 13);
    EXPECT_TRUE(sameColor(icon.pixelColor(0, 6), kz_menuBarDarkColor()));
    {
        DarkPalette dark;
        item->updateDarkModeState();
        icon = item->iconImage();
        EXPECT_EQ(filledBarWidth(icon, rw_greenColor()), 13);
        EXPECT_TRUE(sameColor(icon.pixelColor(0, 6), Qt::white));
        item->setActive(false);
        EXPECT_EQ(filledBarWidth(item->iconImage(), Qt::white), 13);
    }
    item->updateDarkModeState();
    // Warning and low states colour the highlighted bar.
    tree.apply({true, 50, "Discharging", false, 7200});
    item->setActive(true);
    // At 50 % the highlighted bar takes the orange warning colour, 8 columns wide.
    EXPECT_EQ(filledBarWidth(item->iconImage(), rw_orangeColor()), 8);
    tree.apply({true, 5, "Discharging", false, 7200});
    defaults().setMenuBarColor(0);
    // At 5 % with menuBarColor at 0 the bar is red: 16 × 0.05 = 0.8, drawn as 1 column.
    EXPECT_EQ(filledBarWidth(item->iconImage(), rw_redColor()), 1);
}

TEST_F(RWStatusItemControllerTest, ChargeBarWidths)
{
    auto controller = makeController();
    QVStatusItem* item = controller->statusItem();
    const struct {
        double level;
        int width;
    } cases[] = {{0, 0}, {-0.5, 0}, {0.01, 1}, {0.42, 7}, {0.5, 8}, {1.0, 16}, {1.3, 16}};
    for (const auto& c : cases) {
        const QImage icon = item->batteryImage(item->baseImage(), c.level, Qt::black, rw_greenColor());
        EXPECT_EQ(filledBarWidth(icon, rw_greenColor()), c.width) << c.level;
        // Transparent pixels stay transparent after tinting; the rest of the inner area is empty.
        EXPECT_EQ(icon.pixelColor(17, 6).alpha(), c.width == 16 ? 255 : 0) << c.level;
    }
}

TEST_F(RWStatusItemControllerTest, ShowInfoOffRemovesTheTextAtOnce)
{
    tree.apply({true, 42, "Discharging", false, 7200});
    auto controller = makeController();
    QVStatusItem* item = controller->statusItem();
    ASSERT_EQ(item->badge(), "42%");
    // The defaults object notifies the item, so the text goes at once and the item shrinks to 24.
    defaults().setMenuBarShowInfo(false);
    EXPECT_TRUE(item->badge().isEmpty());
    EXPECT_EQ(item->statusItem()->length(), 24);
    defaults().setMenuBarShowInfo(true);
    EXPECT_EQ(item->badge(), "42%");
    // A write that bypasses the settings object changes nothing until the next refresh.
    defaults().settings().setValue("menuBarShowInfo", false);
    EXPECT_EQ(item->badge(), "42%");
    // The controller's update picks up the value written behind the defaults object.
    controller->update();
    EXPECT_TRUE(item->badge().isEmpty());
}

TEST_F(RWStatusItemControllerTest, StatusMenuBecomesTheContextMenu)
{
    auto controller = makeController();
    QMenu menu;
    // The same menu pointer becomes the tray item's context menu.
    controller->setStatusMenu(&menu);
    EXPECT_EQ(controller->statusItem()->contextMenu(), &menu);
    EXPECT_EQ(controller->statusMenu(), &menu);
}

TEST(RWStatusItemControllerTime, TimeText)
{
    const struct {
        double seconds;
        const char* text;
    } cases[] = {{0, "0"}, {5400, "01:30"}, {59, "00:00"}, {36000, "10:00"}, {300, "00:05"}, {-30, "00:00"}};
    for (const auto& c : cases)
        EXPECT_EQ(RWStatusItemController::timeStringWithSeconds(c.seconds), c.text) << c.seconds;
}

TEST_F(RWStatusItemControllerTest, ColourStates)
{
    QVColorStateManager grade;
    const struct {
        double value;
        long long state;
    } values[] = {{1.0, 0}, {0.75, 0}, {0.7499, 1}, {0.1000001, 1}, {0.1, 2}, {0.0, 2}};
    for (const auto& c : values)
        EXPECT_EQ(grade.colorStateWithValue(c.value), c.state) << c.value;

    // In time mode the grade follows the time left instead. An hour or more is 0, 301 s to 3599 s
    // is 1 and 300 s or less is 2; no estimate, or mains power, is 0.
    defaults().setMenuBarDisplay(1);
    const struct {
        PowerSupplyState state;
        long long grade;
    } times[] = {
        {{true, 50, "Discharging", false, 3600}, 0}, {{true, 50, "Discharging", false, 3599}, 1},
        {{true, 50, "Discharging", false, 301}, 1},  {{true, 50, "Discharging", false, 300}, 2},
        {{true, 50, "Discharging", false, -1}, 0},   {{true, 50, "Charging", true, -1}, 0},
    };
    for (const auto& c : times) {
        tree.apply(c.state);
        EXPECT_EQ(QVColorStateManager().colorState(), c.grade) << c.state.timeToEmpty;
    }
    defaults().setMenuBarDisplay(0);
    tree.apply({true, 10, "Discharging", false, 7200});
    // Back in percentage mode, 10 % is graded 2.
    EXPECT_EQ(QVColorStateManager().colorState(), 2);
}

TEST(PaletteTest, ColoursAndCache)
{
    EXPECT_TRUE(sameColor(kz_menuBarDarkColor(), QColor(57, 57, 57)));
    EXPECT_TRUE(sameColor(rw_greenColor(), QColor::fromRgbF(0.1804f, 0.8f, 0.4431f)));
    EXPECT_TRUE(sameColor(rw_reallyLightGrayColor(), QColor::fromRgbF(0.92f, 0.92f, 0.92f)));
    // Colours are cached by name on first use, so the purple key is absent until rw_purpleColor
    // runs.
    EXPECT_FALSE(rw_cachedColorWithKey("rw_purpleColor"));
    const QColor purple = rw_purpleColor();
    ASSERT_TRUE(rw_cachedColorWithKey("rw_purpleColor"));
    EXPECT_EQ(*rw_cachedColorWithKey("rw_purpleColor"), purple);

    // Hue is in degrees and saturation and value in percent, so (120, 100, 50) is HSV 1/3, 1, 0.5;
    // a fourth argument sets alpha.
    EXPECT_TRUE(sameColor(kz_colorWithEasyHue(120, 100, 50), QColor::fromHsvF(120.0f / 360, 1.0f, 0.5f)));
    EXPECT_NEAR(kz_colorWithEasyHue(0, 0, 0, 0.5).alphaF(), 0.5, 1e-4);
    // A round trip through the CGColorRef form keeps the exact RGBA, and an empty input gives an
    // empty result.
    EXPECT_EQ(kz_colorWithCGColorRef(kz_CGColorRef(rw_blueColor()))->rgba(), rw_blueColor().rgba());
    EXPECT_FALSE(kz_colorWithCGColorRef(std::nullopt));
}

TEST(RWMenuItemControllerTest, RowShowsTitleValueAndSwatch)
{
    // The swatch is shown only when a colour is passed.
    auto row = KZViewController::controller<RWMenuItemController>("Current Charge", "3200 mAh", rw_greenColor());
    EXPECT_EQ(row->titleLabel()->text(), "Current Charge");
    EXPECT_EQ(row->valueLabel()->text(), "3200 mAh");
    EXPECT_FALSE(row->colorIndicator()->isHidden());
    EXPECT_EQ(row->colorIndicator()->backgroundColor(), rw_greenColor());

    auto plain = KZViewController::controller<RWMenuItemController>("Cycles", "12");
    EXPECT_TRUE(plain->colorIndicator()->isHidden());
    // setValue updates the value label.
    plain->setValue("13");
    EXPECT_EQ(plain->valueLabel()->text(), "13");
}

} // namespace
