/*
 * Checks the toolkit's free helper functions in separate gtest cases: replacing, merging and
 * null-stripping dictionaries, reading JSON property lists from disk, measuring wrapped text,
 * comparing version numbers, tinting images and finding the notifications icon in an icon theme.
 * Each case builds its own inputs, such as maps, temporary files, a font of fixed pixel size, a
 * small image or a throwaway icon theme. It then compares the helper's result with values worked
 * out from Qt itself, so the expectations follow the platform's font metrics rather than fixed
 * pixel counts.
 */
#include "toolkit/DictionaryUtilities.h"
#include "toolkit/ImageHelpers.h"
#include "toolkit/ImageTintColor.h"
#include "toolkit/OSVersionHelper.h"
#include "toolkit/StringSize.h"

#include <QDir>
#include <QFile>
#include <QFontMetricsF>
#include <QIcon>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cmath>

TEST(DictionaryUtilities, ReplaceMergeAndNullValues)
{
    const QVariantMap base {{"a", 1}, {"b", 2}};
    EXPECT_EQ(kz_dictionaryByReplacingObject(base, 3, "b"), (QVariantMap {{"a", 1}, {"b", 3}}));
    // A null value or an empty key makes the call yield nothing, which tests as false, instead of
    // a changed map.
    EXPECT_FALSE(kz_dictionaryByReplacingObject(base, QVariant(), "b"));
    EXPECT_FALSE(kz_dictionaryByReplacingObject(base, 3, QString()));

    // On a clash the second map wins, so "b" takes "other"; keys found in only one of the maps are
    // kept.
    EXPECT_EQ(kz_dictionaryByMergingWithDictionary(base, {{"b", "other"}, {"c", 4}}),
              (QVariantMap {{"a", 1}, {"b", "other"}, {"c", 4}}));

    // Both an invalid QVariant and one holding nullptr count as null and become empty strings,
    // while a zero int is not null and stays.
    const QVariantMap withNulls {{"x", QVariant()}, {"y", QVariant::fromValue(nullptr)}, {"z", 0}};
    EXPECT_EQ(kz_dictionaryByRemovingNullValues(withNulls), (QVariantMap {{"x", ""}, {"y", ""}, {"z", 0}}));
}

