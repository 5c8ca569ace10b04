#include "menubar/MenuBarColors.h"
#include "menubar/QVStatusItem.h"
#include "menubar/TraySquarePicture.h"

#include <QIcon>
#include <gtest/gtest.h>

#include <cmath>

namespace {

using Kind = TraySquarePicture::Kind;

bool near(const QColor& c, const QColor& want)
{
    return c.alpha() >= 200 && std::abs(c.red() - want.red()) < 40 && std::abs(c.green() - want.green()) < 40
        && std::abs(c.blue() - want.blue()) < 40;
}

// Bounding box of the pixels of `image` about `color` that `other` does not have.
QRect inkOnlyIn(const QImage& image, const QImage& other, const QColor& color)
{
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (near(image.pixelColor(x, y), color) && image.pixel(x, y) != other.pixel(x, y))
                box |= QRect(x, y, 1, 1);
    return box;
}

int countNear(const QImage& image, const QRect& area, const QColor& color)
{
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            count += near(image.pixelColor(x, y), color);
    return count;
}

TraySquarePicture picture(Kind kind, double level, const QString& text, const QColor& outline)
{
    TraySquarePicture p;
    p.kind = kind;
    p.level = level;
    p.text = text;
    p.outlineColor = p.fillColor = outline;
    p.edgeColor = Qt::white;
    return p;
}

// The readings the tray shows most, at the two slot sizes trays use most: the number is drawn in
// the outline's colour, large (a space keeps the same layout without a number, so the difference is
// the number's own ink), with a light edge around it; the battery spans the slot.
TEST(TraySquarePictureTest, NumberIsLargeAndEdgedAndTheBatterySpansTheSlot)
{
    const QColor dark = kz_menuBarDarkColor();
    const QColor red = QVStatusItem::alertRedColor();
    const struct {
        const char* name;
        TraySquarePicture picture;
        double minWidth, minHeight;   // of the number, as fractions of the slot
    } cases[] = {
        {"42 % on battery", picture(Kind::Battery, 0.42, "42", dark), 0.6, 0.4},
        {"10 % red", picture(Kind::Battery, 0.10, "10", red), 0.6, 0.4},
        {"charging", picture(Kind::ExternalPower, 0.6, "60", dark), 0.6, 0.35},
        {"full", picture(Kind::ExternalPower, 1.0, "100", dark), 0.75, 0.25},
        {"time text", picture(Kind::Battery, 0.5, "3:25", dark), 0.75, 0.2},
    };
    for (int size : {22, 32}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(size));
            const QImage image = c.picture.image(size);
            ASSERT_EQ(image.size(), QSize(size, size));
            TraySquarePicture blank = c.picture;
            blank.text = QStringLiteral(" ");
            const QImage withoutNumber = blank.image(size);

            const QRect number = inkOnlyIn(image, withoutNumber, c.picture.outlineColor);
            EXPECT_GE(number.width(), c.minWidth * size) << number.width();
            EXPECT_GE(number.height(), c.minHeight * size) << number.height();
            // The contrasting edge: light pixels around the number that the blank picture lacks.
            EXPECT_GT(inkOnlyIn(image, withoutNumber, Qt::white).width(), number.width() / 2);

            // The outline runs from the left edge to the terminal at the right edge.
            const int middle = int(withoutNumber.height() * 0.6);
            int left = -1, right = -1;
            for (int x = 0; x < size; ++x)
                if (near(withoutNumber.pixelColor(x, middle), c.picture.outlineColor)) {
                    if (left < 0)
                        left = x;
                    right = x;
                }
            EXPECT_LE(left, 2);
            EXPECT_GE(right, size - 3);
        }
    }
}

TEST(TraySquarePictureTest, BarPlugAndCross)
{
    const QColor dark = kz_menuBarDarkColor();
    for (int size : {22, 32}) {
        SCOPED_TRACE(size);
        const int middle = size / 2;
        auto barWidth = [&](const QImage& image) { return countNear(image, QRect(0, middle, size, 1), dark); };
        // Without a number the bar is solid; its width follows the charge, and the outline's two
        // sides and the terminal add the same few pixels to every row.
        const int empty = barWidth(picture(Kind::Battery, 0, "", dark).image(size));
        const int full = barWidth(picture(Kind::Battery, 1, "", dark).image(size)) - empty;
        const int part = barWidth(picture(Kind::Battery, 0.42, "", dark).image(size)) - empty;
        EXPECT_GE(full, size / 2);
        EXPECT_NEAR(part, 0.42 * full, 1.0);

        // On external power with a number the plug sits above the battery, at the top right.
        const QImage charging = picture(Kind::ExternalPower, 0.6, "60", dark).image(size);
        EXPECT_GT(countNear(charging, QRect(size / 2, 0, size / 2, size / 4), dark), size / 4);
        EXPECT_EQ(countNear(picture(Kind::Battery, 0.6, "60", dark).image(size), QRect(size / 2, 0, size / 2, size / 8), dark), 0);

        // No battery: a cross where the bar would be, and nothing of a bar around it.
        const QImage none = picture(Kind::NoBattery, 0, "", dark).image(size);
        EXPECT_TRUE(near(none.pixelColor(size / 2 - 1, middle), dark) || near(none.pixelColor(size / 2, middle), dark));
        EXPECT_LT(barWidth(none), empty + size / 3);
    }
}

TEST(TraySquarePictureTest, IconOffersEverySizeAtBothRatios)
{
    const QIcon icon = picture(Kind::Battery, 0.42, "42", kz_menuBarDarkColor()).icon();
    const QList<QSize> sizes = icon.availableSizes();
    for (int size : {16, 22, 24, 32, 48, 64}) {
        EXPECT_TRUE(sizes.contains(QSize(size, size))) << size;
        EXPECT_TRUE(sizes.contains(QSize(2 * size, 2 * size))) << size;
    }
    // A host asking for 22 px gets the picture drawn for 22, not a shrunk larger one.
    EXPECT_EQ(icon.pixmap(QSize(22, 22)).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied),
              picture(Kind::Battery, 0.42, "42", kz_menuBarDarkColor()).image(22));
}

TEST(TraySquarePictureTest, NumberOfAStatusText)
{
    const struct {
        const char* text;
        const char* number;
    } cases[] = {{"42%", "42"}, {"100%", "100"}, {"0%", "0"},        {"01:30", "1:30"}, {"00:05", "0:05"},
                 {"10:00", "10:00"}, {"0", "0"},   {"Calculating...", ""}, {"\u221E", ""},    {"", ""}};
    for (const auto& c : cases)
        EXPECT_EQ(TraySquarePicture::numberText(QString::fromUtf8(c.text)), QString::fromUtf8(c.number)) << c.text;
}

} // namespace