TEST(DictionaryUtilities, PropertyListsAreDictionariesOrNothing)
{
    QTemporaryDir dir;
    // Writes the text to a file in the temporary directory and returns its path, so each case
    // reads a real file.
    const auto write = [&](const QString& name, const QByteArray& text) {
        QFile file(dir.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
        return file.fileName();
    };
    // Only a file whose top level is a JSON object gives a map, and nested arrays come back as
    // QVariantList.
    EXPECT_EQ(kz_dictionaryFromPropertyListAtPath(write("dict.json", R"({"k": [1, 2], "s": "v"})")),
              (QVariantMap {{"k", QVariantList {1, 2}}, {"s", "v"}}));
    // A top-level array, truncated JSON, an absent file and an unknown list name all give nothing.
    EXPECT_FALSE(kz_dictionaryFromPropertyListAtPath(write("list.json", "[1, 2]")));
    EXPECT_FALSE(kz_dictionaryFromPropertyListAtPath(write("broken.json", "{\"k\": ")));
    EXPECT_FALSE(kz_dictionaryFromPropertyListAtPath(dir.filePath("missing.json")));
    EXPECT_FALSE(kz_dictionaryFromPropertyListWithName("no-such-list"));
}

TEST(StringSize, MeasuresWrappedTextAndRoundsAfterThePadding)
{
    QFont font;
    font.setPixelSize(13);
    const QFontMetricsF metrics(font);
    const QString word = QStringLiteral("Battery");
    // A width of 1e9 never forces a wrap, so this is the height of one line, which should be
    // within a pixel of the font's line height.
    const qreal lineHeight = kzn_sizeWithWidth(word, 1.0e9f, font, 0).height();
    EXPECT_NEAR(lineHeight, metrics.height(), 1.0);

    // Rounded after the padding is added, each dimension on its own.
    const QSizeF size = kz_sizeWithWidth(word, 1.0e9, font, 0.5);
    // For example, an advance of 49.3 plus 0.5 gives 49.8, which rounds to 50; rounding first and
    // padding after would give 49.5.
    EXPECT_EQ(size.width(), std::round(metrics.horizontalAdvance(word) + 0.5));
    EXPECT_EQ(size.height(), std::round(lineHeight + 0.5));

    // A box just wider than one word puts each word on a line of its own.
    const QSizeF wrapped = kz_sizeWithWidth(QStringLiteral("Battery Battery Battery"), metrics.horizontalAdvance(word) + 4, font, 0);
    // Three lines at the single-line height, rounded once over the whole.
    EXPECT_EQ(wrapped.height(), std::round(3 * lineHeight));
    EXPECT_LE(wrapped.width(), std::round(metrics.horizontalAdvance(word) + 4));

    // The other form keeps the given width and does not round.
    const QSizeF unrounded = kzn_sizeWithWidth(word, 120.25f, font, 0.25);
    EXPECT_EQ(unrounded.width(), 120.25);
    EXPECT_DOUBLE_EQ(unrounded.height(), lineHeight + 0.25);
}

TEST(OSVersionHelper, ThresholdsCompareAtLeastAndEveryModernTestAnswersTrue)
{
    // Equal numbers pass, so the comparison is at-least and not greater-than.
    EXPECT_TRUE(kz_isVersionNumberAtLeast(1151.16, 1151.16));
    EXPECT_FALSE(kz_isVersionNumberAtLeast(1151.15, 1151.16));
    // Every named threshold check answers true here.
    EXPECT_TRUE(kz_isOperatingSystemAtLeast10_9());
    EXPECT_TRUE(kz_isOperatingSystemAtLeast10_10());
    EXPECT_TRUE(kz_isOperatingSystemAtLeast10_10_3());
}

TEST(ImageTintColor, ColourReplacesOpaquePixelsAndKeepsTransparency)
{
    // The four pixels are opaque black, opaque yellow, fully transparent and half transparent, to
    // show that colour is replaced whatever it was while alpha is kept.
    QImage image(4, 1, QImage::Format_ARGB32);
    image.setPixelColor(0, 0, QColor(0, 0, 0, 255));
    image.setPixelColor(1, 0, QColor(255, 255, 0, 255));
    image.setPixelColor(2, 0, QColor(0, 0, 0, 0));
    image.setPixelColor(3, 0, QColor(0, 0, 0, 128));
    const QImage tinted = kz_imageWithTintColor(image, Qt::red).convertToFormat(QImage::Format_ARGB32);
    EXPECT_EQ(tinted.size(), image.size());
    EXPECT_EQ(tinted.pixelColor(0, 0), QColor(Qt::red));
    EXPECT_EQ(tinted.pixelColor(1, 0), QColor(Qt::red));
    EXPECT_EQ(tinted.pixelColor(2, 0).alpha(), 0);
    // Alpha may drift by one step, but the colour still becomes full red.
    EXPECT_NEAR(tinted.pixelColor(3, 0).alpha(), 128, 1);
    EXPECT_EQ(tinted.pixelColor(3, 0).red(), 255);

    // An image name that resolves to nothing yields no image.
    EXPECT_FALSE(kz_imageWithName("no-such-image", Qt::red));
}

// The notifications pane's icon comes from the desktop's icon theme: here a theme of our own that has
// only the third of the names it looks for. (The icon is looked up once per process: this is the only
// test of this program that asks for it.)
TEST(ImageHelpers, NotificationsImageComesFromTheIconTheme)
{
    QTemporaryDir themes;
    const QString folder = themes.filePath("fixture/16x16/status");
    ASSERT_TRUE(QDir().mkpath(folder));
    QFile index(themes.filePath("fixture/index.theme"));
    ASSERT_TRUE(index.open(QIODevice::WriteOnly));
    // A minimal index.theme with one fixed 16-pixel directory of status icons.
    index.write("[Icon Theme]\nName=fixture\nDirectories=16x16/status\n\n[16x16/status]\nSize=16\nType=Fixed\n");
    index.close();
    QImage bell(16, 16, QImage::Format_ARGB32);
    bell.fill(Qt::blue);
    ASSERT_TRUE(bell.save(folder + "/notification-active.png"));
    // Points Qt's icon lookup only at the temporary theme, so no system theme can answer first.
    QIcon::setThemeSearchPaths({themes.path()});
    QIcon::setThemeName("fixture");

    const QIcon icon = kz_notificationsSystemImage();
    ASSERT_FALSE(icon.isNull());
    // The icon's name shows which of the looked-for names matched, and its blue centre pixel shows
    // the file was this test's own.
    EXPECT_EQ(icon.name(), "notification-active");
    EXPECT_EQ(icon.pixmap(16, 16).toImage().pixelColor(8, 8), QColor(Qt::blue));
}
